/*
 * Checks that a living MainComponent installs ParamLockUI's shared ask callback. Asking about
 * parameters adds each one, in order, to the chat panel's focus list and label, and destroying the
 * window clears the callback again.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "editor/ParamLockUI.h"

#include <gtest/gtest.h>

TEST (ChatWiring, AskingAboutAParameterFocusesTheChatWhileTheWindowLives)
{
    {
        AppTestHome home;
        MainComponent window;
        auto& ask = ParamLockUI::askTembraCallback();
        ASSERT_TRUE (ask != nullptr) << "the menus offer the ask item";

        ask ("filter_cutoff");
        ask ("filter_resonance");
        EXPECT_EQ (window.getChatPanel().getFocusedParameters(),
                   (std::vector<juce::String>{ "filter_cutoff", "filter_resonance" }));
        EXPECT_EQ (window.getChatPanel().getFocusLabel().getText(), "Asking Tembra about: Filter Cutoff, Resonance");
    }
    // A menu opened after the window closed must not reach a destroyed chat.
    EXPECT_TRUE (ParamLockUI::askTembraCallback() == nullptr);
}
