// tembra-render: renders a sound offline through Tembra's own engine into a WAV file.

#include "core/TembraVersion.h"
#include "render/RenderCommandLine.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Exit status 2 means the arguments were rejected, 1 means rendering or writing the WAV file
// failed, and 0 covers success, help and version.
constexpr int exitBadInput = 2;
constexpr int exitWriteFailed = 1;
} // namespace

int main (int argc, char* argv[])
{
    // The processor runs timers of its own; they need a message manager even though no loop ever runs here.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderCommandLine::Command command;
    // Help and version are honoured only after the whole argument list parses without error.
    const auto parsed = RenderCommandLine::parse (arguments, command);
    if (parsed.failed())
    {
        std::cerr << "tembra-render: " << parsed.getErrorMessage() << std::endl;
        return exitBadInput;
    }
    if (command.showHelp)
    {
        std::cout << RenderCommandLine::usage();
        return 0;
    }
    if (command.showVersion)
    {
        std::cout << "tembra-render " << TembraVersion::text() << std::endl;
        return 0;
    }

    // Warnings are printed to standard error, and the render goes ahead regardless.
    for (const auto& warning : command.warnings)
        std::cerr << "tembra-render: warning: " << warning << std::endl;

    OfflineRenderer::Statistics statistics;
    const auto written = OfflineRenderer::renderToWavFile (command.request, command.output, statistics);
    if (written.failed())
    {
        std::cerr << "tembra-render: " << written.getErrorMessage() << std::endl;
        return exitWriteFailed;
    }

    // The speed-up is printed as 1 / factor, so a factor of 0.25 prints "4.0x faster"; a factor of
    // zero or less skips it.
    const auto factor = statistics.realTimeFactor();
    std::cerr << "tembra-render: wrote " << command.output.getFullPathName() << ": "
              << juce::String (statistics.audioSeconds, 3) << " s of audio (" << statistics.samples << " samples at "
              << (int) command.request.sampleRate << " Hz) in " << juce::String (statistics.cpuSeconds, 3)
              << " s of CPU time, real-time factor " << juce::String (factor, 4);
    if (factor > 0.0)
        std::cerr << " (" << juce::String (1.0 / factor, 1) << "x faster than real time)";
    std::cerr << std::endl;
    return 0;
}
