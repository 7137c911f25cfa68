#include "plugin/TembraPluginProcessor.h"

// The one function every plugin format's wrapper calls to make an instance. It lives outside the core library so
// that the app and the tools, which link the same library, never carry a second entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TembraPluginProcessor();
}
