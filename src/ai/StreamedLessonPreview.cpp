#include "ai/StreamedLessonPreview.h"

namespace
{
const juce::String explanationKey ("\"explanation\"");

int skipWhitespace (const juce::String& text, int at)
{
    while (at < text.length() && juce::CharacterFunctions::isWhitespace (text[at]))
        ++at;
    return at;
}

// Where the explanation's string value starts (just after its opening quote), or -1 when it has not begun.
int lessonStart (const juce::String& reply)
{
    for (auto key = reply.indexOf (explanationKey); key >= 0; key = reply.indexOf (key + 1, explanationKey))
    {
        auto at = skipWhitespace (reply, key + explanationKey.length());
        if (at >= reply.length() || reply[at] != ':')
            continue;
        at = skipWhitespace (reply, at + 1);
        if (at < reply.length() && reply[at] == '"')
            return at + 1;
    }
    return -1;
}

// The four hex digits at `at` as a code unit, or -1 when they are not all there yet.
int hexUnit (const juce::String& text, int at)
{
    if (at + 4 > text.length())
        return -1;
    int value = 0;
    for (int index = at; index < at + 4; ++index)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (text[index]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}
} // namespace

namespace StreamedLessonPreview
{
juce::String lessonSoFar (const juce::String& partialReply)
{
    auto at = lessonStart (partialReply);
    if (at < 0)
        return {};

    juce::String lesson;
    while (at < partialReply.length())
    {
        const auto character = partialReply[at];
        if (character == '"')
            return lesson; // the whole lesson has arrived
        if (character != '\\')
        {
            lesson << juce::String::charToString (character);
            ++at;
            continue;
        }
        if (at + 1 >= partialReply.length())
            break;
        const auto escaped = partialReply[at + 1];
        at += 2;
        switch (escaped)
        {
            case 'n':
                lesson << "\n";
                break;
            case 't':
                lesson << " ";
                break;
            case 'r':
            case 'b':
            case 'f':
                break;
            case 'u':
            {
                const auto unit = hexUnit (partialReply, at);
                if (unit < 0)
                    at = partialReply.length();
                else
                {
                    at += 4;
                    // A surrogate half is left out: the word it belongs to is shown whole once the reply is done.
                    if (unit < 0xd800 || unit > 0xdfff)
                        lesson << juce::String::charToString ((juce::juce_wchar) unit);
                }
                break;
            }
            default:
                lesson << juce::String::charToString (escaped);
                break;
        }
    }

    // Still being written: only whole words, so the bubble never shows half of one.
    const auto lastBreak = juce::jmax (lesson.lastIndexOfChar (' '), lesson.lastIndexOfChar ('\n'));
    return lastBreak > 0 ? lesson.substring (0, lastBreak).trimEnd() : juce::String();
}

juce::String waitingText (const ReplyProgress& progress, ReplyKind kind)
{
    if (kind == ReplyKind::patch)
        if (const auto lesson = lessonSoFar (progress.textSoFar); lesson.isNotEmpty())
            return lesson + " ...";
    return "... writing (" + juce::String (progress.pieces) + (progress.pieces == 1 ? " token)" : " tokens)");
}
} // namespace StreamedLessonPreview
