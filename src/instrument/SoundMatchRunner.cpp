/*
 * Runs a sound match or a by-ear fix on a worker thread and turns its outcome into chat messages,
 * one undo step and a session-log entry. A start call passes mayStart and copies the current
 * values into a request; startJob then creates a Job, whose thread runs the work. A 100 ms timer
 * polls the job, updates the waiting bubble and calls finish once it is done. A stopped job moves
 * to stoppedJob and is kept until its thread ends. Because no new job starts before then, only one
 * worker thread runs at a time. Apart from Job's atomics, state is used on the message thread.
 */
#include "instrument/SoundMatchRunner.h"

#include "ai/MeasuredReply.h"
#include "diagnostics/SessionLogger.h"
#include "instrument/MatchedLine.h"
#include "render/PatchPreview.h"
#include "state/ParameterEditScopes.h"
#include "state/ParameterStateManager.h"

#include <cmath>

namespace
{
// Often enough for the percent and the seconds to move smoothly, rarely enough to cost the message thread nothing.
constexpr int progressIntervalMs = 100;
// Values closer than this are the same value: a search lands on floats that differ in the last digits.
constexpr double sameValueTolerance = 1.0e-4;

// A value as the chat's change list records it: choice names, "true"/"false", numbers in their own units.
juce::String recordedValue (const ParameterDefinition& definition, float rawValue)
{
    // Raw values of 0.5 and above read as on.
    if (definition.kind == ParameterKind::toggle)
        return rawValue >= 0.5f ? "true" : "false";
    if (definition.kind == ParameterKind::choice && definition.choices != nullptr)
    {
        // The index is rounded and clamped: on a three-choice list a raw 2.6 rounds to 3 and
        // clamps to index 2.
        const auto index = juce::jlimit (0, (int) definition.choices->size() - 1, juce::roundToInt (rawValue));
        return (*definition.choices)[(size_t) index];
    }
    // Two decimals unless rounding to two moves the value by more than 0.0005: 0.25 prints as
    // 0.25, and 0.1234 prints as 0.123.
    const auto twoPlaces = std::round ((double) rawValue * 100.0) / 100.0;
    return juce::String (rawValue, std::abs ((double) rawValue - twoPlaces) > 0.0005 ? 3 : 2);
}

bool sameValue (const ParameterDefinition& definition, float a, float b)
{
    // Choices and toggles compare by rounded index, so 0.9 and 1.2 count as the same value.
    if (definition.kind == ParameterKind::choice || definition.kind == ParameterKind::toggle)
        return juce::roundToInt (a) == juce::roundToInt (b);
    // Continuous values compare relative to their range: on 20..20000 the span is 19980, so values
    // less than about 2 apart are the same. The 1e-9 floor keeps a zero span from dividing by
    // zero.
    const auto span = juce::jmax (1.0e-9, (double) definition.end - (double) definition.start);
    return std::abs ((double) a - (double) b) / span < sameValueTolerance;
}

int keyboardOctaveOf (const std::vector<ParameterAssignment>& sound)
{
    for (const auto& assignment : sound)
        if (juce::String (assignment.definition->id) == "keyboard_octave")
            return juce::roundToInt (assignment.rawValue);
    // Octave 4 is used when the sound has no keyboard_octave entry.
    return 4;
}

// Wraps measured figures in a result marked as rendered, the form MeasuredReply::describe takes.
PatchPreview::Result asPreview (const SoundFigures& figures)
{
    PatchPreview::Result result;
    result.rendered = true;
    result.figures = figures;
    return result;
}
} // namespace

// One match or fix on its own thread, below the audio thread's priority. What it found waits in `outcome` until
// `done` says it is complete; the message thread reads it only then.
class SoundMatchRunner::Job : private juce::Thread
{
public:
    using Task = std::function<SoundMatchWork::Outcome (Job&)>;

    // The thread starts in the constructor body, after every member, including the flags and
    // outcome, has been initialised.
    explicit Job (Task taskToRun) : juce::Thread ("Tembra sound match"), task (std::move (taskToRun))
    {
        startThread (juce::Thread::Priority::low);
    }

    ~Job() override
    {
        // The flag is set before waiting so the running search can return; stopThread(-1) then
        // waits with no time limit.
        cancel.store (true);
        // The search checks the flag between renders of a millisecond or so: this wait is short.
        stopThread (-1);
    }

    void requestStop() noexcept { cancel.store (true); }
    // The acquire load pairs with the release store in run, so once this is true the outcome
    // written before it is visible.
    bool isDone() const noexcept { return done.load (std::memory_order_acquire); }
    double getFraction() const noexcept { return fraction.load(); }
    const SoundMatchWork::Outcome& getOutcome() const noexcept { return outcome; }

    const SoundMatchWork::CancelFlag& cancelFlag() const noexcept { return cancel; }
    SoundMatchWork::ProgressCallback progressCallback()
    {
        // The callback captures this; it stays valid because the destructor waits for the thread
        // that calls it.
        return [this] (double done01) { fraction.store (juce::jlimit (0.0, 1.0, done01)); };
    }

private:
    void run() override
    {
        // outcome is written before done is set, and the message thread reads it only after isDone
        // returns true.
        outcome = task (*this);
        done.store (true, std::memory_order_release);
    }

    Task task;
    SoundMatchWork::CancelFlag cancel{ false };
    std::atomic<double> fraction{ 0.0 };
    std::atomic<bool> done{ false };
    SoundMatchWork::Outcome outcome;
};

SoundMatchRunner::SoundMatchRunner (Links runnerLinks, std::unique_ptr<SoundMatchWork> workToRun) :
    links (std::move (runnerLinks)), work (std::move (workToRun))
{
    // work must not be null: both start calls dereference it on the worker thread.
    jassert (work != nullptr);
}

SoundMatchRunner::~SoundMatchRunner()
{
    stopTimer();
    // Destroying each Job cancels it and waits for its thread, so no worker outlives the runner
    // whose work and links it uses.
    job.reset();
    stoppedJob.reset();
}

bool SoundMatchRunner::isAudioFileName (const juce::File& file)
{
    // The extension list must agree with audioFilePatterns in the header, or the chooser and this
    // check disagree.
    return file.hasFileExtension ("wav;aif;aiff;flac");
}

juce::String SoundMatchRunner::progressText (const juce::String& what, double fraction, int seconds)
{
    // The fraction is clamped and rounded to a whole percent: 0.426 shows as 43 %.
    return what + ": " + juce::String (juce::roundToInt (juce::jlimit (0.0, 1.0, fraction) * 100.0)) + " % \xc2\xb7 " +
           juce::String (seconds) + " s";
}

void SoundMatchRunner::refuse (const juce::String& why)
{
    links.conversation.addMessage (ChatMessage::error (why));
}

bool SoundMatchRunner::mayStart()
{
    // Checks run in order: a running job, a chat reply in progress, then a stopped job still
    // winding down.
    if (job != nullptr)
    {
        refuse ("Tembra is still matching a sound. Stop it first (Stop or Esc).");
        return false;
    }
    if (links.conversation.isLoading())
    {
        refuse ("Wait for the reply (or stop it) before matching a sound.");
        return false;
    }
    if (stoppedJob != nullptr && !stoppedJob->isDone())
    {
        refuse ("Tembra is still stopping the last search. Try again in a moment.");
        return false;
    }
    // Reaching this line means any stopped job has finished, so it can be freed without waiting.
    stoppedJob.reset();
    return true;
}

bool SoundMatchRunner::startMatch (const juce::File& target)
{
    const auto name = target.getFileName();
    if (!isAudioFileName (target))
    {
        refuse ("Tembra can match a sound from a WAV, AIFF or FLAC file; " + name + " is none of these.");
        return false;
    }
    if (!mayStart())
        return false;

    SoundMatchWork::MatchRequest request;
    request.target = target;
    // The request is a copy taken now, so edits made during the search are not seen by it.
    request.start = currentSound();
    request.locked = links.stateManager.getLockedParameters();
    // Without a rate link the search renders at 48000 Hz.
    request.sampleRate = links.sampleRate ? links.sampleRate() : 48000.0;
    startJob (Kind::match, name,
              [this, request] (Job& running)
              { return work->match (request, running.cancelFlag(), running.progressCallback()); });
    return true;
}

bool SoundMatchRunner::startFix (const ChatMessage& reply, const SoundDirection& direction,
                                 std::optional<SoundFigures> askedFrom)
{
    if (!mayStart())
        return false;

    SoundMatchWork::SteerRequest request;
    // Only changes that are unlocked, still owned by the AI and have a known definition are
    // steered, so a parameter the user has since changed is left alone.
    for (const auto& change : reply.changes)
        if (!links.stateManager.isLocked (change.paramName) &&
            links.stateManager.getOwner (change.paramName) == ParameterOwner::AI &&
            ParameterMetadata::findDefinition (change.paramName) != nullptr)
            request.searched.push_back (change.paramName);
    if (request.searched.empty())
    {
        refuse (juce::String ("Tembra cannot fix this by ear: what the reply changed is locked or has been "
                              "changed since. Ask again or undo."));
        return false;
    }
    request.start = currentSound();
    request.direction = direction;
    request.askedFrom = std::move (askedFrom);
    // The test note follows the sound's keyboard_octave entry.
    request.note = PatchPreview::noteForOctave (keyboardOctaveOf (request.start));
    request.sampleRate = links.sampleRate ? links.sampleRate() : 48000.0;
    // Kept so that finishFix can quote the direction's words.
    runningDirection = direction;
    startJob (Kind::fix, "Fixing it by ear",
              [this, request] (Job& running)
              { return work->steer (request, running.cancelFlag(), running.progressCallback()); });
    return true;
}

void SoundMatchRunner::startJob (Kind kind, const juce::String& what,
                                 std::function<SoundMatchWork::Outcome (Job&)> task)
{
    runningKind = kind;
    runningWhat = what;
    // startedMs feeds the elapsed seconds shown in the bubble.
    startedMs = juce::Time::getMillisecondCounterHiRes();
    // The conversation stays loading for as long as the job runs; stop and finish set it back.
    links.conversation.setLoading (true);
    shownProgress = progressText (kind == Kind::match ? "Matching " + what : what, 0.0, 0);
    links.conversation.showReplyProgress (shownProgress);
    job = std::make_unique<Job> (std::move (task));
    startTimer (progressIntervalMs);
}

bool SoundMatchRunner::stop()
{
    if (job == nullptr)
        return false;
    // The job is only asked to stop, not waited for. It moves to stoppedJob, and the timer keeps
    // running until its thread is done, so the message thread never blocks here.
    job->requestStop();
    stoppedJob = std::move (job);
    links.conversation.setLoading (false);
    links.conversation.addMessage (ChatMessage::system (
        runningKind == Kind::match ? "Stopped matching " + runningWhat + ". The sound is as it was."
                                   : juce::String ("Stopped fixing it. The sound is as it was.")));
    return true;
}

void SoundMatchRunner::timerCallback()
{
    // A stopped job is freed once its thread is done; its outcome is never read.
    if (stoppedJob != nullptr && stoppedJob->isDone())
        stoppedJob.reset();
    if (job == nullptr)
    {
        // The timer stops only when neither a running nor a stopped job remains.
        if (stoppedJob == nullptr)
            stopTimer();
        return;
    }
    if (job->isDone())
    {
        finish();
        return;
    }
    // Elapsed time is truncated to whole seconds: 3.9 s shows as 3 s.
    const auto seconds = (int) ((juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0);
    const auto text = progressText (runningKind == Kind::match ? "Matching " + runningWhat : runningWhat,
                                    job->getFraction(), seconds);
    // The bubble is only updated when its text changes.
    if (text != shownProgress)
    {
        shownProgress = text;
        links.conversation.showReplyProgress (text);
    }
}

void SoundMatchRunner::finish()
{
    // Moving the job into a local leaves job null during the handlers and frees the finished Job
    // when finish returns.
    const auto finished = std::move (job);
    links.conversation.setLoading (false);
    const auto& outcome = finished->getOutcome();
    // A cancelled outcome is dropped with no message and no log entry.
    if (outcome.cancelled)
        return;
    if (runningKind == Kind::match)
        finishMatch (outcome);
    else
        finishFix (outcome);
}

void SoundMatchRunner::finishMatch (const SoundMatchWork::Outcome& outcome)
{
    if (outcome.error.isNotEmpty())
    {
        // The sound is untouched: nothing was applied.
        refuse (outcome.error);
        // An empty var makes log record found as false.
        log ("match", juce::var());
        return;
    }
    // The values are applied before the message is built, so it lists exactly what was written.
    // The list is empty when nothing differed or everything that differed is locked.
    const auto changes = applyAsOneStep (outcome.sound);
    const auto line = MatchedLine::describe (outcome.aimed, outcome.reached);
    juce::String text = "A sound like " + runningWhat + ".";
    if (outcome.notice.isNotEmpty())
        text << " " << outcome.notice;
    text << "\n" << line;
    links.conversation.addMessage (ChatMessage::ai (text, changes));

    juce::DynamicObject::Ptr details (new juce::DynamicObject());
    details->setProperty ("line", line);
    details->setProperty ("note", outcome.note);
    details->setProperty ("distance_before", outcome.distanceBefore);
    details->setProperty ("distance_after", outcome.distanceAfter);
    details->setProperty ("changed", (int) changes.size());
    log ("match", details.get());

    // A lesson is asked for only when the link is set and something changed; its return value is
    // ignored here.
    if (links.askForLesson && !changes.empty())
        links.askForLesson ("Tembra has just matched the current patch to a recording (" + runningWhat +
                            "). Explain what makes this patch sound the way it does, as a short lesson.");
}

void SoundMatchRunner::finishFix (const SoundMatchWork::Outcome& outcome)
{
    const auto asked = juce::String (runningDirection.words);
    // The steering judged its own result against the direction table: found means moved past the threshold with
    // the other measures held.
    const auto moved = outcome.error.isEmpty() && !outcome.sound.empty();
    // An outcome without a sound counts as not moved, even when it carries no error.
    if (!moved)
    {
        refuse (outcome.error.isNotEmpty() ? outcome.error
                                           : "Tembra could not fix this by ear (\"" + asked +
                                                 "\") without changing the rest of the sound. Ask again in other "
                                                 "words, or undo.");
        log ("fix", juce::var());
        return;
    }
    const auto changes = applyAsOneStep (outcome.sound);
    // The before and after figures are passed as previews so MeasuredReply can compare them
    // against the words asked.
    const auto report = MeasuredReply::describe (asPreview (outcome.aimed), asPreview (outcome.reached), asked);
    links.conversation.addMessage (ChatMessage::ai ("Fixed by ear (\"" + asked + "\").\n" + report.line, changes));

    juce::DynamicObject::Ptr details (new juce::DynamicObject());
    details->setProperty ("asked", asked);
    details->setProperty ("line", report.line);
    details->setProperty ("changed", (int) changes.size());
    log ("fix", details.get());
}

std::vector<ParameterChange> SoundMatchRunner::applyAsOneStep (const std::vector<ParameterAssignment>& sound)
{
    auto& state = links.stateManager;
    std::vector<ParameterAssignment> toWrite;
    std::vector<ParameterChange> changes;
    for (const auto& assignment : sound)
    {
        const auto* definition = assignment.definition;
        // Assignments with no definition, outside the tree or locked are skipped, so locked values
        // stay as they are.
        if (definition == nullptr || !definition->isInTree() || state.isLocked (definition->id))
            continue;
        auto* current = links.tree.getRawParameterValue (definition->id);
        if (current == nullptr)
            continue;
        const auto was = current->load();
        // The wanted value is clamped to the range before the comparison, so an out-of-range
        // search value equal to the current edge value counts as unchanged.
        const auto wanted = definition->clampToRange (assignment.rawValue);
        if (sameValue (*definition, was, wanted))
            continue;
        toWrite.push_back ({ definition, wanted });
        // Both values are recorded as text, taken from before the write.
        changes.push_back ({ definition->id, recordedValue (*definition, was), recordedValue (*definition, wanted) });
    }
    // With nothing to write, no undo step is pushed and the undo history stays as it was.
    if (toWrite.empty())
        return changes;

    // The snapshot is taken before the writes and pushed after them, so a single undo restores
    // every value at once.
    auto before = state.takeSnapshot();
    {
        // The scope covers only the writes and ends at the closing brace, before the undo snapshot
        // is pushed.
        const AssistantChangeScope assistantChanges (&state);
        ParameterAssignments::apply (links.tree, toWrite);
    }
    state.pushUndoSnapshot (std::move (before));
    return changes;
}

std::vector<ParameterAssignment> SoundMatchRunner::currentSound() const
{
    std::vector<ParameterAssignment> sound;
    // Only parameters the tree holds are included, each with its current raw value.
    for (const auto* definition : ParameterMetadata::treeDefinitions())
        if (auto* value = links.tree.getRawParameterValue (definition->id))
            sound.push_back ({ definition, value->load() });
    return sound;
}

void SoundMatchRunner::log (const juce::String& kind, const juce::var& details)
{
    auto* logger = links.sessionLogger ? links.sessionLogger() : nullptr;
    if (logger == nullptr)
        return;
    // A details value with no object is replaced by one holding found = false, so both failure
    // paths log the same shape.
    juce::var withResult = details;
    if (withResult.getDynamicObject() == nullptr)
    {
        juce::DynamicObject::Ptr failed (new juce::DynamicObject());
        failed->setProperty ("found", false);
        withResult = failed.get();
    }
    // The file name is logged only for a match; a fix logs an empty name.
    logger->logSoundMatched (kind, kind == "match" ? runningWhat : juce::String(), withResult);
}
