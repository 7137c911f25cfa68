#include "app/AppCommandLine.h"
#include "app/TembraApplication.h"

#include <iostream>

namespace
{
juce::JUCEApplicationBase* createTembra()
{
    return new TembraApplication();
}
} // namespace

// The framework's usual entry point, with one step in front: --help and --version are answered before the
// framework connects to a display or takes the single-instance lock.
int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    if (const auto exitCode = AppCommandLine::answerWithoutWindow (arguments, std::cout, std::cerr))
        return *exitCode;

    juce::JUCEApplicationBase::createInstance = &createTembra;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
