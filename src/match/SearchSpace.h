#pragma once

#include "engine/ParameterAssignments.h"

#include <vector>

// The parameters a search moves, each mapped onto 0..1 through its catalogue range (with the catalogue's skew, so
// equal steps sound about equally large) and snapped to a legal value: choices, switches and whole numbers come
// out as whole numbers, in range, whatever point the search asks for.
class SearchSpace
{
public:
    explicit SearchSpace (std::vector<const ParameterDefinition*> searched);

    // The tree parameters that shape one held note's sound. Left out: the master volume (the matcher compares
    // sounds at the same level), the master tuning (the note sets the pitch), and what a single note never
    // hears (polyphony, portamento, the keyboard octave, velocity to amp at a fixed velocity).
    static std::vector<const ParameterDefinition*> soundParameters();

    // Everything in the tree a change of the sound may move (the sound parameters plus the master volume).
    static std::vector<const ParameterDefinition*> steerableParameters();

    int size() const noexcept { return (int) parameters.size(); }
    const std::vector<const ParameterDefinition*>& searched() const noexcept { return parameters; }

    // The legal value at `unit` (clamped to 0..1) of dimension `index`, and the point of a value.
    float valueAt (int index, double unit) const;
    double unitOf (int index, float rawValue) const;

    // The point of the searched parameters' values in `sound` (defaults where the sound does not set them).
    std::vector<double> pointOf (const std::vector<ParameterAssignment>& sound) const;

    // The searched parameters set to the values at `point`.
    std::vector<ParameterAssignment> assignmentsAt (const std::vector<double>& point) const;

    // `sound` with the searched parameters set to the values at `point` (later values win).
    std::vector<ParameterAssignment> soundAt (const std::vector<ParameterAssignment>& sound,
                                              const std::vector<double>& point) const;

private:
    std::vector<const ParameterDefinition*> parameters;
    std::vector<juce::NormalisableRange<float>> ranges;
};

// The value `sound` gives the parameter (the last assignment wins), or its default.
float valueIn (const std::vector<ParameterAssignment>& sound, const ParameterDefinition& definition);
