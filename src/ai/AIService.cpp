/*
 * Routes each chat message to the model and back. handleUserMessage starts a numbered request,
 * classifies the text locally and either hands it to the built-in assistant (no model set up) or
 * dispatches it to the acknowledgment, creation, question or refinement path; a low-confidence
 * classification first asks the model for the type, then dispatches again. Each path puts the
 * patch state ahead of its task block and sends through the active provider with the current
 * cancel flag and a progress callback. Replies pass through whileAlive and progressShown, which
 * drop them once the service or view is gone, the request number has moved on, or nothing is
 * pending. applySettings configures the fixed local and OpenAI-style providers, and setProvider
 * picks which one answers.
 */
#include "ai/AIService.h"

#include "ai/AIResponseHandler.h"
#include "ai/ConversationView.h"
#include "ai/StreamedLessonPreview.h"
#include "ai/SystemPromptBuilder.h"
#include "core/DiagnosticLine.h"
#include "core/GuardedJson.h"
#include "diagnostics/SessionLogger.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"
#include "state/ParameterStateManager.h"

#include <cmath>

namespace
{
// The system bubble cancelPendingRequest adds when the user stops the request they were waiting
// for.
const juce::String stoppedText ("Stopped. Nothing was changed.");

// Base URL of the cloud preset with id "groq", empty when no preset has that id; it only seeds the
// OpenAI-style provider until applySettings sets the URL from the settings.
juce::String groqBaseUrl()
{
    for (auto& preset : AiSettings::getCloudPresets())
        if (preset.id == "groq")
            return preset.baseUrl;
    return {};
}

// Substring checks in a fixed order: an acknowledgment (either spelling) beats creation, creation
// beats question, and anything else, an empty answer included, is a refinement. For example
// "creation or question?" yields Creation.
PromptType typeFromModelAnswer (const juce::String& answer)
{
    const auto text = answer.toLowerCase();
    if (text.contains ("acknowledgment") || text.contains ("acknowledgement"))
        return PromptType::Acknowledgment;
    if (text.contains ("creation"))
        return PromptType::Creation;
    if (text.contains ("question"))
        return PromptType::Question;
    return PromptType::Refinement;
}

// Reads the reply's "class" field, lowercased; no object, no field, or a class the demo library
// does not list all give "lead".
juce::String soundClassFromModelAnswer (const juce::String& answer)
{
    const auto reply = AIResponseHandler::parseReplyObject (answer);
    if (auto* object = reply.getDynamicObject())
    {
        const auto soundClass = object->getProperty ("class").toString().toLowerCase();
        if (DemoSequenceLibrary::getSoundClasses().contains (soundClass))
            return soundClass;
    }
    return "lead";
}

// Within `tolerance` of the catalogue's default.
bool nearDefault (const juce::AudioProcessorValueTreeState& tree, ParameterKey key, float tolerance)
{
    const auto& definition = ParameterMetadata::definitionOf (key);
    const auto* value = tree.getRawParameterValue (definition.id);
    // An identifier the tree does not hold counts as not near its default.
    return value != nullptr && std::abs (value->load() - definition.defaultValue) <= tolerance;
}
} // namespace

// Default Endpoints: the local URL from the settings and the real Anthropic and Gemini addresses.
AIService::AIService (juce::AudioProcessorValueTreeState& treeToUse, AiSettings& settingsToUse) :
    AIService (treeToUse, settingsToUse, Endpoints{})
{
}

// The providers start with fixed models and URLs, and applySettings in the body replaces them from
// the settings; endpoints is declared before the providers, so it is set when applySettings reads
// it.
AIService::AIService (juce::AudioProcessorValueTreeState& treeToUse, AiSettings& settingsToUse,
                      Endpoints endpointsToUse) :
    tree (treeToUse),
    settings (settingsToUse), applier (treeToUse), endpoints (std::move (endpointsToUse)),
    localProvider ("gemma3:4b", OllamaProvider::defaultBaseUrl),
    cloudProvider ({}, "llama-3.3-70b-versatile", groqBaseUrl()), activeProvider (&localProvider)
{
    // Called with the live settings object itself, so applySettings skips the copy and only
    // distributes the values.
    applySettings (settings);
}

AIService::~AIService()
{
    // A reply nobody will read: stop its curl child now rather than let it run to its time limit.
    if (requestCancel != nullptr)
        requestCancel->store (true);
}

void AIService::setParameterStateManager (ParameterStateManager* manager) noexcept
{
    stateManager = manager;
    // The applier gets the same manager, so the reply's changes go through it too.
    applier.setParameterStateManager (manager);
}

void AIService::setSequencePlayer (SequencePlayer* player) noexcept
{
    applier.setSequencePlayer (player);
}

void AIService::setSessionLogger (SessionLogger* logger)
{
    sessionLogger = logger;
    applier.setSessionLogger (logger);
    // The logger may arrive after applySettings already ran, so the secrets to scrub are handed
    // over here as well.
    if (sessionLogger != nullptr)
        sessionLogger->setSecretsToRedact ({ settings.cloudApiKey, settings.bugReportAuthToken });
}

//==============================================================================
void AIService::applySettings (const AiSettings& newSettings)
{
    // The constructor passes the live object itself; copying it onto itself is skipped.
    if (&newSettings != &settings)
        settings = newSettings;

    localProvider.setModel (settings.localModel);
    // A test endpoint, when given, wins over the Ollama address in the settings.
    localProvider.setBaseUrl (endpoints.localBaseUrl.isNotEmpty() ? endpoints.localBaseUrl : settings.ollamaBaseUrl);
    cloudProvider.setBaseUrl (settings.cloudBaseUrl);
    cloudProvider.setApiKey (settings.cloudApiKey);
    cloudProvider.setModel (settings.cloudModel);

    // The log scrubs known secrets only, so it must always know the key currently in use.
    if (sessionLogger != nullptr)
        sessionLogger->setSecretsToRedact ({ settings.cloudApiKey, settings.bugReportAuthToken });

    // Runs after the providers are configured because setProvider builds Anthropic and Gemini
    // providers from the current key and model, so a changed key reaches them only through this
    // call.
    setProvider (settings.aiProvider);

    writeDiagnosticLine ("Applied settings: provider=" + settings.aiProvider +
                         ", cloud_preset=" + settings.cloudPreset + ", cloud_url=" + settings.cloudBaseUrl +
                         ", cloud_model=" + settings.cloudModel);
}

// Any id but "cloud" selects the local provider and drops the replaceable one. For "cloud", the
// anthropic and gemini presets each get a freshly built provider; every other preset uses the
// shared OpenAI-style cloudProvider.
void AIService::setProvider (const juce::String& providerId)
{
    if (providerId != "cloud")
    {
        replaceableProvider.reset();
        activeProvider = &localProvider;
        return;
    }

    if (settings.cloudPreset == "anthropic")
        replaceableProvider =
            std::make_unique<AnthropicProvider> (settings.cloudApiKey, settings.cloudModel, endpoints.anthropicBaseUrl);
    else if (settings.cloudPreset == "gemini")
        replaceableProvider =
            std::make_unique<GeminiProvider> (settings.cloudApiKey, settings.cloudModel, endpoints.geminiBaseUrl);
    else
        replaceableProvider.reset();

    // activeProvider may point into replaceableProvider; both are reassigned together on every
    // call, so the pointer never outlives the object.
    activeProvider = replaceableProvider != nullptr ? replaceableProvider.get() : &cloudProvider;
}

//==============================================================================
void AIService::handleUserMessage (const juce::String& text, ConversationView& view, const PromptOverrides& overrides)
{
    const bool modelSetUp = AiSettings::isConfiguredForUse (settings);

    // Comes before everything else so an older pending request is superseded and the number that
    // late callbacks are checked against moves on.
    beginRequest (view);
    view.setLoading (true);
    bugReportRequested = false;

    if (PromptClassifier::isBugReportRequest (text))
    {
        // The bug report goes out, but the message is still classified and answered like any
        // other.
        reportBug (text);
        bugReportRequested = true;
    }

    // The local classifier is told whether the patch is still at its defaults and whether the
    // memory holds a sound the assistant made; the user's overrides are applied on top.
    const auto classified = PromptClassifier::applyOverrides (
        PromptClassifier::classify (text, isPatchAtDefaults(), memory.hasAssistantSound()), overrides);

    writeDiagnosticLine ("Prompt classified as: " + getPromptTypeName (classified.type) +
                         (classified.confidence == ClassifiedPrompt::Confidence::Low ? " (Low confidence)" : "") +
                         (classified.soundClass.isNotEmpty() ? " [" + classified.soundClass + "]" : juce::String()));

    if (sessionLogger != nullptr)
        sessionLogger->logPromptSent (text, classified.type, overrides.soundClass, overrides.type);

    // Kept so the built-in assistant can answer the same way if the model turns out to be
    // unreachable.
    pendingClassification = classified;
    if (!modelSetUp)
    {
        answerWithBuiltIn (text, classified, "no model set up", {}, view);
        return;
    }
    dispatch (text, classified, view);
}

void AIService::dispatch (const juce::String& text, const ClassifiedPrompt& classified, ConversationView& view)
{
    // Acknowledgments are answered directly, whatever their confidence.
    if (classified.type == PromptType::Acknowledgment)
    {
        handleAcknowledgmentPath (text, view);
        return;
    }

    // The model is asked for the type; the callback captured requestNumber now, so a stop or a
    // newer message makes it drop the answer. Re-dispatching with High confidence reaches the
    // switch below instead of asking again.
    if (classified.confidence == ClassifiedPrompt::Confidence::Low)
    {
        ViewPointer safeView (&view);
        classifySemantically (text,
                              [this, text, safeView, number = requestNumber] (PromptType type)
                              {
                                  auto* target = safeView.get();
                                  if (target == nullptr || number != requestNumber || !requestPending)
                                      return;
                                  writeDiagnosticLine ("LLM-fallback classifier resolved as: " +
                                                       getPromptTypeName (type));
                                  pendingClassification = { type, {}, ClassifiedPrompt::Confidence::High };
                                  dispatch (text, { type, {}, ClassifiedPrompt::Confidence::High }, *target);
                              });
        return;
    }

    switch (classified.type)
    {
        case PromptType::Creation:
            handleCreationPath (text, classified.soundClass, view);
            break;
        case PromptType::Question:
            handleQuestionPath (text, view);
            break;
        case PromptType::Refinement:
        case PromptType::Acknowledgment:
            handleRefinementPath (text, view);
            break;
    }
}

void AIService::classifySemantically (const juce::String& text, std::function<void (PromptType)> onClassified)
{
    // A weak reference because the classification reply may arrive after the service is destroyed;
    // the request-number check is left to the caller's callback.
    juce::WeakReference<AIService> self (this);
    send (buildConversation (SystemPromptBuilder::requestTypeInstructions(), text), ReplyKind::plainText,
          [self, onClassified = std::move (onClassified)] (AIResponse response)
          {
              if (self == nullptr || !onClassified)
                  return;
              self->logPromptCounts ("request_type", response);
              // A failed request is treated as a refinement.
              onClassified (response.success ? typeFromModelAnswer (response.content) : PromptType::Refinement);
          });
}

//==============================================================================
void AIService::handleCreationPath (const juce::String& text, const juce::String& soundClass, ConversationView& view)
{
    // A known class skips the naming round trip.
    if (soundClass.isNotEmpty())
    {
        sendCreationRequest (text, soundClass, view);
        return;
    }

    // A new sound of unknown kind: the model names the class first, then the sound is made for that class.
    send (buildConversation (SystemPromptBuilder::soundClassInstructions(), text), ReplyKind::soundClass,
          whileAlive (view,
                      [this, text] (ConversationView& target, const AIResponse& response)
                      {
                          logPromptCounts ("sound_class", response);
                          if (!response.success)
                          {
                              // A failure at the naming step gets the same error handling as a
                              // failed creation reply.
                              applyAIResponse (text, response, target, PromptType::Creation);
                              return;
                          }
                          const auto namedClass = soundClassFromModelAnswer (response.content);
                          // Recorded so a built-in fallback answers with the class the model
                          // named.
                          pendingClassification.soundClass = namedClass;
                          writeDiagnosticLine ("AI classified sound as: " + namedClass);
                          sendCreationRequest (text, namedClass, target);
                      }));
}

void AIService::sendCreationRequest (const juce::String& text, const juce::String& soundClass, ConversationView& view)
{
    const auto block = contextBlock();
    // The context block, when there is one, comes first, separated by a blank line; without a
    // state manager only the user's text is sent.
    const auto finalText = (block.isNotEmpty() ? block + "\n\n" : juce::String()) + text;
    send (buildConversation (SystemPromptBuilder::creationInstructions (soundClass), finalText), ReplyKind::patch,
          whileAlive (view, [this, text] (ConversationView& target, const AIResponse& response)
                      { applyAIResponse (text, response, target, PromptType::Creation); }));
}

void AIService::handleRefinementPath (const juce::String& text, ConversationView& view)
{
    const auto block = contextBlock();
    // The refinement text always carries the bug-reporting line; with block "B" and text "T" it
    // becomes "B\nbug_reporting_enabled = true\n\nT".
    const auto finalText =
        (block.isNotEmpty() ? block + "\n" : juce::String()) + "bug_reporting_enabled = true" + "\n\n" + text;
    send (buildConversation (SystemPromptBuilder::refinementInstructions(), finalText), ReplyKind::patch,
          whileAlive (view, [this, text] (ConversationView& target, const AIResponse& response)
                      { applyAIResponse (text, response, target, PromptType::Refinement); }));
}

void AIService::handleQuestionPath (const juce::String& text, ConversationView& view)
{
    // Questions get no context block; the patch state still arrives through buildConversation.
    send (buildConversation (SystemPromptBuilder::questionInstructions(), text), ReplyKind::patch,
          whileAlive (view, [this, text] (ConversationView& target, const AIResponse& response)
                      { applyAIResponse (text, response, target, PromptType::Question); }));
}

void AIService::handleParameterQuestionPath (const juce::StringArray& parameterIds, const juce::String& text,
                                             ConversationView& view)
{
    // Returns without starting a request or touching the view.
    if (activeProvider == nullptr)
        return;

    // The applier is focused on the asked-about identifiers before the request goes out.
    applier.setFocus (parameterIds);
    pendingClassification = { PromptType::Question, {}, ClassifiedPrompt::Confidence::High };

    beginRequest (view);
    view.setLoading (true);
    send (buildConversation (SystemPromptBuilder::parameterQuestionInstructions (parameterIds), text), ReplyKind::patch,
          whileAlive (view, [this, text] (ConversationView& target, const AIResponse& response)
                      { applyAIResponse (text, response, target, PromptType::Question); }));
}

void AIService::handleAcknowledgmentPath (const juce::String& text, ConversationView& view)
{
    // A thank-you changes nothing, so it goes without the patch state: less prompt for the server to process.
    send (memory.buildConversation ({}, SystemPromptBuilder::acknowledgmentInstructions(), text), ReplyKind::plainText,
          whileAlive (view, [this, text] (ConversationView& target, const AIResponse& response)
                      { handleAcknowledgmentReply (text, response, target); }));
}

//==============================================================================
std::vector<AIMessage> AIService::buildConversation (const juce::String& task, const juce::String& finalUserText) const
{
    // Every kind carries the patch state before its task block, so a classifying request and the request it
    // leads to share everything up to the task.
    return memory.buildConversation (SystemPromptBuilder::buildPatchStateMessage (tree), task, finalUserText);
}

void AIService::beginRequest (ConversationView& view)
{
    // Kept for progressShown, which shows streamed progress in this view.
    waitingView = &view;
    // A request still pending (possible only through a direct call) is superseded: stop its curl child.
    if (requestCancel != nullptr)
        requestCancel->store (true);
    ++requestNumber;
    requestPending = true;
    // A fresh flag per request, so stopping the old one can never stop the new one.
    requestCancel = std::make_shared<std::atomic<bool>> (false);
    // A summary in flight is stopped so this request does not wait behind it.
    stopSummaryForUserMessage();
}

bool AIService::cancelPendingRequest (ConversationView& view)
{
    if (!requestPending)
        return false;

    if (requestCancel != nullptr)
        requestCancel->store (true);
    // Even if the provider never checks the flag, the bumped number makes whileAlive and
    // progressShown drop what still arrives.
    ++requestNumber; // whatever the stopped request still delivers is dropped
    view.setLoading (false);
    view.addMessage (ChatMessage::system (stoppedText));
    logAIError ("cancelled", "stopped by the user while waiting");
    writeDiagnosticLine ("Request stopped by the user");
    finishRequest();
    return true;
}

void AIService::send (const std::vector<AIMessage>& messages, ReplyKind replyKind, AIResponseCallback callback)
{
    jassert (activeProvider != nullptr);
    // Sends this request's cancel flag and a progress callback, so send must come after
    // beginRequest or it would carry the previous request's flag.
    activeProvider->sendRequest (SystemPromptBuilder::buildSharedSystemPrompt(), messages,
                                 { replyKind, requestCancel, progressShown (replyKind) }, std::move (callback));
}

ReplyProgressCallback AIService::progressShown (ReplyKind replyKind)
{
    // The view and number are captured at send time, so progress of a superseded request never
    // lands in a newer request's bubble.
    return [self = juce::WeakReference<AIService> (this), view = waitingView, number = requestNumber,
            replyKind] (const ReplyProgress& progress)
    {
        auto* target = view.get();
        if (self == nullptr || target == nullptr || number != self->requestNumber || !self->requestPending)
            return;
        target->showReplyProgress (StreamedLessonPreview::waitingText (progress, replyKind));
    };
}

AIResponseCallback AIService::whileAlive (ConversationView& view,
                                          std::function<void (ConversationView&, const AIResponse&)> handler)
{
    return [self = juce::WeakReference<AIService> (this), safeView = ViewPointer (&view), number = requestNumber,
            handler = std::move (handler)] (AIResponse response)
    {
        auto* target = safeView.get();
        // Liveness is checked first because the number check below reads through self.
        if (self == nullptr || target == nullptr)
            return;
        if (number != self->requestNumber || !self->requestPending)
            return; // stopped by the user, or superseded
        handler (*target, response);
    };
}

juce::String AIService::contextBlock() const
{
    return stateManager != nullptr ? stateManager->buildContextBlock() : juce::String();
}

bool AIService::isPatchAtDefaults() const
{
    // Only three parameters decide: cutoff within 1, attack within 0.001 and oscillator mix within
    // 0.01 of the catalogue defaults; the rest of the patch is not looked at.
    return nearDefault (tree, ParameterKey::filterCutoff, 1.0f) &&
           nearDefault (tree, ParameterKey::envAttack, 0.001f) && nearDefault (tree, ParameterKey::oscMix, 0.01f);
}

juce::String AIService::activeProviderName() const
{
    return activeProvider != nullptr ? activeProvider->getName() : juce::String();
}

void AIService::logPromptCounts (const juce::String& requestKind, const AIResponse& response)
{
    // Skipped only when the provider reported neither count (both negative); a single known count
    // is enough to log.
    if (sessionLogger == nullptr || (response.promptTokensProcessed < 0 && response.promptTokensCached < 0))
        return;
    sessionLogger->logPromptTokens (requestKind, activeProviderName(), response.promptTokensProcessed,
                                    response.promptTokensCached);
}

void AIService::logAIError (const juce::String& category, const juce::String& message)
{
    if (sessionLogger == nullptr)
        return;
    // The model logged follows the aiProvider setting: the local model for "local", the cloud
    // model otherwise.
    const auto& model = settings.aiProvider == "local" ? settings.localModel : settings.cloudModel;
    sessionLogger->logAIError (category, activeProviderName(), model, message);
}
