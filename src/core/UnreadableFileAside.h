#pragma once

#include <juce_core/juce_core.h>

// A file of the user's that Tembra could not read is never written over: it goes aside, beside the original, as
// "<name>.unreadable-<time>" (with a number when two are set aside in one second), so whatever it held can still
// be copied out of it by hand.
juce::File unreadableFileAsideName (const juce::File& file);

// Moves `file` aside (copies it where it cannot be moved); the file it now lives in, or no file when neither
// worked.
juce::File setUnreadableFileAside (const juce::File& file);
