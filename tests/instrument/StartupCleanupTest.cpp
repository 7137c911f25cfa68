/*
 * Seeds a temporary home, with TMPDIR redirected into it, with one leftover in each place an
 * interrupted run can leave one. These are a hidden temporary beside the settings file, one beside
 * a patch, and a request config in the private temp folder. Each is made owner-only and dated a
 * minute back. Building a processor and an Instrument must then have removed all three before the
 * test checks.
 */
#include "ai/PrivateTempFile.h"
#include "app/AppTestHome.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/Instrument.h"
#include "patches/PatchFiles.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// What a Tembra killed mid-save and mid-request left behind is gone once the next instrument has started.
TEST (StartupCleanup, AStartingInstrumentRemovesWhatKilledRunsLeft)
{
    AppTestHome home;
    const ScopedEnvironmentVariable tmpdir ("TMPDIR", home.path().getFullPathName());
    const auto patches = PatchFiles::getPatchesDirectory();
    const auto requests = PrivateTempFile::privateFolder();
    ASSERT_NE (requests, juce::File());

    const juce::File leftovers[] = {
        home.tembraFolder().getChildFile (".settings.json.tembra-k1Ll3d"),
        patches.getChildFile (".Bass.json.tembra-k1Ll3d"),
        requests.getChildFile ("tembra_curl_k1Ll3d.conf"),
    };
    for (const auto& file : leftovers)
    {
        ASSERT_TRUE (file.replaceWithText ("left behind"));
        ::chmod (file.getFullPathName().toRawUTF8(), 0600);
        file.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - 60 * 1000));
    }

    {
        TembraAudioProcessor processor;
        Instrument instrument (processor);
        for (const auto& file : leftovers)
            EXPECT_FALSE (file.exists()) << file.getFullPathName();
    }
    // Lets messages posted during construction or teardown run before the temporary home goes
    // away.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
