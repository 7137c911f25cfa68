// How soon the user hears that a model service is not there, or that a request is over: the waits the tests only
// bound generously, measured here on this machine. Wall-clock times, so a busy machine shows higher numbers.

#include "ResponsivenessBenchmark.h"

#include "ai/AIResponseHandler.h"
#include "ai/ApiKeyValidator.h"
#include "ai/CurlTransport.h"
#include "ai/KeyCheck.h"
#include "ai/OllamaProvider.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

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

// Puts a curl first on the PATH that answers half a reply and then hangs, for as long as it lives.
class HangingCurl
{
public:
    HangingCurl() : previousPath (std::getenv ("PATH"))
    {
        folder.createDirectory();
        const auto fake = folder.getChildFile ("curl");
        fake.replaceWithText ("#!/bin/sh\nprintf '{\"partial\": '\nexec sleep 600\n", false, false, "\n");
        fake.setExecutePermission (true);
        ::setenv ("PATH", (folder.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
    }
    ~HangingCurl()
    {
        ::setenv ("PATH", previousPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

private:
    juce::File folder = juce::File::createTempFile ("tembra-bench-curl");
    juce::String previousPath;
};

// The transport must stop a hanging curl at its limit plus its margin.
double hangingCurlStoppedAfterMs()
{
    const HangingCurl curl;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    runCurl ({ "http://127.0.0.1:9/", {}, "{}", 500, "tembra_bench_request" });
    return millisecondsSince (start);
}

// The user pressed Stop: from then until the transport has ended curl and returned.
double stoppedCurlEndedAfterMs()
{
    const HangingCurl curl;
    CurlRequest request{ "http://127.0.0.1:9/", {}, "{}", 600000, "tembra_bench_request" };
    auto cancelled = std::make_shared<std::atomic<bool>> (false);
    request.cancelled = cancelled;
    std::atomic<double> stoppedAt{ 0.0 };
    std::thread user (
        [&]
        {
            juce::Thread::sleep (300); // curl has started by then
            stoppedAt = juce::Time::getMillisecondCounterHiRes();
            cancelled->store (true);
        });
    runCurl (request);
    const auto ended = juce::Time::getMillisecondCounterHiRes();
    user.join();
    return ended - stoppedAt.load();
}

// A reply just under the size a model's reply may have, read into a response.
double largestReplyParsedAfterMs()
{
    const auto reply = "{\"explanation\": \"" + juce::String::repeatedString ("a warm pad ", 40 * 1000) + "\"}";
    const auto start = juce::Time::getMillisecondCounterHiRes();
    AIResponseHandler::parseResponse (reply);
    return millisecondsSince (start);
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
    std::printf ("  %-58s %7.0f ms   (target <= 500 ms)\n", "Stop pressed, curl ended after",
                 stoppedCurlEndedAfterMs());
    std::printf ("  %-58s %7.0f ms   (target <= 500 ms)\n", "a 440 kB reply (cap 512 kB) read after",
                 largestReplyParsedAfterMs());
}
