/*
 * Starts the Python model server as a child process and learns its port from a file the script
 * writes into a fresh temporary folder. After that, every setup and query goes to the script as an
 * HTTP request to a /__control path on that port. Replies and pull plans are encoded as JSON
 * objects, and recorded requests are decoded from the JSON list that comes back. A port of 0 marks
 * a server that never came up, and every other call depends on a nonzero port.
 */
#include "support/ModelServer.h"

#include <juce_events/juce_events.h>

// Scans in the order received and returns the first case-insensitive match, so a repeated header
// yields its earliest value.
juce::String ModelServer::Request::header (const juce::String& name) const
{
    for (auto& [key, value] : headers)
        if (key.equalsIgnoreCase (name))
            return value;
    return {};
}

bool ModelServer::Request::hasHeader (const juce::String& name) const
{
    for (auto& entry : headers)
        if (entry.first.equalsIgnoreCase (name))
            return true;
    return false;
}

// Port stays 0, so isRunning() is false, if python3 cannot be started, if the script exits, or if
// 60 seconds pass without the ready file appearing.
ModelServer::ModelServer (int requestedPort) :
    folder (createUniqueTempFolder ("tembra-model-server")), readyFile (folder.getChildFile ("port"))
{
    const auto script = juce::File (TEMBRA_SOURCE_DIR).getChildFile ("tests/support/model_server.py");
    // The second argument 0 asks ChildProcess for none of the child's output streams.
    if (!process.start (juce::StringArray{ "python3", script.getFullPathName(), "--port", juce::String (requestedPort),
                                           "--ready-file", readyFile.getFullPathName() },
                        0))
        return;

    // Generous: on a busy machine Python alone can take many seconds to start.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (juce::Time::getMillisecondCounter() < deadline && process.isRunning())
    {
        if (readyFile.existsAsFile())
        {
            // The file is read once; getIntValue gives 0 for text holding no number, which leaves
            // the server counted as not running.
            port = readyFile.loadFileAsString().getIntValue();
            break;
        }
        juce::Thread::sleep (10);
    }
}

// Waits up to 2 seconds for the process to end before deleting the folder that holds its ready
// file.
ModelServer::~ModelServer()
{
    if (process.isRunning())
        process.kill();
    process.waitForProcessToFinish (2000);
    folder.deleteRecursively();
}

// With a body, this posts it as JSON; without one, the URL carries no parameters and is fetched
// plainly. A failed or timed-out connection returns an empty string, which getRequests parses into
// an empty list.
juce::String ModelServer::control (const juce::String& path, const juce::String& postBody) const
{
    auto url = juce::URL (getBaseUrl() + path);
    auto handling = juce::URL::ParameterHandling::inAddress;
    if (postBody.isNotEmpty())
    {
        url = url.withPOSTData (postBody);
        handling = juce::URL::ParameterHandling::inPostData;
    }
    auto stream = url.createInputStream (
        juce::URL::InputStreamOptions (handling).withConnectionTimeoutMs (5000).withExtraHeaders (
            "Content-Type: application/json"));
    return stream != nullptr ? stream->readEntireStreamAsString() : juce::String();
}

// Optional fields are written only when they differ from their unused values (-1, 0, false or
// empty). rawBody travels as Base64 because JSON text cannot carry arbitrary bytes.
void ModelServer::setReply (const juce::String& method, const juce::String& path, const Reply& reply)
{
    auto script = new juce::DynamicObject();
    script->setProperty ("method", method);
    script->setProperty ("path", path);
    script->setProperty ("status", reply.status);
    script->setProperty ("body", reply.body);
    script->setProperty ("contentType", reply.contentType);
    script->setProperty ("delayMs", reply.delayMs);
    if (reply.bodyWhenFormatForced.isNotEmpty())
        script->setProperty ("bodyWhenFormatForced", reply.bodyWhenFormatForced);
    if (reply.truncateAfter >= 0)
        script->setProperty ("truncateAfter", reply.truncateAfter);
    if (reply.closeWithoutReply)
        script->setProperty ("closeWithoutReply", true);
    if (!reply.rawBody.isEmpty())
        script->setProperty ("bodyBase64", juce::Base64::toBase64 (reply.rawBody.getData(), reply.rawBody.getSize()));
    if (reply.streamDelayMs > 0)
        script->setProperty ("streamDelayMs", reply.streamDelayMs);
    if (reply.holdStreamAfterPieces >= 0)
        script->setProperty ("holdStreamAfterPieces", reply.holdStreamAfterPieces);
    if (reply.endStreamAfter >= 0)
        script->setProperty ("endStreamAfter", reply.endStreamAfter);
    if (reply.holdUntilReleased)
    {
        script->setProperty ("holdUntilReleased", true);
        // answeredBeforeHold is written only alongside holdUntilReleased.
        script->setProperty ("answeredBeforeHold", reply.answeredBeforeHold);
    }
    control ("/__control/reply", juce::JSON::toString (juce::var (script), true));
}

void ModelServer::setPullReply (const Pull& pull)
{
    // Indexed by the enum's value, so this order must match Pull::Outcome: for example,
    // Outcome::drop (3) sends "drop".
    static const char* const outcomes[] = { "success", "error", "diskFull", "drop", "stall" };
    auto stream = new juce::DynamicObject();
    stream->setProperty ("outcome", outcomes[(int) pull.outcome]);
    stream->setProperty ("totalBytes", pull.totalBytes);
    stream->setProperty ("steps", pull.steps);
    stream->setProperty ("stepDelayMs", pull.stepDelayMs);
    if (pull.error.isNotEmpty())
        stream->setProperty ("error", pull.error);
    auto script = new juce::DynamicObject();
    script->setProperty ("method", "POST");
    script->setProperty ("path", "/api/pull");
    // The pull plan is nested under "pull" in the reply script for POST /api/pull.
    script->setProperty ("pull", juce::var (stream));
    control ("/__control/reply", juce::JSON::toString (juce::var (script), true));
}

void ModelServer::release (const juce::String& method, const juce::String& path)
{
    auto which = new juce::DynamicObject();
    which->setProperty ("method", method);
    which->setProperty ("path", path);
    control ("/__control/release", juce::JSON::toString (juce::var (which), true));
}

void ModelServer::setJsonReply (const juce::String& method, const juce::String& path, const juce::String& body,
                                int delayMs)
{
    Reply reply;
    reply.body = body;
    reply.delayMs = delayMs;
    setReply (method, path, reply);
}

std::vector<ModelServer::Request> ModelServer::getRequests() const
{
    std::vector<Request> requests;
    const auto list = juce::JSON::parse (control ("/__control/requests"));
    if (auto* array = list.getArray())
    {
        for (auto& entry : *array)
        {
            Request request{ entry["method"].toString(), entry["path"].toString(), entry["body"].toString(), {}, {} };
            // Entries without these counts get -1, the same as Request's own defaults for requests
            // that are not chat requests.
            request.promptChars = entry.hasProperty ("promptChars") ? (int) entry["promptChars"] : -1;
            request.reusedChars = entry.hasProperty ("reusedChars") ? (int) entry["reusedChars"] : -1;
            {
                // Closing this scope destroys the stream, which trims rawBody to the decoded bytes
                // before the request is moved.
                juce::MemoryOutputStream bytes (request.rawBody, false);
                juce::Base64::convertFromBase64 (bytes, entry["bodyBase64"].toString());
            }
            if (auto* headers = entry["headers"].getArray())
                for (auto& pair : *headers)
                    request.headers.emplace_back (pair[0].toString(), pair[1].toString());
            requests.push_back (std::move (request));
        }
    }
    return requests;
}

void ModelServer::reset()
{
    control ("/__control/reset", "{}");
}

// Listening on port 0 lets the system choose a free loopback port; it is read and then released.
// Returns 0 when binding fails.
int ModelServer::findUnusedPort()
{
    juce::StreamingSocket socket;
    if (!socket.createListener (0, "127.0.0.1"))
        return 0;
    const auto unused = socket.getBoundPort();
    socket.close();
    return unused;
}
