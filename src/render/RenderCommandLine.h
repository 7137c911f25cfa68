#pragma once

#include "render/OfflineRenderer.h"

// The command line of the tembra-render tool, read into a render request. Everything is checked before any audio
// is rendered, so a mistake never leaves a partial file behind.
namespace RenderCommandLine
{
struct Command
{
    RenderRequest request;
    juce::File output;
    bool showHelp = false;
    bool showVersion = false;
    juce::StringArray warnings; // things the user should know that do not stop the render (one line each)
};

// `arguments` excludes the program name. On failure the message is one line naming the problem.
juce::Result parse (const juce::StringArray& arguments, Command& command);

juce::String usage();
} // namespace RenderCommandLine
