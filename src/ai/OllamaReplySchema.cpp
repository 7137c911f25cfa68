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
juce::var numeric (const ParameterSpec& spec)
{
    if (spec.kind != ParameterKind::integer)
        return typed ("number");
    auto property = typed ("integer");
    property.getDynamicObject()->setProperty ("minimum", (int) spec.start);
    property.getDynamicObject()->setProperty ("maximum", (int) spec.end);
    return property;
}

bool isNumeric (const ParameterSpec& spec)
{
    return spec.kind == ParameterKind::floating || spec.kind == ParameterKind::integer;
}

juce::var parameterProperties()
{
    auto properties = new juce::DynamicObject();
    const auto& specs = ParameterMetadata::allSpecs();

    for (auto* spec : specs)
        if (spec->kind == ParameterKind::choice)
            properties->setProperty (spec->id, enumerated (AssistantParameters::choiceNames (spec->id)));

    for (auto* spec : specs)
        if (spec->kind == ParameterKind::toggle)
            properties->setProperty (spec->id, typed ("boolean"));

    // The keyboard octave is a member of the reply of its own, not one of the sound's parameters.
    for (auto* spec : specs)
        if (isNumeric (*spec) && juce::String (spec->id) != AssistantParameters::keyboardOctaveId)
            properties->setProperty (spec->id, numeric (*spec));

    return juce::var (properties);
}

juce::var objectSchema (juce::DynamicObject* properties, const juce::Array<juce::var>& required)
{
    auto schema = typed ("object");
    schema.getDynamicObject()->setProperty ("properties", juce::var (properties));
    schema.getDynamicObject()->setProperty ("required", required);
    return schema;
}
} // namespace

juce::var ReplySchemas::patchReply (const juce::StringArray& demoIds)
{
    auto parameters = typed ("object");
    parameters.getDynamicObject()->setProperty ("properties", parameterProperties());

    auto explanation = typed ("string");
    explanation.getDynamicObject()->setProperty ("maxLength", maxExplanationLength);

    auto properties = new juce::DynamicObject();
    properties->setProperty ("explanation", explanation);
    properties->setProperty ("parameters", parameters);
    properties->setProperty ("keyboard_octave",
                             numeric (*ParameterMetadata::findSpec (AssistantParameters::keyboardOctaveId)));
    properties->setProperty ("demo_sequence", enumerated (demoIds));
    return objectSchema (properties, { "explanation", "parameters" });
}

juce::var ReplySchemas::soundClass()
{
    auto properties = new juce::DynamicObject();
    properties->setProperty ("class", enumerated (DemoSequenceLibrary::getSoundClasses()));
    properties->setProperty ("variant", typed ("string"));
    return objectSchema (properties, { "class", "variant" });
}
