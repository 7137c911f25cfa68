/*
 * Masks secrets in log text in two passes. redact first replaces each known secret string with the
 * mask. maskShapesAndCarriers then scans the UTF-8 bytes once, checking at each position for a
 * credential carrier, whose following token is masked if it is long enough, and otherwise for a
 * provider key shape. The var overload walks arrays and objects recursively and returns new
 * containers. Until setKnownSecrets is called, only shape and carrier matching applies.
 */
#include "diagnostics/SecretRedactor.h"

#include <string>

// A plain scanner rather than std::regex: libstdc++'s regex recurses per character and can exhaust the stack on
// the long texts a log line may carry (a whole model reply).
namespace
{
// Counted in characters after trimming; a known secret of 7 characters is ignored.
constexpr int shortestPlausibleSecret = 8;
// A token after a carrier shorter than 12 bytes stays readable, e.g. "Bearer abc".
constexpr size_t shortestCarriedSecret = 12;
// Counted after the prefix, so "sk-" needs at least 16 further key characters.
constexpr size_t shortestKeyBody = 16;

bool isWordChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isKeyChar (char c)
{
    return isWordChar (c) || c == '-';
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool endsCarriedSecret (char c)
{
    return isSpace (c) || c == '&' || c == '"' || c == '\'' || c == ',' || c == ';';
}

// Only the text is lower-cased when ignoreCase is set, so markers must be written in lower case;
// running past the end of the text is a mismatch.
bool startsWithAt (const std::string& text, size_t at, const char* marker, bool ignoreCase)
{
    for (size_t i = 0; marker[i] != 0; ++i)
    {
        if (at + i >= text.size())
            return false;
        auto c = text[at + i];
        auto m = marker[i];
        if (ignoreCase && c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
        if (c != m)
            return false;
    }
    return true;
}

// Carriers and key shapes only match at a word start, so "xbearer " or "mysk-..." are not taken as
// the start of a secret.
bool atWordStart (const std::string& text, size_t at)
{
    return at == 0 || !isWordChar (text[at - 1]);
}

// If a credential carrier ("Bearer ", "x-api-key: ", "x-goog-api-key=", "?key=", "&key=") starts at `at`, the
// offset just past it, where the secret begins; otherwise 0.
size_t secretStartAfterCarrier (const std::string& text, size_t at)
{
    // At least one whitespace character must follow "bearer", and all of it is skipped: in "Bearer
    // tok" the secret starts at "tok".
    if (atWordStart (text, at) && startsWithAt (text, at, "bearer", true))
    {
        auto next = at + 6;
        if (next >= text.size() || !isSpace (text[next]))
            return 0;
        while (next < text.size() && isSpace (text[next]))
            ++next;
        return next;
    }

    for (auto* header : { "x-api-key", "x-goog-api-key" })
    {
        if (!atWordStart (text, at) || !startsWithAt (text, at, header, true))
            continue;
        // Only spaces, not tabs, are skipped around the ':' or '=', e.g. "x-api-key : abc" starts
        // the secret at "abc".
        auto next = at + std::char_traits<char>::length (header);
        while (next < text.size() && text[next] == ' ')
            ++next;
        // The header name without a separator is not a carrier, so "x-api-key-id" returns 0.
        if (next >= text.size() || (text[next] != ':' && text[next] != '='))
            return 0;
        ++next;
        while (next < text.size() && text[next] == ' ')
            ++next;
        return next;
    }

    // "key=" matches in any case after '?' or '&'; the secret starts 5 bytes past the '?' or '&'.
    if ((text[at] == '?' || text[at] == '&') && startsWithAt (text, at + 1, "key=", true))
        return at + 5;

    return 0;
}

// If a key of a supported provider starts at `at` (OpenAI, OpenRouter and Anthropic "sk-...", Groq "gsk_...",
// Google "AIza..."), its length; otherwise 0.
size_t keyLengthAt (const std::string& text, size_t at)
{
    if (!atWordStart (text, at))
        return 0;

    for (auto* prefix : { "sk-", "gsk_", "AIza" })
    {
        if (!startsWithAt (text, at, prefix, false))
            continue;
        auto end = at + std::char_traits<char>::length (prefix);
        const auto bodyStart = end;
        while (end < text.size() && isKeyChar (text[end]))
            ++end;
        // For "sk-" followed by 20 key characters this returns 23; a body of under 16 characters
        // returns 0, and the scan moves on by one byte. The '-' counts as a key character, so
        // dashes inside the body are included.
        return end - bodyStart >= shortestKeyBody ? end - at : 0;
    }
    return 0;
}

std::string maskShapesAndCarriers (const std::string& text)
{
    std::string result;
    result.reserve (text.size());

    for (size_t at = 0; at < text.size();)
    {
        if (auto secretStart = secretStartAfterCarrier (text, at))
        {
            auto end = secretStart;
            // A carried secret runs to whitespace, '&', a quote, a comma, a semicolon or the end
            // of the text.
            while (end < text.size() && !endsCarriedSecret (text[end]))
                ++end;
            // The carrier itself is copied unchanged; only the token after it can be replaced.
            result.append (text, at, secretStart - at);
            if (end - secretStart >= shortestCarriedSecret)
                result += SecretRedactor::mask;
            else
                result.append (text, secretStart, end - secretStart);
            // The scan resumes past the token whether it was masked or kept, so a short kept token
            // is not rescanned for key shapes.
            at = end;
            continue;
        }

        if (auto keyLength = keyLengthAt (text, at))
        {
            result += SecretRedactor::mask;
            at += keyLength;
            continue;
        }

        // Bytes are copied one at a time; bytes of multi-byte UTF-8 characters never match the
        // ASCII tests and pass through whole.
        result += text[at++];
    }
    return result;
}
} // namespace

void SecretRedactor::setKnownSecrets (const juce::StringArray& secrets)
{
    // Replaces the previous set rather than adding to it.
    knownSecrets.clearQuick();
    for (auto secret : secrets)
    {
        // Trimmed before the length check, so " abcdefg " (7 characters after trimming) is
        // dropped.
        secret = secret.trim();
        if (secret.length() >= shortestPlausibleSecret)
            knownSecrets.addIfNotAlreadyThere (secret);
    }
}

juce::String SecretRedactor::redact (const juce::String& text) const
{
    if (text.isEmpty())
        return text;

    auto result = text;
    for (auto& secret : knownSecrets)
        result = result.replace (secret, mask);

    const auto masked = maskShapesAndCarriers (result.toStdString());
    // The scan works on a UTF-8 std::string, and the result is decoded back as UTF-8 with its
    // explicit byte length.
    return juce::String::fromUTF8 (masked.c_str(), (int) masked.size());
}

juce::var SecretRedactor::redact (const juce::var& value) const
{
    if (value.isString())
        return redact (value.toString());

    if (auto* array = value.getArray())
    {
        juce::Array<juce::var> copy;
        for (auto& element : *array)
            copy.add (redact (element));
        // Each element is redacted recursively into a new array; the input array is left
        // untouched.
        return copy;
    }

    if (auto* object = value.getDynamicObject())
    {
        juce::DynamicObject::Ptr copy (new juce::DynamicObject());
        for (auto& property : object->getProperties())
            copy->setProperty (property.name, redact (property.value));
        // Property order is kept, and nested values are redacted at any depth.
        return copy.get();
    }

    return value;
}
