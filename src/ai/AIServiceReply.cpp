// How the assistant service handles a model's reply: errors become bubbles, a lesson is applied, shown, logged and
// remembered.

#include "ai/AIService.h"

#include "ai/AIResponseHandler.h"
#include "ai/ConversationView.h"
#include "ai/ModelTextScrubber.h"
#include "core/DiagnosticLine.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "engine/ParameterMetadata.h"
#include "engine/ValueFormatter.h"

#include <algorithm>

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
const juce::String builtInAssistantName ("built-in assistant");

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

// One line a parameter the reply wanted to move but a lock held, so the lesson is not taken for what happened.
juce::String lockedParameterLines (const std::vector<ParameterChange>& keptByLocks)
{
    juce::String lines;
    for (auto& kept : keptByLocks)
        if (auto* definition = ParameterMetadata::findDefinition (kept.paramName))
            lines << "\n"
                  << ValueFormatter::nameOf (*definition) << juce::String::fromUTF8 (" is locked \xe2\x80\x94 left at ")
                  << ValueFormatter::formatRecorded (*definition, kept.oldValue);
    return lines;
}

bool sameSound (const std::vector<ParameterAssignment>& a, const std::vector<ParameterAssignment>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const ParameterAssignment& x, const ParameterAssignment& y)
                       { return x.definition == y.definition && x.rawValue == y.rawValue; });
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

void AIService::showProviderFailure (const AIResponse& response, ConversationView& view, bool rewordRateLimits)
{
    const auto message = withoutSecrets (response.errorMessage, settings);

    logAIError (response.errorType.isNotEmpty() ? response.errorType : "api_error", message);
    view.addMessage (ChatMessage::error (rewordRateLimits ? errorBubbleText (message) : message));
}

void AIService::applyAIResponse (const juce::String& userText, const AIResponse& response, ConversationView& view,
                                 PromptType type, ReplySource source)
{
    if (!response.success && source == ReplySource::model && answeredByBuiltInInstead (userText, response, view))
        return;

    view.setLoading (false);
    logPromptCounts (getPromptTypeName (type), response);

    if (!response.success)
    {
        showProviderFailure (response, view, true);
        finishRequest();
        return;
    }

    const auto parsed = AIResponseHandler::parseResponse (response.content);
    if (!parsed.success)
    {
        logAIError ("parse_fail", response.content.substring (0, loggedExcerptLength));
        view.addMessage (ChatMessage::error (parsed.errorMessage));
        finishRequest();
        return;
    }

    if (parsed.rejectedDemoSequence.isNotEmpty() && sessionLogger != nullptr)
    {
        sessionLogger->logInvalidDemoSequence (parsed.rejectedDemoSequence);
        writeDiagnosticLine ("AI suggested invalid demo_sequence id: " + parsed.rejectedDemoSequence + " (dropped)");
    }

    const auto startDemo = settings.autoPlayMode == 2 || (settings.autoPlayMode == 1 && type == PromptType::Creation);
    auto applied = applier.apply (parsed, userText, startDemo);
    const auto& changes = applied.changes;

    if (type == PromptType::Creation && changes.empty())
        logAIError ("empty_on_creation", parsed.explanation.substring (0, loggedExcerptLength));

    const bool builtIn = source == ReplySource::builtIn;
    if (sessionLogger != nullptr)
        sessionLogger->logAIResponse (userText, changes, builtIn ? builtInAssistantName : activeProviderName(),
                                      parsed.explanation, parsed.parameters, type);

    const auto explanation = withoutSecrets (handleBugFlag (userText, parsed), settings);

    memory.noteAssistantSound();
    // Only the lesson goes back to the model: the reply's JSON would take most of the history's budget and teach the
    // model nothing it does not see in the patch state.
    recordExchange (userText, parsed.explanation.trim());
    auto shown = ChatMessage::ai (shownExplanation (explanation) + lockedParameterLines (applied.keptByLocks), changes);
    shown.fromBuiltInAssistant = builtIn;
    view.addMessage (shown);
    if (settings.measureChanges && !sameSound (applier.currentSound(), applied.soundBefore))
        measureChange (userText, shown, std::move (applied.soundBefore), std::move (applied.stateBefore), view);
    finishRequest();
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
        return parsed.explanation.trim() + "\n\n" + bugNoticeText;
    return parsed.explanation;
}

void AIService::handleAcknowledgmentReply (const juce::String& userText, const AIResponse& response,
                                           ConversationView& view)
{
    view.setLoading (false);
    logPromptCounts ("acknowledgment", response);

    // A thank-you cut off at the length limit still says most of what it meant to: show it rather than an error.
    const auto cutOffWithText = response.errorType == "cut_off" && response.content.trim().isNotEmpty();
    if (!response.success && !cutOffWithText && answeredByBuiltInInstead (userText, response, view))
        return;
    if (!response.success && !cutOffWithText)
    {
        showProviderFailure (response, view, false);
        finishRequest();
        return;
    }

    auto trimmed = AIResponseHandler::withoutControlCharacters (response.content).trim();
    if (cutOffWithText)
        trimmed << "...";
    const auto reply = trimmed.isNotEmpty() ? withoutSecrets (trimmed, settings) : defaultAcknowledgment;
    view.addMessage (ChatMessage::ai (shownExplanation (reply), {}));
    recordExchange (userText, reply);

    if (sessionLogger != nullptr)
        sessionLogger->logAIResponse (userText, {}, activeProviderName(), reply, {}, PromptType::Acknowledgment);
    finishRequest();
}

void AIService::recordExchange (const juce::String& userText, const juce::String& assistantText)
{
    memory.recordExchange (userText, assistantText);
}

void AIService::finishRequest()
{
    // Also after a failure: a focused question that failed must not restrict the next, unrelated message.
    bugReportRequested = false;
    applier.clearFocus();
    requestPending = false;
    requestCancel.reset();
    scheduleSummaryWhenIdle();
}
