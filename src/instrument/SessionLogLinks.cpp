#include "instrument/SessionLogLinks.h"

#include "ai/AiSettings.h"

std::unique_ptr<SessionLogger> openSessionLog (const juce::String& installId)
{
    const auto folder = AiSettings::getConfigFile().getParentDirectory().getChildFile ("sessions");
    auto logger = std::make_unique<SessionLogger> (folder, installId);
    if (!logger->isUsable())
        return nullptr;
    return logger;
}

void linkSessionLog (SessionLogger* logger, TembraAudioProcessor& processor)
{
    if (logger == nullptr)
    {
        processor.onSilentOutput = nullptr;
        return;
    }
    processor.onSilentOutput = [logger] (const OutputSilenceWatchdog::Report& report)
    { logger->logEffectSilentOutput ("master_output", report.toSettingsObject()); };
}

void linkSessionLog (SessionLogger* logger, ParameterStateManager& stateManager)
{
    if (logger == nullptr)
    {
        stateManager.onUserTookOver = nullptr;
        return;
    }
    stateManager.onUserTookOver = [logger] (const juce::String& id, float oldValue, float newValue)
    { logger->logManualOverride (id, oldValue, newValue); };
}
