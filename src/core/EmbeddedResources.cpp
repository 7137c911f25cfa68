/*
 * A linear search over the compiled-in resource table by each entry's original file name; the
 * matching bytes are decoded as UTF-8.
 */
#include "core/EmbeddedResources.h"

#include <TembraResources.h>

namespace EmbeddedResources
{
juce::String getText (const juce::String& fileName)
{
    for (int i = 0; i < TembraResources::namedResourceListSize; ++i)
    {
        const auto* resourceName = TembraResources::namedResourceList[i];
        if (fileName != TembraResources::getNamedResourceOriginalFilename (resourceName))
            continue;

        int size = 0;
        const auto* data = TembraResources::getNamedResource (resourceName, size);
        return juce::String::fromUTF8 (data, size);
    }
    // No match gives an empty string, which cannot be told apart from an empty file.
    return {};
}
} // namespace EmbeddedResources
