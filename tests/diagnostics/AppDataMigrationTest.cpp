#include "diagnostics/AppDataMigration.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
juce::File appData()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void writeSettings (const juce::File& folder, const juce::String& text)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("settings.json").replaceWithText (text));
}
} // namespace

TEST (AppDataMigration, OldFolderMovesWhenTheNewOneIsAbsent)
{
    TemporaryHome home;
    const auto legacy = appData().getChildFile ("TembraLegacy");
    writeSettings (legacy, "{\"ai_provider\": \"ollama\"}");
    ASSERT_TRUE (legacy.getChildFile ("patches").createDirectory());
    ASSERT_TRUE (legacy.getChildFile ("patches/Warm Pad.json").replaceWithText ("{}"));

    AppDataMigration::migrateLegacyDataFolderIfNeeded (appData());

    EXPECT_FALSE (legacy.exists());
    EXPECT_EQ (home.tembraFolder().getChildFile ("settings.json").loadFileAsString(), "{\"ai_provider\": \"ollama\"}");
    EXPECT_TRUE (home.tembraFolder().getChildFile ("patches/Warm Pad.json").existsAsFile());

    AppDataMigration::migrateLegacyDataFolderIfNeeded (appData()); // a later start finds nothing to do
    EXPECT_TRUE (home.tembraFolder().getChildFile ("settings.json").existsAsFile());
}

TEST (AppDataMigration, NothingMovesWhenBothFoldersExistOrThereIsNoOldOne)
{
    TemporaryHome home;
    AppDataMigration::migrateLegacyDataFolderIfNeeded (appData());
    EXPECT_FALSE (home.tembraFolder().exists()) << "no old folder: nothing is created";

    const auto legacy = appData().getChildFile ("TembraLegacy");
    writeSettings (legacy, "old");
    writeSettings (home.tembraFolder(), "new");

    AppDataMigration::migrateLegacyDataFolderIfNeeded (appData());

    EXPECT_EQ (legacy.getChildFile ("settings.json").loadFileAsString(), "old");
    EXPECT_EQ (home.tembraFolder().getChildFile ("settings.json").loadFileAsString(), "new");
}
