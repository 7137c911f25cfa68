/*
 * Splits text into runs by which font can draw them. scriptOf classifies each character by Unicode
 * range, familyFor picks the first installed candidate family for that class, and
 * appendWithFallback appends each stretch of characters sharing a family as one run of the
 * attributed string. The installed families are queried once and cached in a function-local
 * static, so later calls cost only a lookup.
 */
#include "ui/FontFallback.h"

namespace FontFallback
{
namespace
{
// Colour-bitmap emoji fonts have no outlines for this framework's renderer to draw, so only outline fonts count.
const juce::StringArray& candidatesFor (Script script)
{
    static const juce::StringArray cjk{ "Noto Sans CJK SC",   "Noto Sans CJK JP",    "Noto Sans CJK KR",
                                        "Noto Sans CJK TC",   "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                        "Droid Sans Fallback" };
    static const juce::StringArray symbol{ "Noto Emoji", "Symbola", "Noto Sans Symbols 2", "Noto Sans Symbols2" };
    // For `common` the list is empty, so familyFor returns an empty name and the given font is
    // kept.
    static const juce::StringArray none;
    switch (script)
    {
        case Script::cjk:
            return cjk;
        case Script::symbol:
            return symbol;
        case Script::common:
            break;
    }
    return none;
}

// Asked once: the list of installed families does not change while the app runs.
const juce::StringArray& installedFamilies()
{
    // Initialised on first use; C++ makes that initialisation happen once even across threads.
    static const juce::StringArray families = juce::Font::findAllTypefaceNames();
    return families;
}
} // namespace

Script scriptOf (juce::juce_wchar c)
{
    const auto in = [c] (juce::juce_wchar first, juce::juce_wchar last) { return c >= first && c <= last; };
    if (in (0x1100, 0x11FF) || in (0x2E80, 0x2FDF) || in (0x3000, 0x30FF) || in (0x3130, 0x318F) ||
        in (0x31F0, 0x9FFF) || in (0xAC00, 0xD7AF) || in (0xF900, 0xFAFF) || in (0xFF00, 0xFFEF) ||
        in (0x20000, 0x3134F))
        return Script::cjk;
    if (in (0x2600, 0x27BF) || in (0x2B00, 0x2BFF) || in (0x1F000, 0x1FAFF))
        return Script::symbol;
    return Script::common;
}

juce::String familyFor (Script script, const juce::StringArray& installed)
{
    // The candidate order is the order of preference: the first installed family wins.
    for (auto& family : candidatesFor (script))
        if (installed.contains (family))
            return family;
    return {};
}

void appendWithFallback (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                         juce::Colour colour)
{
    juce::String run;
    juce::String runFamily;
    auto flush = [&]
    {
        if (run.isEmpty())
            return;
        auto runFont = font;
        // A copy of `font`, so height and style carry over and only the family changes.
        if (runFamily.isNotEmpty())
            runFont.setTypefaceName (runFamily);
        target.append (run, runFont, colour);
        run.clear();
    };

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto character = p.getAndAdvance();
        const auto script = scriptOf (character);
        // Spaces and joiners stay with the run they are in, so a phrase of CJK words is one run.
        const auto family = script == Script::common ? (juce::CharacterFunctions::isWhitespace (character) ||
                                                                character == 0x200D || character == 0xFE0F
                                                            ? runFamily
                                                            : juce::String())
                                                     : familyFor (script, installedFamilies());
        // For "A 日本" with a CJK family installed, "A " forms one run in the given font and "日本" a
        // second in the CJK family. With no CJK family installed, familyFor returns an empty name,
        // which matches the common run, so all the text stays in one run.
        if (family != runFamily)
        {
            flush();
            runFamily = family;
        }
        run << juce::String::charToString (character);
    }
    // The last run is still held in `run` after the loop.
    flush();
}
} // namespace FontFallback
