// How the assistant service explains a sound it did not choose itself (one matched to a recording) as a lesson.

#include "ai/AIService.h"

#include "diagnostics/SessionLogger.h"

namespace
{
// A focus naming no parameter: the lesson's reply may teach, but whatever values it carries are left out.
const juce::String noParameter{ "(explanation only)" };
} // namespace

bool AIService::explainCurrentSound (const juce::String& request, ConversationView& view)
{
    if (!AiSettings::isConfiguredForUse (settings) || activeProvider == nullptr)
        return false;

    beginRequest (view);
    view.setLoading (true);
    applier.setFocus ({ noParameter });
    if (sessionLogger != nullptr)
        sessionLogger->logPromptSent (request, PromptType::Question, {}, PromptType::Question);
    handleQuestionPath (request, view);
    return true;
}
