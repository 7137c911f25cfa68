// How soon the user hears that a model service is not there, or that a request is over: the waits the tests only
// bound generously, measured here on this machine. Wall-clock times, so a busy machine shows higher numbers.

#include "ResponsivenessBenchmark.h"

#include "ai/ApiKeyValidator.h"
#include "ai/CurlTransport.h"
#include "ai/KeyCheck.h"
#include "ai/OllamaProvider.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
int unusedLoopbackPort()
{
    juce::StreamingSocket socket;
    if (!socket.createListener (0, "127.0.0.1"))
        return 0;
    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}

double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// A curl that answers half a reply and then hangs: the transport must stop it at its limit plus its margin.
double hangingCurlStoppedAfterMs()
{
    const auto folder = juce::File::createTempFile ("tembra-bench-curl");
    folder.createDirectory();
    const auto fake = folder.getChildFile ("curl");
    fake.replaceWithText ("#!/bin/sh\nprintf '{\"partial\": '\nexec sleep 600\n", false, false, "\n");
    fake.setExecutePermission (true);

    const juce::String previousPath (std::getenv ("PATH"));
    ::setenv ("PATH", (folder.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    runCurl ({ "http://127.0.0.1:9/", {}, "{}", 500, "tembra_bench_request" });
    const auto elapsed = millisecondsSince (start);
    ::setenv ("PATH", previousPath.toRawUTF8(), 1);
    folder.deleteRecursively();
    return elapsed;
}

double missingLocalServerReportedAfterMs()
{
    OllamaProvider provider ("gemma3:4b", "http://127.0.0.1:" + juce::String (unusedLoopbackPort()));
    bool answered = false;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    provider.sendRequest ("You are a synth teacher.", { { "user", "warm pad" } },
                          [&answered] (AIResponse) { answered = true; });
    while (!answered && millisecondsSince (start) < 60000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return millisecondsSince (start);
}

double unreachableKeyCheckAfterMs()
{
    const auto url = "http://127.0.0.1:" + juce::String (unusedLoopbackPort());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    KeyCheck::run (ApiKeyValidator::getKeyTestEndpoint ("groq", url, "gsk_bench"), 60000);
    return millisecondsSince (start);
}
} // namespace

void benchmarkResponsiveness()
{
    std::printf ("\nResponsiveness: wall-clock time until the user is told\n");
    std::printf ("  %-58s %7.0f ms   (target <= 5000 ms)\n", "curl hanging past a 0.5 s limit, stopped after",
                 hangingCurlStoppedAfterMs());
    std::printf ("  %-58s %7.0f ms   (target <= 4000 ms)\n", "no local server, \"not running\" reported after",
                 missingLocalServerReportedAfterMs());
    std::printf ("  %-58s %7.0f ms   (target <= 5000 ms)\n", "key check with nothing listening, unreachable after",
                 unreachableKeyCheckAfterMs());
}
