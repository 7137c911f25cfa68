/*
 * Builds, for each kind of request the assistant sends, a worst plausible prompt and checks its
 * estimated size against a local model's context less the reply allowance. Each request is the
 * shared system prompt plus a summary, a history of full creations cut by the service's own
 * trimming, the default patch state, the task instructions and a long user turn, often behind a
 * context block that lists every parameter. Sizes are estimated with the same function the
 * trimming uses, over the system prompt and all message texts. Each total is printed so the margin
 * can be watched.
 */
#include "ai/AIProvider.h"
#include "ai/AIService.h"
#include "ai/AssistantParameters.h"
#include "ai/SystemPromptBuilder.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

// Local models run with an 8192-token context and up to 1024 tokens of reply, so a request's prompt must stay within
// the remaining 7168 tokens, estimated like the history trimming does it. This JSON-heavy text runs 2.4 to 3.1
// characters per token (the patch-state message alone is 492 to 546 real tokens), so the estimate is 2.5.
namespace
{
constexpr int contextTokens = 8192;
constexpr int replyTokens = 1024;
constexpr int promptBudgetTokens = contextTokens - replyTokens;

// Repeats the phrase until the text reaches at least the length, then cuts it to exactly that many
// characters: a 10-character phrase asked for 25 is written three times and cut to 25.
juce::String repeatedTo (const juce::String& phrase, int characters)
{
    juce::String text;
    while (text.length() < characters)
        text << phrase;
    return text.substring (0, characters);
}

// A realistic assistant turn: the raw JSON reply of a full creation, about 40 parameters and an explanation.
juce::String assistantReply()
{
    auto parameters = juce::DynamicObject::Ptr (new juce::DynamicObject());
    int count = 0;
    // count rises for every parameter, so only the first 40 are set; toggles get true and the rest
    // 0.37 of their range end.
    for (auto* definition : AssistantParameters::patchParameters())
        if (count++ < 40)
            parameters->setProperty (definition->id, definition->kind == ParameterKind::toggle
                                                         ? juce::var (true)
                                                         : juce::var (definition->end * 0.37));
    auto reply = juce::DynamicObject::Ptr (new juce::DynamicObject());
    reply->setProperty ("explanation",
                        repeatedTo ("A detuned saw pair through a low cutoff gives weight without mud. ", 500));
    reply->setProperty ("parameters", juce::var (parameters.get()));
    reply->setProperty ("keyboard_octave", 2);
    reply->setProperty ("demo_sequence", "bass_sub_groove");
    // The true flag writes the JSON on one line.
    return juce::JSON::toString (juce::var (reply.get()), true);
}

// The history as the service trims it, from a long conversation of full creations.
std::vector<AIMessage> historyWithin (int budgetTokens)
{
    std::vector<AIMessage> all;
    // Thirty exchanges, sixty messages, go through the service's trimming so the history has the
    // size it would send under the given budget.
    for (int i = 0; i < 30; ++i)
    {
        all.push_back ({ "user", repeatedTo ("make the bass a little darker and add some slow movement ", 180) });
        all.push_back ({ "assistant", assistantReply() });
    }
    return ConversationMemory::buildTrimmedHistory (all, budgetTokens);
}

// The worst plausible context block: every parameter changed, a few locked.
juce::String contextBlock()
{
    juce::StringArray lines{ "[Current non-default parameters]" };
    // Each patch parameter gets a line with the same long value, so the block grows with the
    // catalogue.
    for (auto* definition : AssistantParameters::patchParameters())
        lines.add (juce::String (definition->id) + "=12345.000 (user-edited)");
    lines.add ({});
    lines.add (
        "[LOCKED parameters - you MUST NOT change these. If the requested sound needs one of them, tell the user "
        "you cannot change it because it is locked, explain why it matters, then do your best with the "
        "remaining parameters]");
    lines.add ("filter_cutoff, filter_resonance, osc1_waveform, osc2_waveform, env_attack, env_release, polyphony");
    return lines.joinIntoString ("\n");
}

const juce::String summary = "Conversation summary so far:\n" + repeatedTo ("- wants a darker, moving bass ", 800);
const juce::String userText = repeatedTo ("could you make the low end rounder and the top less harsh ", 400);

struct Request
{
    juce::String name;
    juce::String systemPrompt;
    std::vector<AIMessage> messages;
};

// Role names and separators are not counted; only the system prompt and the message texts are
// joined and estimated.
int estimatedTokens (const Request& request)
{
    juce::String all = request.systemPrompt;
    for (auto& message : request.messages)
        all << message.content;
    return ConversationMemory::estimatedTokens (all);
}

// Summary, trimmed history, patch state, the task, then the user's turn, as the service sends them.
std::vector<AIMessage> withHistory (const juce::String& patchState, const juce::String& task,
                                    const juce::String& lastTurn)
{
    std::vector<AIMessage> messages{ { "system", summary } };
    // The history is trimmed to the service's history budget, not to this test's token budget.
    for (auto& turn : historyWithin (ConversationMemory::historyBudget))
        messages.push_back (turn);
    messages.push_back ({ "user", patchState });
    messages.push_back ({ "user", task });
    messages.push_back ({ "user", lastTurn });
    return messages;
}
} // namespace

TEST (PromptBudget, EveryPathFitsAnEightThousandTokenContext)
{
    // A fresh processor gives the patch-state message for the default patch.
    TembraAudioProcessor processor;
    const auto patchState = SystemPromptBuilder::buildPatchStateMessage (processor.apvts);
    const auto shared = SystemPromptBuilder::buildSharedSystemPrompt();
    const auto withContext = contextBlock() + "\n\n" + userText;

    std::vector<Request> requests;
    // One creation request per sound class, since each class has its own creation instructions;
    // the empty class covers a creation with none.
    for (auto soundClass : DemoSequenceLibrary::getSoundClasses())
        requests.push_back (
            { "creation " + soundClass, shared,
              withHistory (patchState, SystemPromptBuilder::creationInstructions (soundClass), withContext) });
    requests.push_back ({ "creation without class", shared,
                          withHistory (patchState, SystemPromptBuilder::creationInstructions ({}), withContext) });
    // Refinement carries the extra bug-reporting line after the context block.
    requests.push_back ({ "refinement", shared,
                          withHistory (patchState, SystemPromptBuilder::refinementInstructions(),
                                       contextBlock() + "\nbug_reporting_enabled = true\n\n" + userText) });
    requests.push_back (
        { "question", shared, withHistory (patchState, SystemPromptBuilder::questionInstructions(), userText) });
    requests.push_back ({ "parameter question", shared,
                          withHistory (patchState,
                                       SystemPromptBuilder::parameterQuestionInstructions (
                                           { "filter_cutoff", "filter_resonance", "filter_drive" }),
                                       userText) });
    requests.push_back ({ "acknowledgment", shared,
                          withHistory (patchState, SystemPromptBuilder::acknowledgmentInstructions(), userText) });
    requests.push_back (
        { "sound class", shared, withHistory (patchState, SystemPromptBuilder::soundClassInstructions(), userText) });
    requests.push_back (
        { "request type", shared, withHistory (patchState, SystemPromptBuilder::requestTypeInstructions(), userText) });

    // A summary carries at most its transcript budget of turns, however many failed attempts came before.
    std::vector<AIMessage> summaryMessages{ { "system", summary } };
    // Trimmed to summaryTranscriptBudget instead of historyBudget, and the summary instructions
    // replace the usual three user messages.
    for (auto& turn : historyWithin (ConversationMemory::summaryTranscriptBudget))
        summaryMessages.push_back (turn);
    summaryMessages.push_back ({ "user", SystemPromptBuilder::summaryInstructions() });
    requests.push_back ({ "summary", shared, summaryMessages });

    // The benchmark path has no history: the compact system prompt and one short request.
    requests.push_back ({ "benchmark",
                          SystemPromptBuilder::buildCompactSystemPrompt(),
                          { { "user", "Make a warm analog bass with slow attack" } } });

    for (auto& request : requests)
    {
        const auto tokens = estimatedTokens (request);
        // EXPECT rather than ASSERT, so every request is checked and printed even after one goes
        // over.
        EXPECT_LE (tokens, promptBudgetTokens) << request.name;
        std::cout << "[ budget   ] " << request.name << ": " << tokens << " of " << promptBudgetTokens << " tokens\n";
    }
}

TEST (PromptBudget, TheLargestRequestAndItsReplyFitTheLocalContext)
{
    TembraAudioProcessor processor;
    const auto patchState = SystemPromptBuilder::buildPatchStateMessage (processor.apvts);

    // The fx creation task is the longest; a full history, a summary and the worst context block come with it.
    juce::String longestClass;
    // longestClass starts empty, so the instructions without a class are the first bar to beat; a
    // class replaces it only when strictly longer, so a tie keeps the earlier one.
    for (auto soundClass : DemoSequenceLibrary::getSoundClasses())
        if (SystemPromptBuilder::creationInstructions (soundClass).length() >
            SystemPromptBuilder::creationInstructions (longestClass).length())
            longestClass = soundClass;
    // If another class's creation instructions grow past fx, this fails and the request built
    // below stops being the largest.
    EXPECT_EQ (longestClass, "fx");

    const Request largest{ "fx creation", SystemPromptBuilder::buildSharedSystemPrompt(),
                           withHistory (patchState, SystemPromptBuilder::creationInstructions ("fx"),
                                        contextBlock() + "\n\n" + userText) };
    const auto promptTokens = estimatedTokens (largest);
    std::cout << "[ budget   ] fx creation with a full history: " << promptTokens << " + " << replyTokens
              << " reply tokens of " << contextTokens << "\n";
    std::cout << "[ budget   ] patch-state message: " << patchState.length() << " characters, "
              << ConversationMemory::estimatedTokens (patchState) << " tokens estimated\n";
    // The prompt and the full reply allowance together must fit the 8192-token context.
    EXPECT_LE (promptTokens + replyTokens, contextTokens);
}
