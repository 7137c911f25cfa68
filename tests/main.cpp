#include "ai/ProviderWorker.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Components are laid out and painted into images here; no test needs a screen. Without a DISPLAY the
    // framework would fall back to ":0", which may be an end-to-end test's virtual display that vanishes
    // mid-run, so point it at a display that never exists.
    ::setenv ("DISPLAY", ":65000", 1);

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    // A test can end while a provider worker it started still waits on a server; the worker must finish before
    // the framework and the program's statics go.
    waitForProviderWorkers (10000);
    return result;
}
