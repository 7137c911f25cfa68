#pragma once

#include <juce_core/juce_core.h>

// Earlier versions kept the user's data in "TembraLegacy"; this moves it to "Tembra" once, at start-up, before
// anything reads or writes user data.
namespace AppDataMigration
{
// Moves <appDataDirectory>/TembraLegacy to <appDataDirectory>/Tembra when only the old folder exists. When both
// exist the new one wins and nothing moves. A failed move is reported on stderr and the program carries on.
void migrateLegacyDataFolderIfNeeded (const juce::File& appDataDirectory);
} // namespace AppDataMigration
