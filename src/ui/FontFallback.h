#pragma once

#include <juce_graphics/juce_graphics.h>

// Emoji and CJK text in fonts that have their glyphs. This framework version draws every character of a run in the
// run's one font, so a character the interface font lacks shows as a box; such characters get runs of their own in
// a system font that has them (Debian's Noto CJK and emoji-outline packages, Symbola, WenQuanYi). With none of those
// installed the text keeps the interface font, as before.
namespace FontFallback
{
enum class Script
{
    common, // what the interface font covers
    cjk,    // Han, kana, hangul and CJK punctuation
    symbol  // emoji and pictographs
};

Script scriptOf (juce::juce_wchar character);

// The first of the fallback families for `script` that `installed` holds; empty when none is (or for `common`).
juce::String familyFor (Script script, const juce::StringArray& installed);

// Appends `text` to `target` in `font`, moving characters the font lacks into runs of an installed fallback family
// of the same height.
void appendWithFallback (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                         juce::Colour colour);
} // namespace FontFallback
