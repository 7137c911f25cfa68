#include "ai/OllamaReplySchema.h"

#include "ai/AssistantParameters.h"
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
        if (isNumeric (*spec) && juce::String (spec->id) != "keyboard_octave")
            properties->setProperty (spec->id, typed ("number"));

    return juce::var (properties);
}
} // namespace

juce::var buildOllamaReplySchema (const juce::StringArray& demoIds)
{
    auto parameters = typed ("object");
    parameters.getDynamicObject()->setProperty ("properties", parameterProperties());

    auto properties = new juce::DynamicObject();
    properties->setProperty ("explanation", typed ("string"));
    properties->setProperty ("parameters", parameters);
    properties->setProperty ("keyboard_octave", typed ("number"));
    properties->setProperty ("demo_sequence", enumerated (demoIds));

    auto schema = typed ("object");
    schema.getDynamicObject()->setProperty ("properties", juce::var (properties));
    schema.getDynamicObject()->setProperty ("required", juce::Array<juce::var>{ "explanation", "parameters" });
    return schema;
}
