#pragma once

#include "editor/TembraLookAndFeel.h"
#include "engine/TembraAudioProcessor.h"
#include "state/ParameterEditScopes.h"
#include "state/ParameterStateManager.h"

#include <gtest/gtest.h>

// A real processor and state manager with Tembra's look and feel installed as the default, as the main
// component sets them up; components made in a test are drawn through it.
class EditorFixture : public ::testing::Test
{
protected:
    using Owner = ParameterStateManager::Owner;

    EditorFixture()
    {
        lookAndFeel.stateManager = &manager;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    ~EditorFixture() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // Let the state manager's posted callbacks run while everything they touch still exists.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor.apvts.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    void setByUser (const juce::String& id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    void setByAssistant (const juce::String& id, float realValue)
    {
        manager.pushUndoSnapshot();
        const AssistantChangeScope assistantChanges (&manager);
        setByUser (id, realValue);
    }

    void resetToDefault (const juce::String& id) { manager.resetParameterToDefault (id); }

    float realValue (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    TembraLookAndFeel lookAndFeel;
    TembraAudioProcessor processor;
    ParameterStateManager manager{ processor.apvts };
};
