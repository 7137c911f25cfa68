// How the assistant service turns a model's reply into changes, bubbles and conversation memory.

#include "ai/AIService.h"

#include "ai/ConversationView.h"
#include "ai/ModelTextScrubber.h"
#include "core/DiagnosticLine.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/SequencePlayer.h"
#include "state/ParameterStateManager.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace
{
const juce::String dailyLimitText ("Daily token limit reached. Your limit resets at midnight UTC. Tip: Connect a "
                                   "local AI model via Ollama for unlimited use.");
const juce::String rateLimitText ("Rate limit reached. You can send another message in about 1 minute.");
const juce::String bugNoticeText (
    "If you have data-logging enabled in Settings (default for the free beta), the developers will be "
    "automatically notified of this potential issue. If you have disabled logging, please contact the developers "
    "directly so we can investigate.");
const juce::String defaultAcknowledgment ("Glad you like it!");

constexpr int loggedExcerptLength = 200;

// A lesson longer than this is cut for the bubble (the session log keeps all of it): laying out megabytes of text
// would freeze the window, and nobody reads that much in a chat.
constexpr int longestShownExplanation = 4000;
const juce::String shortenedNote ("\n\n(Shortened: the full reply is in the session log.)");

juce::String shownExplanation (const juce::String& explanation)
{
    if (explanation.length() <= longestShownExplanation)
        return explanation;
    return explanation.substring (0, longestShownExplanation).trimEnd() + "..." + shortenedNote;
}

// Whether applying a reply changed anything an undo step would bring back: a value or an owner.
bool differs (const ParameterSnapshot& before, const ParameterSnapshot& after)
{
    if (before.values != after.values)
        return true;
    for (auto& [id, state] : after.states)
    {
        const auto earlier = before.states.find (id);
        const auto earlierOwner = earlier != before.states.end() ? earlier->second.owner : ParameterOwner::Default;
        if (earlierOwner != state.owner)
            return true;
    }
    return false;
}

bool sameSound (const std::vector<ParameterAssignment>& a, const std::vector<ParameterAssignment>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const ParameterAssignment& x, const ParameterAssignment& y)
                       { return x.definition == y.definition && x.rawValue == y.rawValue; });
}

juce::StringArray memberNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamicObject = object.getDynamicObject())
        for (auto& member : dynamicObject->getProperties())
            names.add (member.name.toString());
    return names;
}

void removeMembers (const juce::var& object, const std::function<bool (const juce::String&)>& shouldRemove)
{
    auto* dynamicObject = object.getDynamicObject();
    if (dynamicObject == nullptr)
        return;
    for (auto& name : memberNames (object))
        if (shouldRemove (name))
            dynamicObject->removeProperty (name);
}
} // namespace

juce::String AIService::errorBubbleText (const juce::String& providerMessage)
{
    if (!providerMessage.containsIgnoreCase ("rate limit") && !providerMessage.containsIgnoreCase ("rate_limit"))
        return providerMessage;
    if (providerMessage.containsIgnoreCase ("tokens_per_day") || providerMessage.containsIgnoreCase ("daily"))
        return dailyLimitText;
    return rateLimitText;
}

void AIService::showProviderFailure (const AIResponse& response, ConversationView& panel, bool rewordRateLimits)
{
    const auto message = withoutSecrets (response.errorMessage, settings);

    logAIError (response.errorType.isNotEmpty() ? response.errorType : "api_error", message);
    panel.addMessage (ChatMessage::error (rewordRateLimits ? errorBubbleText (message) : message));
}

void AIService::applyAIResponse (const juce::String& userText, const AIResponse& response, ConversationView& panel,
                                 PromptType type)
{
    panel.setLoading (false);

    if (!response.success)
    {
        showProviderFailure (response, panel, true);
        finishRequest();
        return;
    }

    const auto parsed = AIResponseHandler::parseResponse (response.content);
    if (!parsed.success)
    {
        logAIError ("parse_fail", response.content.substring (0, loggedExcerptLength));
        panel.addMessage (ChatMessage::error (parsed.errorMessage));
        finishRequest();
        return;
    }

    if (parsed.rejectedDemoSequence.isNotEmpty() && sessionLogger != nullptr)
    {
        sessionLogger->logInvalidDemoSequence (parsed.rejectedDemoSequence);
        writeDiagnosticLine ("AI suggested invalid demo_sequence id: " + parsed.rejectedDemoSequence + " (dropped)");
    }

    filterReplyParameters (parsed.parameters);
    auto soundBefore = currentSound();

    // The undo step is pushed only when the reply changed something: questions, thanks and replies that repeat
    // the current values must not fill the undo history with steps that do nothing.
    std::optional<ParameterSnapshot> before;
    if (stateManager != nullptr)
    {
        before = stateManager->takeSnapshot();
        stateManager->beginAIChanges();
    }

    auto changes = responseHandler.applyParameters (parsed.parameters, userText, sessionLogger);
    applyKeyboardOctave (parsed.keyboardOctave, changes);
    applyDemoSequence (parsed.demoSequence, type, changes);
    enableNeededEffects (parsed.parameters, changes);

    if (stateManager != nullptr)
    {
        stateManager->endAIChanges();
        if (differs (*before, stateManager->takeSnapshot()))
            stateManager->pushUndoSnapshot (*before);
    }

    if (type == PromptType::Creation && changes.empty())
        logAIError ("empty_on_creation", parsed.content.substring (0, loggedExcerptLength));

    if (sessionLogger != nullptr)
        sessionLogger->logAIResponse (userText, changes, activeProviderName(), parsed.content, parsed.parameters, type);

    const auto explanation = withoutSecrets (handleBugFlag (userText, parsed), settings);

    assistantSoundExists = true;
    recordExchange (userText, response.content);
    const auto shown = ChatMessage::ai (shownExplanation (explanation), changes);
    panel.addMessage (shown);
    if (settings.measureChanges && !sameSound (currentSound(), soundBefore))
        measureChange (userText, shown, std::move (soundBefore), std::move (before), panel);
    finishRequest();
}

void AIService::filterReplyParameters (const juce::var& parameters)
{
    if (stateManager != nullptr)
        removeMembers (parameters, [this] (const juce::String& id) { return stateManager->isLocked (id); });
    if (!focusSet.empty())
        removeMembers (parameters, [this] (const juce::String& id) { return focusSet.count (id) == 0; });
}

bool AIService::isLocked (const juce::String& id) const
{
    return stateManager != nullptr && stateManager->isLocked (id);
}

bool AIService::mayChange (const juce::String& id) const
{
    return !isLocked (id) && (focusSet.empty() || focusSet.count (id) > 0);
}

void AIService::applyKeyboardOctave (int octave, std::vector<ParameterChange>& changes)
{
    if (octave == -1 || !mayChange ("keyboard_octave"))
        return;

    auto* parameter = tree.getParameter ("keyboard_octave");
    if (parameter == nullptr)
        return;

    const auto current = (int) parameter->convertFrom0to1 (parameter->getValue());
    if (current == octave)
        return;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) octave));
    changes.push_back ({ "keyboard_octave", juce::String (current), juce::String (octave) });
}

void AIService::applyDemoSequence (const juce::String& demoId, PromptType type, std::vector<ParameterChange>& changes)
{
    if (demoId.isEmpty() || sequencePlayer == nullptr || demoId == lastDemoSequence || !mayChange ("demo_sequence"))
        return;

    auto* sequence = DemoSequenceLibrary::getSequence (demoId);
    if (sequence == nullptr)
        return;

    sequencePlayer->loadSequence (sequence);
    if (settings.autoPlayMode == 2 || (settings.autoPlayMode == 1 && type == PromptType::Creation))
        sequencePlayer->start();

    changes.push_back ({ "demo_sequence", lastDemoSequence, demoId });
    lastDemoSequence = demoId;
}

void AIService::enableNeededEffects (const juce::var& parameters, std::vector<ParameterChange>& changes)
{
    const auto enabled = responseHandler.ensureEffectsEnabled (memberNames (parameters), [this] (const juce::String& id)
                                                               { return mayChange (id); });
    for (auto& effect : enabled)
    {
        changes.push_back ({ effect + "_enabled", "false", "true" });
        writeDiagnosticLine ("Auto-enabled " + effect + " (AI set effect params without enabling)");
    }

    if (sessionLogger != nullptr)
        for (auto& effect : enabled)
            sessionLogger->logEffectAutoEnable (effect);
}

void AIService::reportBug (const juce::String& userText)
{
    if (sessionLogger == nullptr)
        return;
    sessionLogger->logBugFlag (userText);
    // The log as it stands, bug flag included; at most one such upload a minute.
    if (bugReportUploader != nullptr)
        bugReportUploader->uploadSession (sessionLogger->getLogFile(), {});
}

juce::String AIService::handleBugFlag (const juce::String& userText, const AIResponse& parsed)
{
    if (parsed.flagBug && !bugReportRequested)
        reportBug (userText);

    if (parsed.flagBug || bugReportRequested)
        return parsed.content.trim() + "\n\n" + bugNoticeText;
    return parsed.content;
}

void AIService::handleAcknowledgmentReply (const juce::String& userText, const AIResponse& response,
                                           ConversationView& panel)
{
    panel.setLoading (false);

    if (!response.success)
    {
        showProviderFailure (response, panel, false);
        finishRequest();
        return;
    }

    const auto trimmed = AIResponseHandler::withoutControlCharacters (response.content).trim();
    const auto reply = trimmed.isNotEmpty() ? withoutSecrets (trimmed, settings) : defaultAcknowledgment;
    panel.addMessage (ChatMessage::ai (shownExplanation (reply), {}));
    recordExchange (userText, reply);

    if (sessionLogger != nullptr)
        sessionLogger->logAIResponse (userText, {}, activeProviderName(), reply, {}, PromptType::Acknowledgment);
    finishRequest();
}

void AIService::recordExchange (const juce::String& userText, const juce::String& assistantText)
{
    chatHistory.push_back ({ "user", userText });
    chatHistory.push_back ({ "assistant", assistantText });

    const auto exchangesBefore = exchangesSinceSummary++;
    if (exchangesBefore >= 2 && !summaryInProgress)
        regenerateSummary (nullptr);
}

void AIService::finishRequest()
{
    // Also after a failure: a focused question that failed must not restrict the next, unrelated message.
    bugReportRequested = false;
    focusSet.clear();
    requestPending = false;
    requestCancel.reset();
}
