#pragma once

#include "ai/AiSettings.h"
#include "diagnostics/SessionLogger.h"
#include "engine/TembraAudioProcessor.h"
#include "state/ParameterStateManager.h"

#include <functional>
#include <memory>

// The session log of this run, in the data folder's "sessions" folder; null when it cannot be written there
// (everyone then simply logs nothing). Older logs beyond the folder's limits are pruned first; while `settings`
// share sessions and the older logs have not been uploaded yet, those are the ones kept.
std::unique_ptr<SessionLogger> openSessionLog (const juce::String& installId,
                                               SessionLogger::Start start = SessionLogger::Start::now,
                                               const AiSettings* settings = nullptr);

// Points what the engine and the state manager report at `logger`; null unhooks them.
void linkSessionLog (SessionLogger* logger, TembraAudioProcessor& processor);
// A value taken over counts as the user's own action (and starts a log that waits for one) only while `byHand`
// says a person can be at the controls; otherwise, and for a host's automation, it is logged as the host's.
void linkSessionLog (
    SessionLogger* logger, ParameterStateManager& stateManager, std::function<bool()> byHand = [] { return true; });
