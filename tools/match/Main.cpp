// tembra-match: finds a Tembra patch that sounds like a recorded note.

#include "core/TembraVersion.h"
#include "match/MatchCommandLine.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // The processors run timers of their own; they need a message manager even though no loop ever runs here.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    MatchCommandLine::Command command;
    const auto parsed = MatchCommandLine::parse (arguments, command);
    if (parsed.failed())
    {
        std::cerr << "tembra-match: " << parsed.getErrorMessage() << std::endl;
        return MatchCommandLine::exitBadInput;
    }
    if (command.showHelp)
    {
        std::cout << MatchCommandLine::usage();
        return 0;
    }
    if (command.showVersion)
    {
        std::cout << "tembra-match " << TembraVersion::text() << std::endl;
        return 0;
    }
    return MatchCommandLine::run (command, std::cout, std::cerr);
}
