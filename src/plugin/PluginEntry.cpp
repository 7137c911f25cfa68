#include "core/DiagnosticLine.h"
#include "plugin/TembraPluginProcessor.h"

// The one function every plugin format's wrapper calls to make an instance. It lives outside the core library so
// that the app and the tools, which link the same library, never carry a second entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A plugin prints nothing: the host's output belongs to the host.
    diagnosticLinesEnabled() = false;
    return new TembraPluginProcessor();
}
