// A bug report, by the user's words or by the model's flag, sends the session log to the developers at once.

#include "ai/AIService.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/SessionLogLinks.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
struct RecordingView : ConversationView
{
    // Only the finished messages are kept; streamed additions through appendToMessage are ignored,
    // so the tests see nothing but the messages that `addMessage` delivers.
    void addMessage (const ChatMessage& message) override { messages.push_back (message); }
    void setLoading (bool isLoading) override { loading = isLoading; }
    void appendToMessage (const ChatMessage&, const juce::String&, const Action&) override {}

    std::vector<ChatMessage> messages;
    bool loading = false;
};

// Members are built in the order they are declared, so `processor` and `settings` exist before
// `service` reads them in the initializer list. The constructor body runs only after `uploader` is
// built, so it can be pointed at the server there.
struct BugReportRig
{
    explicit BugReportRig (const ModelServer& server) :
        service (processor.apvts, settings, endpointsAt (server.getBaseUrl()))
    {
        // The target is the server root, so uploads arrive as POST "/" and `uploads()` can tell
        // them apart from the chat requests to "/api/chat".
        uploader.setTarget (server.getBaseUrl() + "/", "token");
        // The same uploader is handed to both the logger and the service, so a report can be sent
        // from either side.
        logger->setBugReportUploader (&uploader);
        service.setSessionLogger (logger.get());
        service.setBugReportUploader (&uploader);
    }

    static AIService::Endpoints endpointsAt (const juce::String& baseUrl)
    {
        AIService::Endpoints endpoints;
        endpoints.localBaseUrl = baseUrl;
        return endpoints;
    }

    // Waits up to 20000 ms for the view's loading flag to drop, which is how a reply is known to
    // have been handled.
    void send (const juce::String& text)
    {
        service.handleUserMessage (text, view, {});
        EXPECT_TRUE (pumpMessagesUntil ([this] { return !view.loading; }, 20000)) << "no reply to " << text;
    }

    // Opened before anything else, and it may come back null; the first test checks for that
    // before using it.
    std::unique_ptr<SessionLogger> logger = openSessionLog ("install-1");
    TembraAudioProcessor processor;
    AiSettings settings;
    AIService service;
    BugReportUploader uploader{ true };
    RecordingView view;
};

// The content is encoded as a JSON string inside an Ollama-style chat reply. For example, the
// model's own JSON text `{"explanation": ...}` arrives quoted, as the assistant's message text.
void scriptLocalReply (ModelServer& server, const juce::String& content)
{
    server.setJsonReply ("POST", "/api/chat",
                         R"({"message": {"role": "assistant", "content": )" + juce::JSON::toString (content) + "}}");
}

// Keeps only the POST requests to "/", which are the uploads, and leaves out the "/api/chat"
// calls.
std::vector<ModelServer::Request> uploads (const ModelServer& server)
{
    std::vector<ModelServer::Request> found;
    for (auto& request : server.getRequests())
        if (request.method == "POST" && request.path == "/")
            found.push_back (request);
    return found;
}

// The upload body is gzip data. Neither stream owns the stream it reads from, and the whole body
// is returned as one string.
juce::String unpacked (const ModelServer::Request& upload)
{
    juce::MemoryInputStream source (upload.rawBody, false);
    juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    return gzip.readEntireStreamAsString();
}
} // namespace

TEST (AIServiceBugReport, TheUsersReportAndTheModelsFlagEachUploadTheLog)
{
    struct Case
    {
        const char* text;
        const char* reply;
    };
    // The first case reports a bug through the user's wording alone. The second has a harmless
    // request, and the report comes only from "flag_bug" in the reply.
    const Case cases[] = {
        { "this is broken", R"({"explanation": "Let me look.", "parameters": {}})" },
        { "make it brighter",
          R"({"explanation": "Brighter.", "parameters": {"filter_cutoff": 9000}, "flag_bug": true})" },
    };
    for (const auto& c : cases)
    {
        TemporaryHome home;
        ModelServer server;
        ASSERT_TRUE (server.isRunning());
        // The upload endpoint answers with an empty JSON object, so each upload gets a reply.
        server.setJsonReply ("POST", "/", "{}");
        scriptLocalReply (server, c.reply);
        BugReportRig rig (server);
        ASSERT_NE (rig.logger, nullptr);

        rig.send (c.text);
        // Uploads finish after the reply has been shown, so the test pumps messages with the
        // default timeout until one arrives.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !uploads (server).empty(); })) << c.text;
        const auto sent = uploads (server);
        ASSERT_EQ (sent.size(), 1u) << c.text;
        EXPECT_TRUE (unpacked (sent[0]).contains ("\"type\": \"bug_flag\"")) << "the flag is in what was sent";
        // The session header must match the log file's name without its extension.
        EXPECT_EQ (sent[0].header ("X-Tembra-Session"), rig.logger->getLogFile().getFileNameWithoutExtension());
    }
}

TEST (AIServiceBugReport, NothingIsSentWhileTheUserDoesNotShareSessions)
{
    TemporaryHome home;
    ModelServer server;
    server.setJsonReply ("POST", "/", "{}");
    scriptLocalReply (server, R"({"explanation": "Hm.", "parameters": {}, "flag_bug": true})");
    BugReportRig rig (server);
    // Switched off after the rig has wired the uploader in, so only the enabled state differs from
    // the first test.
    rig.uploader.setEnabled (false);

    rig.send ("this is broken");
    // With nothing to wait for, the loop simply runs for 300 ms before the test checks that no
    // upload was made.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (uploads (server).empty());
    EXPECT_TRUE (rig.logger->getLogFile().loadFileAsString().contains ("bug_flag")) << "still logged locally";
}
