/*
 * Picks a free sibling name stamped with the current local time, then moves the file there,
 * falling back to a copy.
 */
#include "core/UnreadableFileAside.h"

juce::File unreadableFileAsideName (const juce::File& file)
{
    const auto stem = file.getFileName() + ".unreadable-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto aside = file.getSiblingFile (stem);
    // Counting starts at 2, so the second file set aside in one second ends in "-2".
    for (int copy = 2; aside.exists(); ++copy)
        aside = file.getSiblingFile (stem + "-" + juce::String (copy));
    return aside;
}

juce::File setUnreadableFileAside (const juce::File& file)
{
    const auto aside = unreadableFileAsideName (file);
    if (file.moveFileTo (aside) || file.copyFileTo (aside))
        return aside;
    return {};
}
