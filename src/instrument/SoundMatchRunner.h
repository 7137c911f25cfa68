#pragma once

#include "instrument/ConversationRecord.h"
#include "instrument/SoundMatchWork.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class ParameterStateManager;
class SessionLogger;

// Matches the sound to a recording the user hands over, and fixes a reply that missed the direction asked for by
// ear ("Fix it"). The search runs on a worker thread (its renders on offline engines of its own), so the message
// thread only starts it, shows its progress in the chat's waiting bubble and, at the end, applies the result as
// one undo step owned by the assistant, leaving locked parameters as they are. Stopped (Stop or Esc), it applies
// nothing at all. Message thread only.
class SoundMatchRunner : private juce::Timer
{
public:
    struct Links
    {
        juce::AudioProcessorValueTreeState& tree;
        ParameterStateManager& stateManager;
        ConversationRecord& conversation;
        // The run's session log; may return null.
        std::function<SessionLogger*()> sessionLogger;
        // The rate the instrument plays at, so the search renders what is heard.
        std::function<double()> sampleRate;
        // After a match: asks the model to explain the sound found as a lesson. Empty, or returning false, when no
        // model is set up; the measured line then stands alone.
        std::function<bool (const juce::String& request)> askForLesson;
    };

    SoundMatchRunner (Links, std::unique_ptr<SoundMatchWork>);
    ~SoundMatchRunner() override;

    // The audio files a match reads, for a file chooser and a drop target.
    static constexpr const char* audioFilePatterns = "*.wav;*.aif;*.aiff;*.flac";
    static bool isAudioFileName (const juce::File&);

    // Starts matching the sound to `target`. False, with a line in the chat saying why, when it cannot start now
    // (a reply or another match is on its way, the file is no audio file Tembra reads).
    bool startMatch (const juce::File& target);

    // Steers the sound by ear towards `direction` (away from `askedFrom`, the sound before the reply), moving only
    // the parameters `reply` changed that are still the assistant's and unlocked. False, with a line saying why,
    // when it cannot start.
    bool startFix (const ChatMessage& reply, const SoundDirection& direction,
                   std::optional<SoundFigures> askedFrom = std::nullopt);

    bool isRunning() const noexcept { return job != nullptr; }

    // Stops the running match or fix; nothing of it is applied and the chat says so. False when none runs.
    bool stop();

    // The waiting bubble's text: "Matching piano.wav: 42 % · 3 s".
    static juce::String progressText (const juce::String& what, double fraction, int seconds);

private:
    class Job;
    enum class Kind
    {
        match,
        fix
    };

    bool mayStart();
    void startJob (Kind, const juce::String& what, std::function<SoundMatchWork::Outcome (Job&)> task);
    void timerCallback() override;
    void finish();
    void finishMatch (const SoundMatchWork::Outcome&);
    void finishFix (const SoundMatchWork::Outcome&);
    // Writes the unlocked values of `sound` that differ from the current ones as one undo step of the assistant's
    // and returns the changes as the chat lists them.
    std::vector<ParameterChange> applyAsOneStep (const std::vector<ParameterAssignment>& sound);
    std::vector<ParameterAssignment> currentSound() const;
    void log (const juce::String& kind, const juce::var& details);
    void refuse (const juce::String& why);

    Links links;
    std::unique_ptr<SoundMatchWork> work;
    std::unique_ptr<Job> job;
    // A stopped job winding down on its own; waited for before the next one starts or the runner goes.
    std::unique_ptr<Job> stoppedJob;
    Kind runningKind = Kind::match;
    juce::String runningWhat; // "piano.wav", or the direction's outcome for a fix
    SoundDirection runningDirection{};
    double startedMs = 0.0;
    juce::String shownProgress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundMatchRunner)
};
