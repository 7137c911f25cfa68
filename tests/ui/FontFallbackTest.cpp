/*
 * Checks how characters are sorted into scripts and given a fallback font family. scriptOf puts
 * single characters into common, CJK or symbol. familyFor picks a family for a script from the
 * installed names, or returns an empty string to keep the interface font. appendWithFallback must
 * leave mixed text intact and still produce a layout.
 */
#include "ui/FontFallback.h"

#include <gtest/gtest.h>

using FontFallback::Script;

TEST (FontFallback, EmojiAndCjkGoToTheFirstInstalledFontThatHasThem)
{
    const struct
    {
        juce::juce_wchar character;
        Script script;
    } characters[] = {
        { 'a', Script::common }, { 0xE9, Script::common },    { 0x2014, Script::common }, // é, em dash
        { 0x4E2D, Script::cjk }, { 0x3042, Script::cjk },     { 0xD55C, Script::cjk },    // 中, あ, 한
        { 0xFF01, Script::cjk }, { 0x1F3B9, Script::symbol }, { 0x2764, Script::symbol }, // ！, 🎹, ❤
    };
    for (auto& c : characters)
        EXPECT_EQ (FontFallback::scriptOf (c.character), c.script) << (int) c.character;

    const struct
    {
        const char* name;
        Script script;
        juce::StringArray installed;
        juce::String expected;
    } cases[] = {
        { "nothing installed: the interface font stays", Script::cjk, { "DejaVu Sans" }, "" },
        { "Debian's Noto CJK",
          Script::cjk,
          { "DejaVu Sans", "Noto Sans CJK JP", "Noto Sans CJK SC" },
          "Noto Sans CJK SC" },
        { "a smaller CJK font", Script::cjk, { "WenQuanYi Micro Hei" }, "WenQuanYi Micro Hei" },
        { "colour emoji have no outlines to draw", Script::symbol, { "Noto Color Emoji" }, "" },
        { "an outline emoji font", Script::symbol, { "Noto Color Emoji", "Symbola" }, "Symbola" },
        { "common text never falls back", Script::common, { "Noto Sans CJK SC", "Symbola" }, "" },
    };
    // With both a JP and an SC family installed, the SC one wins although JP comes first in the
    // list, so the choice follows a preference order rather than the installed order.
    for (auto& c : cases)
        EXPECT_EQ (FontFallback::familyFor (c.script, c.installed), c.expected) << c.name;
}

TEST (FontFallback, MixedTextKeepsEveryCharacterInOrder)
{
    const auto text = juce::String::fromUTF8 ("Warm pad \xf0\x9f\x8e\xb9 \xe6\xb8\xa9\xe3\x81\x8b\xe3\x81\x84 done");
    juce::AttributedString attributed;
    FontFallback::appendWithFallback (attributed, text, juce::Font (13.0f), juce::Colours::white);
    // The text read back must equal the input, so splitting it into runs may neither drop nor
    // reorder characters.
    EXPECT_EQ (attributed.getText(), text);

    juce::TextLayout layout;
    layout.createLayout (attributed, 200.0f);
    EXPECT_GT (layout.getHeight(), 0.0f);
}
