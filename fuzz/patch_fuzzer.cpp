// A patch file the user picked: read, checked and loaded into a real processor with its owners and locks.

#include "FuzzSupport.h"

#include "engine/TembraAudioProcessor.h"
#include "patches/PatchManager.h"
#include "state/ParameterStateManager.h"

namespace
{
// The conversation a loaded patch hands over, kept so its restore runs for real.
struct HeldConversation : PatchConversation
{
    std::vector<ChatMessage> messages;
    std::vector<AIMessage> history;

    std::vector<ChatMessage> getMessages() const override { return messages; }
    void restore (const std::vector<ChatMessage>& shown, const std::vector<AIMessage>& remembered) override
    {
        messages = shown;
        history = remembered;
    }
    void startNew() override { messages.clear(), history.clear(); }
    void addMessage (const ChatMessage& message) override { messages.push_back (message); }
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise (FuzzSupport::writeFactoryPatchSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static TembraAudioProcessor processor;
    static ParameterStateManager stateManager (processor.apvts);
    static const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fuzz.json");

    file.replaceWithData (data, size);
    PatchManager manager (processor.apvts);
    manager.dialogs = {};
    manager.setStateManager (&stateManager);
    HeldConversation conversation;
    manager.loadFromFile (file, conversation);
    return 0;
}
