// How the assistant service hands a request to Tembra's built-in assistant: when no model is set up, and (by the
// settings) when the model set up cannot be reached. Its reply goes through the same path as a model's.

#include "ai/AIService.h"

#include "ai/BuiltInAssistant.h"
#include "ai/ModelTextScrubber.h"
#include "ai/ModelUnreachable.h"
#include "ai/ProviderWorker.h"
#include "core/DiagnosticLine.h"
#include "diagnostics/SessionLogger.h"
#include "state/ParameterStateManager.h"

#include <memory>

namespace
{
// Fixed reply to an acknowledgment. answerWithBuiltIn shows it and records it as the assistant's
// turn without running the built-in assistant.
const juce::String glad ("Glad you like it! Ask for a change (\"brighter\", \"more reverb\") whenever you want one.");
// Added under a needs-model reply only when settingsOpener is set, together with a button that
// opens Settings.
const juce::String settingsLine ("Settings (AI tab) sets up a local or cloud model.");
} // namespace

// True only when the setting allows it and ModelUnreachable classes the failure as unreachable;
// any other failure stays with the caller to show.
bool AIService::fallsBackToBuiltIn (const AIResponse& failure) const
{
    return settings.builtInWhenUnreachable && ModelUnreachable::isUnreachable (failure);
}

// Returns false without touching the view when no fallback applies, so the caller shows the
// failure itself. True means the built-in assistant has taken over the request and finishes it.
bool AIService::answeredByBuiltInInstead (const juce::String& userText, const AIResponse& failure,
                                          ConversationView& view)
{
    if (!fallsBackToBuiltIn (failure))
        return false;
    // The failure is still worth a line in the log: it says why the built-in assistant answered.
    logAIError (failure.errorType.isNotEmpty() ? failure.errorType : "api_error",
                withoutSecrets (failure.errorMessage, settings));
    // The failure carries no classification, so the one kept for the pending request is used; the
    // scrubbed error text goes on to the session log.
    answerWithBuiltIn (userText, pendingClassification, "provider unreachable",
                       withoutSecrets (failure.errorMessage, settings), view);
    return true;
}

void AIService::answerWithBuiltIn (const juce::String& text, const ClassifiedPrompt& classified,
                                   const juce::String& reason, const juce::String& failure, ConversationView& view)
{
    writeDiagnosticLine ("Built-in assistant answers (" + reason + ")");
    if (sessionLogger != nullptr)
        sessionLogger->logBuiltInAnswer (text, reason, failure);
    view.setLoading (true);

    // An acknowledgment needs no analysis: the fixed reply is shown and the request finished at
    // once, with no worker.
    if (classified.type == PromptType::Acknowledgment)
    {
        view.setLoading (false);
        auto shown = ChatMessage::ai (glad, {});
        shown.fromBuiltInAssistant = true;
        view.addMessage (shown);
        recordExchange (text, glad);
        finishRequest();
        return;
    }

    BuiltInAssistant::Request request;
    request.text = text;
    request.classified = classified;
    // The request gets its own copy of the current sound and of the locked ids, so the worker
    // reads no shared state; with no state manager nothing counts as locked.
    request.sound = applier.currentSound();
    if (stateManager != nullptr)
        for (auto* definition : ParameterMetadata::treeDefinitions())
            if (stateManager->isLocked (definition->id))
                request.lockedIds.insert (definition->id);

    // Shared so the worker can fill it in and the completion, which runs afterwards, can read its
    // kind and explanation.
    auto reply = std::make_shared<BuiltInAssistant::Reply>();
    // A creation prompt with no sound class is handled as a refinement: Creation with no class
    // becomes Refinement, while Creation with a class stays Creation.
    const auto type = classified.type == PromptType::Creation && classified.soundClass.isEmpty()
                          ? PromptType::Refinement
                          : classified.type;
    runProviderWorker (
        "BuiltInAssistant",
        [request, reply]
        {
            *reply = BuiltInAssistant::answer (request);
            // The answer is turned into the same response form a model gives, so applyAIResponse
            // parses and applies it the same way.
            return AIResponse::reply (BuiltInAssistant::asModelReply (*reply));
        },
        whileAlive (view,
                    [this, text, reply, type] (ConversationView& target, const AIResponse& response)
                    {
                        // A needsModel reply only explains, with a pointer to Settings. Anything
                        // else, failures included, goes to applyAIResponse as builtIn, and that
                        // path never falls back again.
                        if (response.success && reply->kind == BuiltInAssistant::Kind::needsModel)
                            showNeedsModel (text, reply->explanation, target, type);
                        else
                            applyAIResponse (text, response, target, type, ReplySource::builtIn);
                    }),
        AIResponse::failure ("The built-in assistant could not start. Please try again.", "not_started"));
}

void AIService::showNeedsModel (const juce::String& userText, const juce::String& text, ConversationView& view,
                                PromptType type)
{
    view.setLoading (false);
    auto shown = ChatMessage::ai (text, {});
    shown.fromBuiltInAssistant = true;
    view.addMessage (shown);
    if (settingsOpener)
        view.appendToMessage (shown, settingsLine,
                              { "Open Settings", [self = juce::WeakReference<AIService> (this)]
                                {
                                    // The button can be pressed after the service is gone, so the
                                    // weak reference is checked before use.
                                    if (self != nullptr && self->settingsOpener)
                                        self->settingsOpener();
                                } });
    if (sessionLogger != nullptr)
        sessionLogger->logAIResponse (userText, {}, "built-in assistant", text, {}, type);
    // Ends the request here, since this path bypasses applyAIResponse, which would otherwise do
    // it.
    finishRequest();
}
