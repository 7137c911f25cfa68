#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

// What the command-line tools share when they read an argument and name it in a message.
namespace CommandLineText
{
inline juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

// The whole argument as one finite number, or nothing: "12abc", "", "nan" and "inf" are mistakes, not numbers.
inline std::optional<double> finiteNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return std::nullopt;
    char* end = nullptr;
    const double number = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || !std::isfinite (number))
        return std::nullopt;
    return number;
}
} // namespace CommandLineText
