#pragma once

#include <juce_core/juce_core.h>

// Tembra's version, set once in the build (CMake's TEMBRA_VERSION): what --version prints, the settings window
// shows and the update check compares with the newest release.
namespace TembraVersion
{
juce::String text();
}
