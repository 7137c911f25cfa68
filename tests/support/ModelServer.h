#pragma once

#include "support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Runs tests/support/model_server.py, a scriptable stand-in for Ollama, OpenAI-compatible, Anthropic and Gemini
// services on 127.0.0.1, for the lifetime of the object. Tests script its replies and read back every request it
// received, so they can check exactly what Tembra sent. Like a one-slot engine it counts how much of each chat
// request's prompt the request before had already sent, and reports that as a real server would.
class ModelServer
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        juce::String contentType = "application/json";
        int delayMs = 0; // wait this long before answering
        // Like a real engine that constrains its output with a grammar: sent instead of `body` to a request that
        // forces a JSON format. Unused when empty.
        juce::String bodyWhenFormatForced;
        int truncateAfter = -1;         // >= 0: announce the whole body, send only this many bytes, then close
        bool closeWithoutReply = false; // close the connection without sending a byte
        juce::MemoryBlock rawBody;      // when not empty: sent instead of `body`, byte for byte
        bool holdUntilReleased = false; // answer only once release() names this method and path ...
        int answeredBeforeHold = 0;     // ... except this many requests, answered at once before the holding starts
        // A request that asks to stream gets `body` as its service's stream of word pieces (see model_server.py):
        int streamDelayMs = 0;          // wait this long between pieces
        int holdStreamAfterPieces = -1; // >= 0: send this many pieces, then wait for release()
        int endStreamAfter = -1;        // >= 0: end the stream cleanly after this many bytes, even inside an event
    };

    struct Request
    {
        juce::String method;
        juce::String path; // with its query
        juce::String body;
        std::vector<std::pair<juce::String, juce::String>> headers; // in the order received
        juce::MemoryBlock rawBody;                                  // the body's exact bytes
        // Chat requests only (else -1): the prompt's length as the server's chat template flattens it, and how much
        // of its beginning the server's one cached prompt (the chat request before) already held.
        int promptChars = -1;
        int reusedChars = -1;

        // The value of the first header with this name (any letter case); empty when absent.
        juce::String header (const juce::String& name) const;
        bool hasHeader (const juce::String& name) const;
        juce::var json() const { return juce::JSON::parse (body); }
    };

    // How POST /api/pull streams Ollama's download progress (model_server.py says what each ending sends).
    struct Pull
    {
        enum class Outcome
        {
            success, // then GET /api/tags lists the model too
            error,
            diskFull,
            drop, // the connection closes halfway
            stall // halfway, nothing more comes until the client hangs up
        };
        Outcome outcome = Outcome::success;
        juce::int64 totalBytes = 3338801804;
        int steps = 5;
        int stepDelayMs = 0;
        juce::String error; // Outcome::error's text; the server's own when empty
    };

    // Port 0 picks a free port.
    explicit ModelServer (int port = 0);
    ~ModelServer();

    ModelServer (const ModelServer&) = delete;
    ModelServer& operator= (const ModelServer&) = delete;

    bool isRunning() const noexcept { return port > 0; }
    int getPort() const noexcept { return port; }
    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String (port); }

    // Every later `method` request to `path` (without query) gets this reply, until it is replaced or reset.
    void setReply (const juce::String& method, const juce::String& path, const Reply& reply);
    void setJsonReply (const juce::String& method, const juce::String& path, const juce::String& body, int delayMs = 0);
    void setPullReply (const Pull& pull);
    // Lets the requests held by a `holdUntilReleased` reply for this method and path be answered, now and later.
    void release (const juce::String& method, const juce::String& path);

    // Requests received so far, oldest first, control requests excluded.
    std::vector<Request> getRequests() const;
    void reset();

    // A loopback port with nothing listening on it (for "server unreachable" cases).
    static int findUnusedPort();

private:
    juce::String control (const juce::String& path, const juce::String& postBody = {}) const;

    juce::ChildProcess process;
    juce::File folder;
    juce::File readyFile;
    int port = 0;
};
