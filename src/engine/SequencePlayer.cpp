#include "engine/SequencePlayer.h"

#include "engine/ParameterMetadata.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int patternChannel = 1;

// Room for a full pattern plus the leftovers of the one it replaced; reserved up front so the audio thread
// never allocates for its note lists.
constexpr size_t noteListCapacity = 512;

constexpr int notificationIntervalMs = 15;
} // namespace

SequencePlayer::SequencePlayer (juce::AudioProcessorValueTreeState& parameters) :
    keyboardOctave (parameters.getRawParameterValue (ParameterMetadata::definitionOf (ParameterKey::keyboardOctave).id))
{
    activeNotes.reserve (noteListCapacity);
    pendingNoteOffs.reserve (noteListCapacity);
}

SequencePlayer::~SequencePlayer()
{
    stopTimer();
}

// ---------------------------------------------------------------------------------------------------------------
// Message thread

template <typename Change>
void SequencePlayer::publishRequest (Change&& change)
{
    const auto version = requestVersion.load (std::memory_order_relaxed);
    requestVersion.store (version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    change();
    requestVersion.store (version + 2, std::memory_order_release);
}

template <typename Call>
void SequencePlayer::callListeners (Call&& call)
{
    // A listener may add or remove listeners from its callback: walk a copy, and skip any that left meanwhile.
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            call (*listener);
}

void SequencePlayer::loadSequence (const DemoSequence* sequence)
{
    const bool keepPlaying = isPlaying() && sequence != nullptr;
    publishRequest (
        [&]
        {
            requestedSequence.store (sequence, std::memory_order_relaxed);
            playing.store (keepPlaying, std::memory_order_relaxed);
            loadCount.store (loadCount.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        });
    callListeners ([] (Listener& listener) { listener.sequenceLoaded(); });
}

void SequencePlayer::start()
{
    if (requestedSequence.load() == nullptr)
        return;

    // Whatever the audio thread did before this start reaches the listeners before the start itself.
    deliverPendingNotifications();
    publishRequest (
        [&]
        {
            playing.store (true, std::memory_order_relaxed);
            startCount.store (startCount.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        });
    stopDelivered = false;
    startDeliveringIfNeeded();
    callListeners ([] (Listener& listener) { listener.sequenceStarted(); });
}

void SequencePlayer::stop()
{
    publishRequest ([&] { playing.store (false, std::memory_order_relaxed); });
}

bool SequencePlayer::isPlaying() const noexcept
{
    return playing.load() && stoppedEmptyAtVersion.load() != requestVersion.load();
}

void SequencePlayer::addListener (Listener* listener)
{
    if (listener == nullptr || std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
        return;
    listeners.push_back (listener);
    hasListeners.store (true);
    startDeliveringIfNeeded();
}

void SequencePlayer::startDeliveringIfNeeded()
{
    idleTicks = 0;
    if (!listeners.empty() && !stopDelivered && !isTimerRunning())
        startTimer (notificationIntervalMs);
}

void SequencePlayer::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    if (listeners.empty())
    {
        hasListeners.store (false);
        stopTimer();
        deliverPendingNotifications(); // nobody is left to hear them: just empty the queue
    }
}

void SequencePlayer::deliverPendingNotifications()
{
    // One event at a time, so a listener that starts or stops the player from its callback (which delivers
    // too) neither repeats nor reorders anything.
    while (notificationFifo.getNumReady() > 0)
    {
        Notification notification;
        {
            const auto scope = notificationFifo.read (1);
            if (scope.blockSize1 < 1)
                return;
            notification = notifications[(size_t) scope.startIndex1];
        }

        switch (notification.kind)
        {
            case Notification::Kind::noteOn:
                callListeners ([&] (Listener& l) { l.sequenceNoteOn (notification.note, notification.velocity); });
                break;
            case Notification::Kind::noteOff:
                callListeners ([&] (Listener& l) { l.sequenceNoteOff (notification.note); });
                break;
            case Notification::Kind::stopped:
                if (!isPlaying())
                    stopDelivered = true;
                callListeners ([] (Listener& l) { l.sequenceStopped(); });
                break;
        }
    }
}

void SequencePlayer::timerCallback()
{
    deliverPendingNotifications();
    if (isPlaying())
    {
        idleTicks = 0;
        return;
    }
    // Stopped: the timer goes once the audio thread's last notes and its stop notice are through. Without a
    // running audio device that notice never comes; after two seconds the next start delivers whatever is left.
    constexpr int patienceTicks = 2000 / notificationIntervalMs;
    if (stopDelivered || ++idleTicks > patienceTicks)
        stopTimer();
}

int SequencePlayer::getTransposedNote (int note) const noexcept
{
    const int offset = keyboardOctave != nullptr ? 12 * (int) keyboardOctave->load() - 48 : 0;
    return juce::jlimit (0, 127, note + offset);
}

// ---------------------------------------------------------------------------------------------------------------
// Audio thread

bool SequencePlayer::pickUpRequests() noexcept
{
    const auto version = requestVersion.load (std::memory_order_acquire);
    if (version == appliedVersion || (version & 1u) != 0)
        return false; // nothing new, or the message thread is mid-request: take it at the next block

    auto* sequence = requestedSequence.load (std::memory_order_relaxed);
    const bool shouldPlay = playing.load (std::memory_order_relaxed);
    const auto starts = startCount.load (std::memory_order_relaxed);
    const auto loads = loadCount.load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);
    if (requestVersion.load (std::memory_order_relaxed) != version)
        return false;

    const bool started = starts != appliedStartCount;
    const bool loaded = loads != appliedLoadCount;
    appliedVersion = version;
    appliedStartCount = starts;
    appliedLoadCount = loads;

    // Requests made since the last block fold into one: a start resets everything a load resets and more,
    // and the sequence and the playing flag are simply the latest ones.
    currentSequence = sequence;
    if (started || loaded)
    {
        beatPosition = 0.0;
        samplesPerBeat = 0.0;
    }
    if (started || loaded)
        pendingNoteOffs.clear();
    if (started)
        stoppedNotified = false;
    audioPlaying = shouldPlay;
    return started || loaded;
}

void SequencePlayer::process (juce::MidiBuffer& midi, int numSamples, double sampleRate)
{
    // A pattern started or swapped in while another plays begins from silence: the old pattern's notes would
    // otherwise hang until the new pattern's loop end, half a minute for the longest pads.
    if (pickUpRequests() && !activeNotes.empty())
        allNotesOff (midi, 0);

    if (!audioPlaying)
    {
        if (!activeNotes.empty())
            allNotesOff (midi, 0);
        pendingNoteOffs.clear();
        if (!stoppedNotified)
        {
            notify (Notification::Kind::stopped);
            stoppedNotified = true;
        }
        return;
    }

    if (currentSequence == nullptr || currentSequence->notes.empty())
    {
        audioPlaying = false;
        stoppedEmptyAtVersion.store (appliedVersion);
        return;
    }

    if (sampleRate <= 0.0)
        return;

    const auto& sequence = *currentSequence;
    samplesPerBeat = sampleRate * 60.0 / sequence.tempo();
    const double loopBeats = sequence.loopBeats();
    const bool fresh = beatPosition == 0.0 && pendingNoteOffs.empty() && activeNotes.empty();
    if (numSamples < 1)
        return;

    const double step = 1.0 / samplesPerBeat;
    for (int i = 0; i < numSamples; ++i)
    {
        // The window is open at its start and closed at its end; -1 lets beat 0 sound on the first sample.
        double windowStart = (i == 0 && fresh) ? -1.0 : beatPosition;
        beatPosition += step;
        double windowEnd = beatPosition;

        if (beatPosition >= loopBeats)
        {
            endDueNotes (midi, i, -std::numeric_limits<double>::infinity(), loopBeats);
            allNotesOff (midi, i); // notes reaching past the loop end stop here
            pendingNoteOffs.clear();
            beatPosition -= loopBeats;
            windowStart = -1.0;
            windowEnd = beatPosition;
        }

        // Ends before starts: a note re-struck on the sample where the same pitch ends must keep sounding.
        endDueNotes (midi, i, windowStart, windowEnd);
        for (const auto& event : sequence.notes)
            if (windowStart < event.startBeat && event.startBeat <= windowEnd)
                startNote (midi, i, event);
        endDueNotes (midi, i, windowStart, windowEnd); // notes shorter than one sample
    }
}

void SequencePlayer::startNote (juce::MidiBuffer& midi, int sample, const NoteEvent& event)
{
    if (activeNotes.size() >= activeNotes.capacity() || pendingNoteOffs.size() >= pendingNoteOffs.capacity())
        return; // dropping a note beats allocating on the audio thread (or leaving one stuck)

    const int note = getTransposedNote (event.note);
    const int velocity = juce::jlimit (1, 127, (int) (event.velocity * 127.0f));
    midi.addEvent (juce::MidiMessage::noteOn (patternChannel, note, (juce::uint8) velocity), sample);
    notify (Notification::Kind::noteOn, note, event.velocity);
    activeNotes.push_back ({ note, patternChannel });
    pendingNoteOffs.push_back ({ event.startBeat + event.lengthBeats, note, patternChannel });
}

void SequencePlayer::endDueNotes (juce::MidiBuffer& midi, int sample, double windowStart, double windowEnd)
{
    // Newest first, as they were scheduled.
    for (auto index = (int) pendingNoteOffs.size() - 1; index >= 0; --index)
    {
        const auto entry = pendingNoteOffs[(size_t) index];
        if (windowStart < entry.offBeat && entry.offBeat <= windowEnd)
        {
            endNote (midi, sample, entry);
            pendingNoteOffs.erase (pendingNoteOffs.begin() + index);
        }
    }
}

void SequencePlayer::endNote (juce::MidiBuffer& midi, int sample, const PendingNoteOff& ending)
{
    midi.addEvent (juce::MidiMessage::noteOff (ending.channel, ending.note, (juce::uint8) 0), sample);
    notify (Notification::Kind::noteOff, ending.note);
    removeOneActiveNote (ending.note, ending.channel);
}

void SequencePlayer::removeOneActiveNote (int note, int channel) noexcept
{
    for (auto it = activeNotes.begin(); it != activeNotes.end(); ++it)
    {
        if (it->note == note && it->channel == channel)
        {
            activeNotes.erase (it);
            return;
        }
    }
}

void SequencePlayer::allNotesOff (juce::MidiBuffer& midi, int samplePosition)
{
    for (const auto& active : activeNotes)
    {
        midi.addEvent (juce::MidiMessage::noteOff (active.channel, active.note, (juce::uint8) 0), samplePosition);
        notify (Notification::Kind::noteOff, active.note);
    }
    activeNotes.clear();
}

void SequencePlayer::notify (Notification::Kind kind, int note, float velocity) noexcept
{
    if (!hasListeners.load (std::memory_order_relaxed))
        return;
    const auto scope = notificationFifo.write (1);
    if (scope.blockSize1 > 0)
        notifications[(size_t) scope.startIndex1] = { kind, note, velocity };
    // A full queue means the message thread has been stalled for seconds; the keyboard display catches up with
    // the next events.
}
