/*
 * Tests that the plugin processor's saved state carries parameter values, each parameter's owner
 * (assistant or user), locks and the conversation into a fresh instance, and that a state near the
 * size cap survives a save and a reload. It also checks that unreadable state leaves the instance
 * as it was, apart from one explaining chat message. Finally, it checks that the editor rebuilds
 * the chat, the loading flag and any offered button from the conversation each time it is opened.
 * `shapeASound` builds a mixed history under edit scopes, and `stateOf` with `setStateInformation`
 * is the round trip each test drives.
 */
#include "app/AppTestHome.h"
#include "core/GuardedJson.h"
#include "plugin/TembraPluginEditor.h"
#include "plugin/TembraPluginProcessor.h"
#include "state/ParameterEditScopes.h"
#include "support/LongConversation.h"

#include <gtest/gtest.h>

namespace
{
using Owner = ParameterStateManager::Owner;

// Sets a parameter by its real value: `convertTo0to1` maps it into the normalised range, and
// `setValueNotifyingHost` tells listeners as a host edit would. A missing id fails the ASSERT and
// returns early.
void setReal (TembraPluginProcessor& plugin, const juce::String& id, float realValue)
{
    auto* parameter = plugin.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

// Reads the real, not normalised, value from the processor's atomic raw parameter storage.
float real (TembraPluginProcessor& plugin, const juce::String& id)
{
    return plugin.apvts.getRawParameterValue (id)->load();
}

juce::MemoryBlock stateOf (TembraPluginProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// A sound with every kind of history: an assistant's value, a user's value, a lock and a conversation.
void shapeASound (TembraPluginProcessor& plugin)
{
    auto& instrument = plugin.getInstrument();
    auto& manager = instrument.getStateManager();
    {
        // Each brace block ends one scope before the next begins, so the first two changes are
        // recorded under the assistant scope and the resonance under the user scope.
        const AssistantChangeScope assistantChanges (&manager);
        setReal (plugin, "filter_cutoff", 1200.0f);
        setReal (plugin, "env_attack", 0.4f);
    }
    {
        const UserEditScope userEdit (&manager);
        setReal (plugin, "filter_resonance", 0.6f);
    }
    // Locking `filter_cutoff` after its assistant change gives one parameter that is both owned
    // and locked.
    manager.setLocked ("filter_cutoff", true);
    instrument.getConversation().addMessage (ChatMessage::user ("warm pad"));
    instrument.getConversation().addMessage (ChatMessage::ai ("A slow attack and a closed filter make it warm.", {}));
}

class PluginStateTest : public ::testing::Test
{
protected:
    // Runs after the test's processors are destroyed and before the `home` member is, so messages
    // still pending from them are dispatched while the home still exists.
    ~PluginStateTest() override { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    AppTestHome home;
};
} // namespace

TEST_F (PluginStateTest, AFreshInstanceRestoresValuesOwnersLocksAndTheConversation)
{
    TembraPluginProcessor original;
    shapeASound (original);
    const auto state = stateOf (original);

    TembraPluginProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getLastRestoreError(), "");

    // Every parameter is compared normalised with a small tolerance, and its owner must match, so
    // untouched parameters keep their owner too.
    for (auto* parameter : original.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        EXPECT_NEAR (restored.apvts.getParameter (ranged->paramID)->getValue(), ranged->getValue(), 1.0e-5f)
            << ranged->paramID;
        EXPECT_EQ (restored.getInstrument().getStateManager().getOwner (ranged->paramID),
                   original.getInstrument().getStateManager().getOwner (ranged->paramID))
            << ranged->paramID;
    }
    // Only `env_attack` was set by the assistant alone and only `filter_resonance` by the user,
    // and only `filter_cutoff` was locked.
    EXPECT_EQ (restored.getInstrument().getStateManager().getOwner ("env_attack"), Owner::AI);
    EXPECT_EQ (restored.getInstrument().getStateManager().getOwner ("filter_resonance"), Owner::User);
    EXPECT_EQ (restored.getInstrument().getStateManager().getLockedParameters(),
               std::set<juce::String> ({ "filter_cutoff" }));
    EXPECT_EQ (restored.getInstrument().getConversation().messageList(),
               original.getInstrument().getConversation().messageList());
}

// A host saves the state the instance took and hands it to a fresh instance when the project opens again: a
// conversation just under the reader's cap must survive that, not leave the new instance at its defaults.
TEST_F (PluginStateTest, AStateAtTheSizeCapIsTakenAgainByAFreshInstanceAfterASave)
{
    const auto original = LongConversation::patchText();
    TembraPluginProcessor first;
    // The patch text is handed over as raw state bytes, the same form a host stores and returns.
    first.setStateInformation (original.toRawUTF8(), (int) original.getNumBytesAsUTF8());
    ASSERT_EQ (first.getLastRestoreError(), "");

    const auto saved = stateOf (first);
    // The state written after reading the long patch must be under 80 % of the cap, so a host's
    // next reload is not close to being refused.
    EXPECT_LT ((juce::int64) saved.getSize(), JsonSources::patchFile.maxBytes * 8 / 10);

    TembraPluginProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (fresh.getLastRestoreError(), "");
    // `filter_cutoff` near 1200 shows the saved sound, not the defaults, was taken.
    EXPECT_NEAR (real (fresh, "filter_cutoff"), 1200.0f, 0.5f);
    const auto& messages = fresh.getInstrument().getConversation().messageList();
    ASSERT_FALSE (messages.empty());
    EXPECT_EQ (messages.back().text, LongConversation::messageText (LongConversation::messageCount - 1));
    // The oldest messages were dropped when saving, so the first message is the left-out notice.
    EXPECT_TRUE (messages.front().text.contains ("left out")) << messages.front().text;
}

TEST_F (PluginStateTest, AStateThatIsNotAPatchChangesNothingAndSaysWhy)
{
    const juce::StringArray broken{
        "",                                      // a host with nothing saved
        "{\"version\": 9, \"parame",             // cut off
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", // nested past the limit
        "{\"name\": \"no parameters\"}",
    };
    for (const auto& text : broken)
    {
        TembraPluginProcessor plugin;
        shapeASound (plugin);
        const auto before = stateOf (plugin);
        const auto messagesBefore = plugin.getInstrument().getConversation().messageList().size();

        plugin.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());

        EXPECT_NE (plugin.getLastRestoreError(), "") << text;
        // Values and locks set before the failed restore must still hold.
        EXPECT_NEAR (real (plugin, "filter_cutoff"), 1200.0f, 0.5f) << text;
        EXPECT_TRUE (plugin.getInstrument().getStateManager().isLocked ("filter_cutoff")) << text;
        const auto& messages = plugin.getInstrument().getConversation().messageList();
        // Exactly one message is added, the explanation, and the earlier messages stay.
        ASSERT_EQ (messages.size(), messagesBefore + 1) << text;
        EXPECT_TRUE (messages.back().text.startsWith ("The sound saved in this project could not be restored."))
            << messages.back().text;
    }
}

TEST_F (PluginStateTest, ClosingAndReopeningTheWindowLosesNothingThatHappenedMeanwhile)
{
    TembraPluginProcessor plugin;
    // A window is open while loading starts, and it is then destroyed with the conversation still
    // loading.
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (plugin.createEditor());
    auto& conversation = plugin.getInstrument().getConversation();
    conversation.addMessage (ChatMessage::user ("make it brighter"));
    conversation.setLoading (true);
    EXPECT_TRUE (dynamic_cast<TembraPluginEditor&> (*editor).getView().getChatPanel().isLoading());
    editor.reset();

    // The reply lands while no window is open, with a button under its measured line.
    const auto reply = ChatMessage::ai ("Opened the filter.", {});
    // While no editor exists, loading ends, a reply arrives and a button is attached under an
    // appended line; the conversation alone must keep all of it.
    conversation.setLoading (false);
    conversation.addMessage (reply);
    int undoClicks = 0;
    conversation.appendToMessage (reply, "Measured: 35 % brighter",
                                  { "Undo this change", [&undoClicks] { ++undoClicks; } });

    // The new editor must rebuild the chat, loading flag included, from the conversation rather
    // than from anything the old window held.
    editor.reset (plugin.createEditor());
    auto& chat = dynamic_cast<TembraPluginEditor&> (*editor).getView().getChatPanel();
    EXPECT_EQ (chat.getMessages(), conversation.messageList());
    EXPECT_FALSE (chat.isLoading());
    const auto last = (int) chat.getMessages().size() - 1;
    auto* bubble = chat.getMessageList().getBubble (last);
    ASSERT_NE (bubble, nullptr);
    ASSERT_NE (bubble->getActionButton(), nullptr) << "the offered button is shown again";
    bubble->getActionButton()->triggerClick();
    // A short dispatch loop lets any callback the click posted to the message thread run before
    // the count is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (undoClicks, 1);

    // Used once, it is gone from every later window too.
    editor.reset (plugin.createEditor());
    auto* again =
        dynamic_cast<TembraPluginEditor&> (*editor).getView().getChatPanel().getMessageList().getBubble (last);
    ASSERT_NE (again, nullptr);
    // The used button may be absent or hidden, but it must not be offered again.
    EXPECT_TRUE (again->getActionButton() == nullptr || !again->getActionButton()->isVisible());
}
