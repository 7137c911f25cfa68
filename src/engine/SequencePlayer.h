#pragma once

#include "engine/DemoSequenceLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

// Loops one demo pattern through the synthesiser. The message thread selects, starts and stops; the audio thread
// turns the pattern into note events, each on the exact sample where the pattern's beat position passes it.
//
// Threads never share plain data: requests travel to the audio thread as one consistent snapshot (a sequence
// lock the audio thread never waits on; a torn read is simply retried at the next block), and what the audio
// thread did travels back through a lock-free queue that the message thread drains, so listeners are always
// called on the message thread, in the order the events happened.
class SequencePlayer : private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sequenceNoteOn (int note, float velocity) = 0;
        virtual void sequenceNoteOff (int note) = 0;
        virtual void sequenceStarted() {}
        virtual void sequenceStopped() = 0;
        // A pattern was chosen (by anyone); called from loadSequence, on the message thread.
        virtual void sequenceLoaded() {}
    };

    explicit SequencePlayer (juce::AudioProcessorValueTreeState& parameters);
    ~SequencePlayer() override;

    // Message thread.
    void loadSequence (const DemoSequence* sequence);
    void start();
    void stop();
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Calls the listeners for everything the audio thread has done so far. Message thread. The player also does
    // this on a timer, which runs only while a pattern plays (and until its stop has been delivered), so an idle
    // app is not woken for nothing.
    void deliverPendingNotifications();

    // Any thread.
    bool isPlaying() const noexcept;
    const DemoSequence* getCurrentSequence() const noexcept { return requestedSequence.load(); }
    int getTransposedNote (int note) const noexcept;

    // Audio thread.
    void process (juce::MidiBuffer& midi, int numSamples, double sampleRate);
    void allNotesOff (juce::MidiBuffer& midi, int samplePosition);

private:
    struct ActiveNote
    {
        int note;
        int channel;
    };

    struct PendingNoteOff
    {
        double offBeat;
        int note;
        int channel;
    };

    struct Notification
    {
        enum class Kind
        {
            noteOn,
            noteOff,
            stopped
        };
        Kind kind;
        int note;
        float velocity;
    };

    template <typename Change>
    void publishRequest (Change&& change);
    // Returns whether a start or a load arrived, which restarts the pattern from its first beat.
    bool pickUpRequests() noexcept;

    void startNote (juce::MidiBuffer& midi, int sample, const NoteEvent& event);
    void endDueNotes (juce::MidiBuffer& midi, int sample, double windowStart, double windowEnd);
    void endNote (juce::MidiBuffer& midi, int sample, const PendingNoteOff& ending);
    void removeOneActiveNote (int note, int channel) noexcept;
    void notify (Notification::Kind kind, int note = 0, float velocity = 0.0f) noexcept;
    template <typename Call>
    void callListeners (Call&& call);

    void timerCallback() override;
    void startDeliveringIfNeeded();

    std::atomic<float>* keyboardOctave = nullptr; // null when the tree has no keyboard_octave: no transposition

    // Requests, written only by the message thread inside publishRequest.
    std::atomic<std::uint32_t> requestVersion{ 0 }; // odd while a request is being written
    std::atomic<const DemoSequence*> requestedSequence{ nullptr };
    std::atomic<bool> playing{ false };
    std::atomic<std::uint32_t> startCount{ 0 };
    std::atomic<std::uint32_t> loadCount{ 0 };

    // The request version at which the audio thread found nothing to play and stopped on its own.
    std::atomic<std::uint32_t> stoppedEmptyAtVersion{ 1 };

    // Audio-thread state.
    const DemoSequence* currentSequence = nullptr;
    bool audioPlaying = false;
    double beatPosition = 0.0;
    double samplesPerBeat = 0.0;
    std::vector<ActiveNote> activeNotes;
    std::vector<PendingNoteOff> pendingNoteOffs;
    bool stoppedNotified = false;
    std::uint32_t appliedVersion = 0, appliedStartCount = 0, appliedLoadCount = 0;

    // Message thread: whether the audio thread's stop notice for the last start has been delivered, and how long
    // the timer has been waiting for it.
    bool stopDelivered = true;
    int idleTicks = 0;

    // Audio thread -> message thread.
    static constexpr int notificationCapacity = 4096;
    juce::AbstractFifo notificationFifo{ notificationCapacity };
    std::array<Notification, notificationCapacity> notifications{};
    std::atomic<bool> hasListeners{ false };

    // Message thread.
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencePlayer)
};
