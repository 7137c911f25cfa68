#pragma once

#include "engine/ParameterAssignments.h"

#include <set>
#include <vector>

// A whole sound as the built-in assistant handles it: one value for every tree parameter, in the catalogue's
// tree order, read and written by key.
namespace BuiltInSound
{
using Sound = std::vector<ParameterAssignment>;

// Every tree parameter at its default, then `values` over it (a later value for a parameter wins).
Sound complete (const std::vector<ParameterAssignment>& values);

float valueOf (const Sound& sound, ParameterKey key);
void set (Sound& sound, ParameterKey key, float rawValue);

// The entries of `after` that differ from `before`.
std::vector<ParameterAssignment> differences (const Sound& before, const Sound& after);

// `candidate` with every parameter in `lockedIds` put back to its value in `current`.
Sound withLocksKept (Sound candidate, const Sound& current, const std::set<juce::String>& lockedIds);
} // namespace BuiltInSound
