/*
 * Runs a scripted conversation against the local test model server and prints how much of each
 * request repeats the one before it, along with the share of prompt text reused. If the server
 * isn't running, it prints a skip line and returns.
 */
#include "RequestShapeBenchmark.h"

#include "support/ScriptedConversation.h"

#include <cstdio>

void benchmarkRequestShapes()
{
    ModelServer server;
    if (!server.isRunning())
    {
        std::printf ("request shapes: skipped (the test model server did not start; python3 needed)\n");
        return;
    }

    const auto reuse = ScriptedConversation::run (server);
    std::printf (
        "request shapes, %d-message conversation on a one-slot server: %d requests, %.0f %% begin with >= 60 %% "
        "of the request before (target >= 80 %%), %.0f %% of all prompt text reused (target >= 70 %%)\n",
        ScriptedConversation::messages().size(), reuse.requests, 100.0 * reuse.mostlyReusedShare(),
        100.0 * reuse.reusedTextShare());
}
