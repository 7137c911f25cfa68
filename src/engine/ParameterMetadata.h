#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The one table of Tembra's settings: the 53 parameters of the processor's tree plus `demo_sequence`, which
// the assistant and the patch files treat like a parameter. Every other list of identifiers, choices or
// switches is derived from this table.

enum class ParameterKind
{
    floating,
    integer,
    choice,
    toggle,
    notInTree // demo_sequence: a setting of the demo player, not a parameter of the tree
};

struct ParameterDefinition
{
    const char* id;
    const char* frameworkName;
    ParameterKind kind;
    float start;
    float end;
    float interval;
    float skew;
    float defaultValue;                      // index for choices, 0/1 for switches
    const std::vector<const char*>* choices; // null unless kind is choice
    const char* displayName;
    const char* description;
    int treePosition; // creation order in the processor's tree, from 1; 0 when not in the tree

    bool isInTree() const noexcept { return kind != ParameterKind::notInTree; }
    juce::StringArray choiceNames() const;
    float clampToRange (float rawValue) const noexcept;
};

struct ParameterInfo
{
    juce::String id;
    juce::String displayName;
    juce::String description;
};

namespace ParameterMetadata
{
// All 54 entries in the catalogue's reading order (oscillators, noise, filter, envelopes, ...).
const std::vector<ParameterInfo>& getAllParameterInfo();

// Exact, case-sensitive lookup; null when the identifier is unknown.
const ParameterInfo* getParameterInfo (const juce::String& id);

// Everything the table knows about an identifier; null when unknown.
const ParameterDefinition* findDefinition (const juce::String& id);

// The catalogue's rows in reading order, demo_sequence included.
const std::vector<const ParameterDefinition*>& allDefinitions();

// The 53 tree parameters in the processor's creation order.
const std::vector<const ParameterDefinition*>& treeDefinitions();

constexpr int numTreeParameters = 53;
} // namespace ParameterMetadata
