#pragma once

#include "diagnostics/BugReportUploader.h"
#include "support/ModelServer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// Shared pieces of the upload tests: a clock the test moves by hand, the uploads a local server received, their
// bodies unpacked again, and the events of a session log.
namespace UploadFixture
{
struct ManualClock
{
    std::shared_ptr<std::atomic<juce::int64>> nowMs = std::make_shared<std::atomic<juce::int64>> (1700000000000);

    BugReportUploader::Clock function() const
    {
        return [now = nowMs] { return now->load(); };
    }
    void advance (juce::int64 ms) { *nowMs += ms; }
};

inline juce::MemoryBlock gunzip (const juce::MemoryBlock& compressed)
{
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryBlock plain;
    juce::MemoryOutputStream destination (plain, false);
    destination.writeFromInputStream (gzip, -1);
    destination.flush();
    return plain;
}

// The POSTs to the endpoint's root, oldest first.
inline std::vector<ModelServer::Request> uploadsTo (const ModelServer& server)
{
    std::vector<ModelServer::Request> uploads;
    for (auto& request : server.getRequests())
        if (request.method == "POST" && request.path == "/")
            uploads.push_back (request);
    return uploads;
}

inline juce::String uploadedText (const ModelServer::Request& upload)
{
    return gunzip (upload.rawBody).toString();
}

inline std::vector<juce::var> eventsOfType (const juce::File& log, const juce::String& type)
{
    std::vector<juce::var> events;
    for (auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (auto event = juce::JSON::parse (line); event["type"].toString() == type)
            events.push_back (event);
    return events;
}

inline juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\n");
    return file;
}
} // namespace UploadFixture
