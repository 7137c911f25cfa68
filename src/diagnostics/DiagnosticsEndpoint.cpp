/*
 * Decides which diagnostics addresses may be contacted. Each public function parses the text with
 * split into a lower-cased scheme and an authority, then applies its own rule: isAllowed accepts
 * https, or http to 127.0.0.1. versionAddress rebuilds a "/version" address from an allowed
 * endpoint, and isSafeDownloadAddress accepts https alone. Nothing is cached, so every call
 * reparses its argument.
 */
#include "diagnostics/DiagnosticsEndpoint.h"

namespace
{
// An absolute address split at its first "://" and at the end of its authority (host and port).
struct AddressParts
{
    juce::String scheme; // lower case
    juce::String authority;
    bool valid = false;
};

bool hasSpaceOrControlCharacter (const juce::String& text)
{
    // Every character up to and including space, and DEL, counts, so an address with a space, tab
    // or newline anywhere is refused outright.
    for (auto character : text)
        if (character <= 0x20 || character == 0x7f)
            return true;
    return false;
}

bool isPortNumber (const juce::String& text)
{
    // The length check comes before getIntValue, so a long run of digits is refused without being
    // converted; "0" and "65536" fail the range, while "443" passes.
    return text.isNotEmpty() && text.length() <= 5 && text.containsOnly ("0123456789") && text.getIntValue() > 0 &&
           text.getIntValue() <= 65535;
}

AddressParts split (const juce::String& address)
{
    AddressParts parts;
    const auto schemeEnd = address.indexOf ("://");
    // schemeEnd <= 0 rejects both a missing "://" (-1) and an empty scheme such as "://host" (0).
    if (schemeEnd <= 0 || hasSpaceOrControlCharacter (address))
        return parts;

    parts.scheme = address.substring (0, schemeEnd).toLowerCase();
    const auto rest = address.substring (schemeEnd + 3);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    parts.authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    // "user:password@host" would put a credential into every log line that names the address.
    if (parts.authority.containsChar ('@'))
        return parts;

    // The last colon separates the port, so "a.io:8443" gives host "a.io" and port "8443"; "a.io:"
    // fails because an empty port is not a number.
    const auto colon = parts.authority.lastIndexOfChar (':');
    const auto host = colon < 0 ? parts.authority : parts.authority.substring (0, colon);
    if (host.isEmpty() || (colon >= 0 && !isPortNumber (parts.authority.substring (colon + 1))))
        return parts;

    parts.valid = true;
    return parts;
}

juce::String hostOf (const AddressParts& parts)
{
    // Repeats split's host rule; it is only called on parts that split marked valid.
    const auto colon = parts.authority.lastIndexOfChar (':');
    return colon < 0 ? parts.authority : parts.authority.substring (0, colon);
}
} // namespace

namespace DiagnosticsEndpoint
{
bool isAllowed (const juce::String& address)
{
    const auto parts = split (address);
    if (!parts.valid)
        return false;
    if (parts.scheme == "https")
        return true;
    return parts.scheme == "http" && hostOf (parts) == "127.0.0.1";
}

juce::String versionAddress (const juce::String& endpoint)
{
    if (!isAllowed (endpoint))
        return {};
    const auto parts = split (endpoint);
    return parts.scheme + "://" + parts.authority + "/version";
}

bool isSafeDownloadAddress (const juce::String& address)
{
    const auto parts = split (address);
    // Unlike isAllowed, plain http is refused even for 127.0.0.1.
    return parts.valid && parts.scheme == "https";
}
} // namespace DiagnosticsEndpoint
