#pragma once

#include "ai/PromptClassifier.h"
#include "ai/SoundWords.h"
#include "engine/ParameterAssignments.h"
#include "render/PatchPreview.h"

#include <set>
#include <vector>

// Tembra's own assistant for when no language model answers: it reads a request with the keyword classifier, the
// table of describing words and the catalogue's names, builds or changes the sound by ear (rendering candidates
// offline and measuring them) and writes the lesson from the catalogue's descriptions and the measured figures.
// It never pretends to be a model: what it cannot read, it says needs one.
//
// A pure function of its request: it renders through engines of its own, so it may run on any thread but the
// audio thread.
namespace BuiltInAssistant
{
struct Request
{
    juce::String text;
    ClassifiedPrompt classified;
    std::vector<ParameterAssignment> sound; // every tree parameter as it stands
    std::set<juce::String> lockedIds;       // left as they are, and kept out of every candidate
    double sampleRate = 48000.0;
};

enum class Kind
{
    creation,
    refinement,
    question,
    needsModel // nothing in the text the built-in assistant can act on
};

// How one describing word fared: the knobs it moved and what the measure did.
struct WordOutcome
{
    const SoundWords::Word* word = nullptr;
    juce::String form;                             // as the request wrote it
    std::vector<ParameterAssignment> valuesBefore; // of the knobs it moved, before
    std::vector<ParameterAssignment> valuesAfter;
    PatchPreview::Result before, after;
    bool reached = true; // the measure moved the asked way (always true for words without a measure)
};

// A value the request named outright ("cutoff to 2 kHz").
struct DirectSetting
{
    const ParameterDefinition* definition = nullptr;
    float before = 0.0f, after = 0.0f;
    bool wasClamped = false;
    bool locked = false; // named, but locked: left as it was
    juce::String asked;
};

struct Reply
{
    Kind kind = Kind::needsModel;
    juce::String explanation;
    std::vector<ParameterAssignment> values; // the values to set, each differing from the request's sound
    int keyboardOctave = -1;                 // -1: leave it
    juce::String demoSequence;               // empty: leave it
    juce::String startingPatch;              // creation: the factory patch it started from
    std::vector<WordOutcome> words;
    std::vector<DirectSetting> direct;
    PatchPreview::Result finalPreview; // the sound after every change, when it was rendered
};

Reply answer (const Request& request);

// `reply` in the shape a model's patch reply takes, so it is applied, logged and measured the same way.
juce::String asModelReply (const Reply& reply);

// The sentence shown when a request needs a language model.
juce::String needsModelText();

// Whether a sound measured as `preview` has room to move `measure` the `sign` way at all: a mono sound cannot get
// narrower, a 1 ms attack no faster, a release that outlasts the preview cannot be heard to grow, and a sound near
// full scale gets no louder without the limiter.
bool hasRoomToMove (SoundMeasure measure, int sign, const PatchPreview::Result& preview);

// The peak a sound reaches before the safety limiter catches it.
double peakBeforeLimiterDb (const PatchPreview::Result& preview);
} // namespace BuiltInAssistant
