#pragma once

// What a voice's last render left for the visualizers: none of it feeds back into the sound. The processor reads
// it after each block to build its modulation frame.
struct VoiceDisplayState
{
    // The envelope times a note started with; the visualizers derive the nominal envelope stage from them.
    struct EnvelopeTimes
    {
        float ampAttack = 0.001f, ampDecay = 0.0f, ampRelease = 0.0f;
        float filterAttack = 0.001f, filterDecay = 0.0f, filterRelease = 0.0f;
    };

    float lfoAmount = 0.0f;
    int lfoTarget = 0;
    float modulatedCutoffHz = 0.0f;
    float baseCutoffHz = 0.0f;
    bool glideActive = false;
    int note = -1;                 // -1 when no note has started since the reset
    int startSerial = 0;           // higher = started later; 0 = never
    double timeSinceStart = -1.0;  // seconds; negative = no note
    double timeSinceRelease = 0.0; // seconds
    bool gateOn = false;           // the key is held
    EnvelopeTimes envelopeTimes;
};

// Numbers note starts in order across the voices of one processor (each processor keeps its own), so the
// visualizers can follow the newest note. Touched only on the audio thread.
class NoteStartCounter
{
public:
    int next() noexcept { return ++last; }
    void reset() noexcept { last = 0; }

private:
    int last = 0;
};
