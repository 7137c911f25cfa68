// The brackets that credit values to the assistant or the user, left the way real code leaves them: by an early
// return in the middle.

#include "state/ParameterEditScopes.h"

#include "engine/TembraAudioProcessor.h"
#include "state/ParameterStateManager.h"

#include <gtest/gtest.h>

namespace
{
using Owner = ParameterStateManager::Owner;

// Holds a processor and a manager watching its parameter tree; the processor is declared first so
// it is built before the manager takes its apvts and destroyed after it.
struct ScopeRig
{
    // Writes a real-unit value through setValueNotifyingHost, the path a knob or host uses, so the
    // manager records it.
    void set (const juce::String& id, float realValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    float real (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    TembraAudioProcessor processor;
    ParameterStateManager manager{ processor.apvts };
};
} // namespace

TEST (ParameterEditScopes, AnAssistantChangeLeftEarlyCreditsLaterMovesToTheUser)
{
    ScopeRig rig;
    // The scope's destructor closes the bracket on either exit, so the early return must still end
    // the assistant's changes before the user's knob moves.
    const auto applyUntilRefused = [&rig] (bool refuseHalfway)
    {
        const AssistantChangeScope assistantChanges (&rig.manager);
        rig.set ("filter_cutoff", 1200.0f);
        if (refuseHalfway)
            return;
        rig.set ("filter_resonance", 0.5f);
    };

    applyUntilRefused (true);
    rig.set ("env_attack", 0.3f); // the user's knob, after the reply

    EXPECT_EQ (rig.manager.getOwner ("filter_cutoff"), Owner::AI);
    EXPECT_EQ (rig.manager.getOwner ("filter_resonance"), Owner::Default) << "never written";
    EXPECT_EQ (rig.manager.getOwner ("env_attack"), Owner::User);
}

TEST (ParameterEditScopes, AUserEditIsOneUndoStepAndTheNextEditIsAnother)
{
    ScopeRig rig;
    const auto dragCutoff = [&rig] (std::initializer_list<float> values)
    {
        // Every write inside one UserEditScope joins a single undo step.
        const UserEditScope drag (&rig.manager);
        for (auto value : values)
            rig.set ("filter_cutoff", value);
    };

    // From the 8000 start, the first drag ends at 3200 and the second at 500; two undos return to
    // 3200, then to 8000, and a third finds nothing.
    dragCutoff ({ 3000.0f, 3100.0f, 3200.0f });
    dragCutoff ({ 500.0f });

    EXPECT_EQ (rig.manager.getOwner ("filter_cutoff"), Owner::User);
    ASSERT_TRUE (rig.manager.undo());
    EXPECT_NEAR (rig.real ("filter_cutoff"), 3200.0f, 0.5f) << "the second drag was a step of its own";
    ASSERT_TRUE (rig.manager.undo());
    EXPECT_NEAR (rig.real ("filter_cutoff"), 8000.0f, 0.5f) << "the first drag was one step";
    EXPECT_FALSE (rig.manager.undo());
}
