/*
 * Checks that a TemporaryHome moves both the home folder and the Tembra data folder into its
 * temporary folder, and that leaving its scope restores the real home folder.
 */
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

TEST (TemporaryHome, UserDataFolderMovesIntoTheTemporaryHome)
{
    const auto realHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    {
        TemporaryHome home;
        EXPECT_TRUE (home.tembraFolder().isAChildOf (home.path()));
        EXPECT_NE (juce::File::getSpecialLocation (juce::File::userHomeDirectory), realHome);
    }
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), realHome);
}
