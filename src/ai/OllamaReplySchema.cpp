/*
 * Builds the JSON schemas that OllamaProvider sends as "format". Small helpers make typed and enum
 * nodes. parameterProperties walks the parameter catalogue in three passes, so properties come out
 * grouped by kind. patchReply and soundClass wrap their properties with objectSchema, which lists
 * the required members.
 */
#include "ai/OllamaReplySchema.h"

#include "ai/AssistantParameters.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"

namespace
{
juce::var typed (const juce::String& type)
{
    auto object = new juce::DynamicObject();
    object->setProperty ("type", type);
    return juce::var (object);
}

// Each name becomes one allowed string; an empty list gives an empty "enum" array.
juce::var enumerated (const juce::StringArray& names)
{
    auto property = typed ("string");
    juce::Array<juce::var> values;
    for (auto& name : names)
        values.add (name);
    property.getDynamicObject()->setProperty ("enum", values);
    return property;
}

// llama.cpp enforces minimum and maximum on integers only; on numbers it ignores them, so those stay plain and are
// clamped on arrival like every value.
juce::var numeric (const ParameterDefinition& definition)
{
    // Every kind other than integer gets a bare "number". Integers carry the definition's start
    // and end, cast to int, as their range.
    if (definition.kind != ParameterKind::integer)
        return typed ("number");
    auto property = typed ("integer");
    property.getDynamicObject()->setProperty ("minimum", (int) definition.start);
    property.getDynamicObject()->setProperty ("maximum", (int) definition.end);
    return property;
}

bool isNumeric (const ParameterDefinition& definition)
{
    return definition.kind == ParameterKind::floating || definition.kind == ParameterKind::integer;
}

juce::var parameterProperties()
{
    auto properties = new juce::DynamicObject();
    const auto& definitions = ParameterMetadata::allDefinitions();

    // Three passes keep the order choices, toggles, numbers whatever the catalogue's order. Kinds
    // other than choice, toggle, floating and integer are left out.
    for (auto* definition : definitions)
        if (definition->kind == ParameterKind::choice)
            properties->setProperty (definition->id, enumerated (AssistantParameters::choiceNames (definition->id)));

    for (auto* definition : definitions)
        if (definition->kind == ParameterKind::toggle)
            properties->setProperty (definition->id, typed ("boolean"));

    // The keyboard octave is a member of the reply of its own, not one of the sound's parameters.
    for (auto* definition : definitions)
        if (isNumeric (*definition) && juce::String (definition->id) != AssistantParameters::keyboardOctaveId)
            properties->setProperty (definition->id, numeric (*definition));

    return juce::var (properties);
}

juce::var objectSchema (juce::DynamicObject* properties, const juce::Array<juce::var>& required)
{
    // The returned var takes ownership of properties, so each caller passes a freshly allocated
    // object.
    auto schema = typed ("object");
    schema.getDynamicObject()->setProperty ("properties", juce::var (properties));
    schema.getDynamicObject()->setProperty ("required", required);
    return schema;
}
} // namespace

juce::var ReplySchemas::patchReply (const juce::StringArray& demoIds)
{
    // Only explanation and parameters are required. The parameters object lists no required
    // members, so the model may set any subset of them.
    auto parameters = typed ("object");
    parameters.getDynamicObject()->setProperty ("properties", parameterProperties());

    auto explanation = typed ("string");
    explanation.getDynamicObject()->setProperty ("maxLength", maxExplanationLength);

    auto properties = new juce::DynamicObject();
    properties->setProperty ("explanation", explanation);
    properties->setProperty ("parameters", parameters);
    // The octave reuses its catalogue entry, so it gets an integer range only if that definition
    // is an integer.
    properties->setProperty ("keyboard_octave",
                             numeric (*ParameterMetadata::findDefinition (AssistantParameters::keyboardOctaveId)));
    properties->setProperty ("demo_sequence", enumerated (demoIds));
    properties->setProperty ("flag_bug", typed ("boolean"));
    return objectSchema (properties, { "explanation", "parameters" });
}

juce::var ReplySchemas::soundClass()
{
    auto properties = new juce::DynamicObject();
    // The class must be one of the library's sound classes, while the variant is free text capped
    // at maxVariantLength.
    properties->setProperty ("class", enumerated (DemoSequenceLibrary::getSoundClasses()));
    auto variant = typed ("string");
    variant.getDynamicObject()->setProperty ("maxLength", maxVariantLength);
    properties->setProperty ("variant", variant);
    return objectSchema (properties, { "class", "variant" });
}
