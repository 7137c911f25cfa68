/*
 * Builds the object a match saves and the one sentence its conversation holds. toVar writes the
 * header fields and every parameter that has a definition, converted by kind. It adds an ownership
 * map copied from the starting patch, with each found parameter marked "ai", and the starting
 * patch's lock list or an empty one. It also writes a one-message history; the starting patch is
 * only read.
 */
#include "match/MatchedPatch.h"

#include "match/SearchSpace.h"

#include "core/ChatMessage.h"
#include "patches/PatchFormat.h"
#include "patches/SavedConversation.h"

namespace MatchedPatch
{
namespace
{
// Clones the ownership object so marking found owners leaves the caller's starting patch as it
// was; a missing or non-object value gives a fresh empty object.
juce::var copiedObject (const juce::var& value)
{
    auto* object = value.getDynamicObject();
    return object != nullptr ? juce::var (object->clone().get()) : juce::var (new juce::DynamicObject());
}

juce::var valueForFile (const ParameterDefinition& definition, float rawValue)
{
    // Converts a raw value to its file form: choices by name, toggles as a boolean above 0.5,
    // integers rounded, floats rounded as PatchFormat decides; notInTree yields a void var.
    switch (definition.kind)
    {
        case ParameterKind::choice:
            return PatchFormat::choiceParamToString (definition.id, juce::roundToInt (rawValue));
        case ParameterKind::toggle:
            return rawValue > 0.5f;
        case ParameterKind::integer:
            return juce::roundToInt (rawValue);
        case ParameterKind::floating:
            return PatchFormat::roundedForFile (definition, rawValue);
        case ParameterKind::notInTree:
            break;
    }
    return {};
}
} // namespace

juce::var toVar (const Contents& contents)
{
    const auto now = juce::Time::getCurrentTime().toISO8601 (true);
    juce::DynamicObject::Ptr patch (new juce::DynamicObject());
    patch->setProperty ("version", PatchFormat::formatVersion);
    patch->setProperty (
        "name",
        "Match of " +
            juce::File::createFileWithoutCheckingPath ("/" + contents.targetName).getFileNameWithoutExtension());
    patch->setProperty ("created", now);
    patch->setProperty ("modified", now);

    juce::DynamicObject::Ptr parameters (new juce::DynamicObject());
    // Ids with no definition are left out, so the parameters object holds only defined ones.
    for (const auto& id : PatchFormat::allParameterIds())
        if (const auto* definition = ParameterMetadata::findDefinition (id))
            parameters->setProperty (id, valueForFile (*definition, valueIn (contents.sound, *definition)));
    patch->setProperty ("parameters", parameters.get());

    auto ownership = copiedObject (contents.startingPatch["_ownership"]);
    for (const auto& value : contents.found)
        ownership.getDynamicObject()->setProperty (value.definition->id, "ai");
    patch->setProperty ("_ownership", ownership);
    const auto locked = contents.startingPatch["_locked"];
    patch->setProperty ("_locked", locked.isArray() ? locked : juce::var (juce::Array<juce::var>()));

    const auto lists = SavedConversation::forFile ({ ChatMessage::ai (contents.line, {}) });
    patch->setProperty ("prompt_history", lists.promptHistory);
    patch->setProperty ("chat_history", lists.chatHistory);
    if (contents.startingPatch["demo_sequence"].isString())
        patch->setProperty ("demo_sequence", contents.startingPatch["demo_sequence"]);
    return patch.get();
}

juce::String conversationLine (const juce::String& targetName, int note, bool pitched, double before, double after)
{
    return juce::String::fromUTF8 ("Matched to the sound in \xe2\x80\x9c") + targetName +
           juce::String::fromUTF8 ("\xe2\x80\x9d (") + (pitched ? "note " : "unpitched, played at note ") +
           juce::String (note) + ", distance " + juce::String (before, 2) + juce::String::fromUTF8 (" \xe2\x86\x92 ") +
           juce::String (after, 2) + ").";
}
} // namespace MatchedPatch
