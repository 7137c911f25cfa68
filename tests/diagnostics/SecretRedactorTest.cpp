#include "diagnostics/SecretRedactor.h"

#include <gtest/gtest.h>

TEST (SecretRedactor, MasksKeysAndLeavesOrdinaryTextAlone)
{
    SecretRedactor redactor;
    redactor.setKnownSecrets ({ "custom-key-123456", "short" });

    const struct
    {
        const char* input;
        const char* expected;
    } cases[] = {
        { "bad key custom-key-123456!", "bad key [redacted]!" },
        { "too short to be a key: short", "too short to be a key: short" },
        { "Authorization: Bearer abcdefghijklmnop", "Authorization: Bearer [redacted]" },
        { "the Bearer of bad news", "the Bearer of bad news" },
        { "x-api-key: abcdefghijklmnopq\r\nnext", "x-api-key: [redacted]\r\nnext" },
        { "GET /v1/models?key=abcdefghijklmnop&alt=sse", "GET /v1/models?key=[redacted]&alt=sse" },
        { "key gsk_abcdefghijklmnopqrstuvwx used", "key [redacted] used" },
        { "sk-ant-api03-abcdefghijklmnop", "[redacted]" },
        { "AIzaSyAbcdefghijklmnopqrstu", "[redacted]" },
        { "a task-based sk-tiny risk-free AIza", "a task-based sk-tiny risk-free AIza" },
        { "warm pad with slow attack", "warm pad with slow attack" },
    };

    for (auto& testCase : cases)
        EXPECT_EQ (redactor.redact (juce::String (testCase.input)), juce::String (testCase.expected));

    // A whole model reply is long; scanning it must neither crash nor mangle it.
    const auto longText = juce::String::repeatedString ("filter cutoff 1200 ", 20000);
    EXPECT_EQ (redactor.redact (longText), longText);
}
