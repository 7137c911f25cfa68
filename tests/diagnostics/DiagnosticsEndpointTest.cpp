#include "diagnostics/DiagnosticsEndpoint.h"

#include <gtest/gtest.h>

TEST (DiagnosticsEndpoint, OnlyEncryptedAddressesOrThisMachineMayReceiveDiagnostics)
{
    struct Case
    {
        const char* address;
        bool allowed;
        const char* versionAddress;
    };
    const Case cases[] = {
        { "https://diagnostics.example.com/", true, "https://diagnostics.example.com/version" },
        { "HTTPS://diagnostics.example.com", true, "https://diagnostics.example.com/version" },
        { "https://diagnostics.example.com:8443/upload/here?x=1", true,
          "https://diagnostics.example.com:8443/version" },
        { "http://127.0.0.1:8123/", true, "http://127.0.0.1:8123/version" },
        { "http://127.0.0.1/", true, "http://127.0.0.1/version" },
        // Plain HTTP anywhere else would carry prompts and the token in the clear.
        { "http://diagnostics.example.com/", false, "" },
        { "http://localhost:8123/", false, "" },
        { "http://127.0.0.1.example.com/", false, "" },
        { "ftp://diagnostics.example.com/", false, "" },
        { "file:///etc/passwd", false, "" },
        // A credential in the address would be written into every log line that names it.
        { "https://user:secret@diagnostics.example.com/", false, "" },
        { "https://diagnostics.example.com:99999/", false, "" },
        { "https://diagnostics.example.com:port/", false, "" },
        { "https://", false, "" },
        { "https://diag nostics.example.com/", false, "" },
        { "https://diagnostics.example.com/\r\nX-Injected: 1", false, "" },
        { "diagnostics.example.com", false, "" },
        { "", false, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (DiagnosticsEndpoint::isAllowed (c.address), c.allowed) << c.address;
        EXPECT_EQ (DiagnosticsEndpoint::versionAddress (c.address), juce::String (c.versionAddress)) << c.address;
    }
}

TEST (DiagnosticsEndpoint, TheUpdateNoticeOpensOnlyHttpsPages)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://tembra.example.com/download", true },
        { "https://tembra.example.com", true },
        { "http://tembra.example.com/download", false },
        { "http://127.0.0.1:8000/download", false }, // fine for diagnostics in tests, never for the browser
        { "javascript:alert(1)", false },
        { "file:///home/user/tembra.deb", false },
        { "tembra.example.com/download", false },
        { "https:///download", false },
        { "https://tembra.example.com/down load", false },
    };
    for (const auto& [address, safe] : cases)
        EXPECT_EQ (DiagnosticsEndpoint::isSafeDownloadAddress (address), safe) << address;
}
