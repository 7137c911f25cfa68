/*
 * Returns the version string the build defines as JUCE_APPLICATION_VERSION_STRING.
 */
#include "core/TembraVersion.h"

namespace TembraVersion
{
juce::String text()
{
    return JUCE_APPLICATION_VERSION_STRING;
}
} // namespace TembraVersion
