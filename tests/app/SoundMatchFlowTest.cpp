// Matching a sound and fixing a reply by ear, as the user meets them in the window: the real instrument, view, chat,
// state manager and session log, a scripted model server for the assistant, and a matcher scripted in the test
// whose search waits until the test lets it finish (so the progress bubble, Stop and Esc can be caught mid-search).

#include "app/AppTestHome.h"
#include "app/InstrumentView.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/Instrument.h"
#include "state/ParameterEditScopes.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace
{
// A matcher that reports half its work done, then waits for the test (or a stop) before it returns the sound the
// test scripted: a plain function of the start sound, so the test knows exactly what a match should apply.
class GatedMatcher : public SoundMatchWork
{
public:
    // Raw values the match writes into the start sound, keyed by parameter id; ids not listed keep
    // their start value.
    std::map<juce::String, float> found{ { "filter_cutoff", 2500.0f },
                                         { "env_attack", 0.25f },
                                         { "filter_resonance", 0.7f } };
    // Copied as is into every outcome this matcher returns.
    juce::String error;
    // The gate: a search waits until the test sets this, or until the search is cancelled.
    std::atomic<bool> open{ false };
    // Counts searches that have finished, cancelled ones included, so a test can wait until a
    // stopped search has truly ended.
    std::atomic<int> returned{ 0 };
    std::atomic<int> steered{ 0 };
    // The ids the last steer request asked to search, recorded for checking.
    std::vector<juce::String> lastSearched;

    Outcome match (const MatchRequest& request, const CancelFlag& cancel, const ProgressCallback& progress) override
    {
        return run (request.start, cancel, progress);
    }

    // Runs the same gated search, then sets the aimed centroid to 800 Hz and the reached one to
    // 1600 Hz, twice the aim, so the fix counts as brighter.
    Outcome steer (const SteerRequest& request, const CancelFlag& cancel, const ProgressCallback& progress) override
    {
        lastSearched = request.searched;
        ++steered;
        auto outcome = run (request.start, cancel, progress);
        // Brighter, by the figures the fix is judged on.
        outcome.aimed.centroidHz = 800.0;
        outcome.reached.centroidHz = 1600.0;
        return outcome;
    }

private:
    // Reports 0.5 progress once, then polls every 2 ms until the gate opens or cancel is set. It
    // builds the full result even after a cancel, with cancelled set, so discarding a stopped
    // search is left to the caller. Aimed figures are 1000 Hz, 0.01 s and 0.9 s; reached are 1040
    // Hz, 0.012 s and 0.8 s. That gives the "brightness within 4 %, attack 12 ms (target 10 ms),
    // release 800 ms (target 900 ms)" line the first test expects.
    Outcome run (const std::vector<ParameterAssignment>& start, const CancelFlag& cancel,
                 const ProgressCallback& progress)
    {
        Outcome outcome;
        progress (0.5);
        while (!open.load() && !cancel.load())
            juce::Thread::sleep (2);
        outcome.cancelled = cancel.load();
        outcome.error = error;
        outcome.sound = start;
        for (auto& assignment : outcome.sound)
            if (const auto wanted = found.find (assignment.definition->id); wanted != found.end())
                assignment.rawValue = wanted->second;
        for (auto* figures : { &outcome.aimed, &outcome.reached })
        {
            figures->loudnessDb = -12.0;
            figures->peakDb = -6.0;
            figures->centroidHz = 1000.0;
            figures->attackSeconds = 0.01;
            figures->releaseSeconds = 0.9;
        }
        outcome.reached.centroidHz = 1040.0;
        outcome.reached.attackSeconds = 0.012;
        outcome.reached.releaseSeconds = 0.8;
        ++returned;
        return outcome;
    }
};

// Hands ownership to the caller and leaves a raw pointer in keep, so the test can drive the
// matcher after the instrument has taken it.
std::unique_ptr<GatedMatcher> makeMatcher (GatedMatcher*& keep)
{
    auto matcher = std::make_unique<GatedMatcher>();
    keep = matcher.get();
    return matcher;
}

struct MatchWindow
{
    // Without a model, the base URL points at a local port nothing listens on, so any request
    // would fail to connect.
    explicit MatchWindow (bool withModel = true) : instrument (processor, Instrument::Home::app, makeMatcher (matcher))
    {
        auto& settings = instrument.getSettings();
        settings.ollamaBaseUrl =
            withModel ? server.getBaseUrl() : "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort());
        // Turns on the measured line that follows assistant replies and matches.
        settings.measureChanges = true;
        view.applySettings();
        view.setSize (1250, 700);
        // The default reply asks for a cutoff of 300. The first test checks that this lesson does
        // not move the matched 2500.
        lesson ("A low-pass filter shapes this sound.", R"({"filter_cutoff": 300})");
    }

    void lesson (const juce::String& explanation, const juce::String& parameters)
    {
        // The assistant's content is JSON text wrapped in a JSON string, so it is encoded twice:
        // first as {"explanation": ..., "parameters": ...} and then as the message content.
        const auto content =
            R"({"explanation": )" + juce::JSON::toString (explanation) + R"(, "parameters": )" + parameters + "}";
        server.setJsonReply ("POST", "/api/chat",
                             R"({"message": {"role": "assistant", "content": )" + juce::JSON::toString (content) +
                                 "}}");
    }

    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }
    void set (const char* id, float raw)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // convertTo0to1 turns the raw value into the normalised 0 to 1 value that
        // setValueNotifyingHost takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
    }
    std::vector<ChatMessage> messages() { return instrument.getConversation().messageList(); }
    ChatPanel& chat() { return view.getChatPanel(); }

    // Drops a file on the window and waits for the progress bubble at half way.
    void dropAndWaitForProgress (const juce::String& name)
    {
        view.filesDropped ({ home.tembraFolder().getChildFile (name).getFullPathName() }, 600, 300);
        // The 50 % comes from the matcher's single progress call of 0.5, so the search is now
        // waiting at its gate.
        EXPECT_TRUE (pumpMessagesUntil (
            [this, name]
            { return instrument.getConversation().getReplyProgress().startsWith ("Matching " + name + ": 50 %"); }))
            << "progress: " << instrument.getConversation().getReplyProgress();
    }

    std::vector<juce::var> logEvents (const juce::String& type) const
    {
        std::vector<juce::var> found;
        // getSessionLogger is not const, hence the cast in this const helper.
        auto* logger = const_cast<Instrument&> (instrument).getSessionLogger();
        // The log holds one JSON event per line, and only events whose type matches are kept.
        for (auto& line : juce::StringArray::fromLines (logger->getLogFile().loadFileAsString()))
            if (auto event = juce::JSON::parse (line); event["type"].toString() == type)
                found.push_back (event);
        return found;
    }

    // Declared first, so it is built before and destroyed after every other member.
    AppTestHome home;
    ModelServer server;
    TembraAudioProcessor processor;
    // Must be declared before instrument. Members are built in declaration order, so its nullptr
    // initialiser runs first, and makeMatcher then sets the pointer inside instrument's
    // initialiser; in the other order the nullptr would overwrite it.
    GatedMatcher* matcher = nullptr;
    Instrument instrument;
    juce::MidiKeyboardState keys;
    // Built last, after the instrument and keyboard state it is given.
    InstrumentView view{ instrument, keys, { [] (std::function<void()>) {}, nullptr } };
};
} // namespace

TEST (SoundMatchFlow, DropShowsProgressThenAppliesOneAssistantStepAndLeavesLocksAlone)
{
    MatchWindow window;
    auto& state = window.instrument.getStateManager();
    // The matcher's map sets resonance to 0.7, so this lock is what keeps it unchanged.
    state.setLocked ("filter_resonance", true);
    const auto resonance = window.value ("filter_resonance");
    const auto before = state.takeSnapshot();

    window.dropAndWaitForProgress ("cello.wav");
    EXPECT_TRUE (window.chat().isLoading());
    EXPECT_EQ (window.chat().getSendButton().getButtonText(), "Stop");
    // The search is waiting at its gate, so no parameter has changed yet.
    EXPECT_FALSE (state.canUndo()) << "nothing changes while the search runs";

    window.matcher->open = true;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.value ("filter_cutoff") == 2500.0f; }));
    EXPECT_FLOAT_EQ (window.value ("env_attack"), 0.25f);
    EXPECT_EQ (window.value ("filter_resonance"), resonance) << "a locked knob stays where it was";
    EXPECT_EQ (state.getOwner ("filter_cutoff"), ParameterOwner::AI);
    EXPECT_EQ (state.getOwner ("env_attack"), ParameterOwner::AI);

    const auto matched = window.messages().back();
    EXPECT_TRUE (matched.text.contains ("cello.wav")) << matched.text;
    EXPECT_TRUE (matched.text.contains ("Matched: brightness within 4 %, attack 12 ms (target 10 ms), release 800 ms "
                                        "(target 900 ms)"))
        << matched.text;
    // Two changes, cutoff and attack, because the locked resonance is left out.
    EXPECT_EQ (matched.changes.size(), 2u);

    // With a model set up, it is asked for a lesson about the sound found; that reply teaches but changes nothing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.messages().back().text.contains ("low-pass"); }, 20000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !window.chat().isLoading(); }, 20000));
    // The lesson reply asks for a cutoff of 300, yet the matched 2500 stays.
    EXPECT_EQ (window.value ("filter_cutoff"), 2500.0f) << "the lesson's reply moved the matched sound";
    const auto requests = window.server.getRequests();
    ASSERT_FALSE (requests.empty());
    EXPECT_TRUE (requests.back().body.contains ("cello.wav"));

    ASSERT_TRUE (state.canUndo());
    // The match and the lesson that followed leave one undo step, and that one step returns every
    // value.
    state.undo();
    EXPECT_EQ (state.takeSnapshot().values, before.values) << "one undo takes the whole match back";
    EXPECT_FALSE (state.canUndo());

    const auto events = window.logEvents ("sound_matched");
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0]["target"].toString(), "cello.wav") << "the log names the file, never its folder";
    // The full log event is serialised and searched for the home folder's path.
    EXPECT_FALSE (juce::JSON::toString (events[0]).contains (window.home.tembraFolder().getFullPathName()));
}

TEST (SoundMatchFlow, WithoutAModelTheMeasuredLineStandsAlone)
{
    MatchWindow window (false);
    // The cloud provider with no key counts as not set up, so no lesson is asked for.
    window.instrument.getSettings().aiProvider = "cloud"; // no key: not set up
    window.view.applySettings();
    window.dropAndWaitForProgress ("bass.flac");
    window.matcher->open = true;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !window.chat().isLoading(); }));
    EXPECT_TRUE (window.messages().back().text.contains ("Matched: ")) << window.messages().back().text;
    EXPECT_TRUE (window.server.getRequests().empty());
}

TEST (SoundMatchFlow, StopAndEscLeaveTheSoundExactlyAsItWas)
{
    for (const auto* how : { "stop button", "escape" })
    {
        SCOPED_TRACE (how);
        MatchWindow window;
        // Moves the cutoff before the drop, so the check below compares against a known state and
        // its undo flag.
        window.set ("filter_cutoff", 900.0f);
        auto& state = window.instrument.getStateManager();
        const auto before = state.takeSnapshot();
        const auto undoable = state.canUndo();

        window.dropAndWaitForProgress ("pad.aiff");
        if (juce::String (how) == "escape")
            EXPECT_TRUE (window.view.handleShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            window.chat().getSendButton().triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return !window.chat().isLoading(); }));
        EXPECT_TRUE (window.messages().back().text.startsWith ("Stopped matching pad.aiff"))
            << window.messages().back().text;

        // Even a search that finishes after the stop applies nothing.
        window.matcher->open = true;
        // Opens the gate and waits until the cancelled search really returns. The 300 extra
        // pumping then gives any late application time to show up in the checks.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window.matcher->returned.load() == 1; }));
        pumpMessagesUntil ([] { return false; }, 300);
        EXPECT_EQ (state.takeSnapshot().values, before.values);
        EXPECT_EQ (state.canUndo(), undoable) << "a stopped match leaves no undo step";
        EXPECT_TRUE (window.server.getRequests().empty()) << "nor asks the model anything";
    }
}

TEST (SoundMatchFlow, FilesThatCannotBeMatchedSaySoAndChangeNothing)
{
    struct Case
    {
        const char* file;
        const char* matcherError;
        const char* shown;
    };
    // The first two files are turned away for their type before any search. The last two reach the
    // matcher, whose error text is shown.
    const Case cases[] = {
        { "notes.txt", "", "WAV, AIFF or FLAC" },
        { "song.mp3", "", "song.mp3 is none of these" },
        { "broken.wav", "broken.wav could not be read as audio.", "broken.wav could not be read as audio." },
        { "quiet.wav", "quiet.wav is silent: there is nothing to match.", "is silent" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        MatchWindow window;
        window.matcher->error = c.matcherError;
        // The gate is open from the start, so a matcher run returns at once with the scripted
        // error.
        window.matcher->open = true;
        const auto before = window.instrument.getStateManager().takeSnapshot();
        window.view.filesDropped ({ window.home.tembraFolder().getChildFile (c.file).getFullPathName() }, 10, 10);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window.messages().back().role == ChatMessage::Role::Error; }));
        EXPECT_TRUE (window.messages().back().text.contains (c.shown)) << window.messages().back().text;
        EXPECT_FALSE (window.chat().isLoading());
        EXPECT_EQ (window.instrument.getStateManager().takeSnapshot().values, before.values);
        EXPECT_FALSE (window.instrument.getStateManager().canUndo());
    }
}

TEST (SoundMatchFlow, FixItSearchesWhatTheReplyChangedAndAppliesOneStep)
{
    MatchWindow window;
    window.matcher->open = true;
    // The locked release is listed so the test can check the fix leaves it alone.
    window.matcher->found = { { "filter_cutoff", 5000.0f }, { "env_release", 2.0f } };
    window.instrument.getStateManager().setLocked ("env_release", true);
    // Starting at 3000, the reply's 400 closes the filter, which the measured line should flag
    // against the "brighter" request.
    window.set ("filter_cutoff", 3000.0f);
    // The model answers "brighter" by closing the filter: the measured line flags it and offers "Fix it".
    window.lesson ("Closing the filter.", R"({"filter_cutoff": 400, "filter_resonance": 0.3})");
    window.chat().getInputEditor().setText ("make it brighter");
    window.chat().sendCurrentMessage();
    auto& list = window.chat().getMessageList();
    MessageBubbleComponent* flagged = nullptr;
    // Polls the bubble for the newest message until it carries an action button, with a 30000
    // timeout for the model round trip.
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            const auto count = (int) window.messages().size();
            flagged = count > 0 ? list.getBubble (count - 1) : nullptr;
            return flagged != nullptr && flagged->getActionButton() != nullptr;
        },
        30000));
    EXPECT_EQ (flagged->getActionButton()->getButtonText(), "Fix it");
    EXPECT_TRUE (window.messages().back().text.contains ("did not get brighter")) << window.messages().back().text;

    auto& state = window.instrument.getStateManager();
    const auto afterReply = state.takeSnapshot();
    flagged->getActionButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.value ("filter_cutoff") == 5000.0f; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !window.chat().isLoading(); }));

    const std::vector<juce::String> searched{ "filter_cutoff", "filter_resonance" };
    // Only the two ids the reply changed are searched, in this order; the locked release is not
    // among them.
    EXPECT_EQ (window.matcher->lastSearched, searched) << "only what the reply changed";
    EXPECT_NE (window.value ("env_release"), 2.0f) << "a locked knob stays where it was";
    const auto fixed = window.messages().back();
    EXPECT_TRUE (fixed.text.startsWith ("Fixed by ear")) << fixed.text;
    EXPECT_TRUE (fixed.text.contains ("Measured:")) << fixed.text;

    // A single undo brings back the values from just after the reply, so the whole fix is one
    // step.
    state.undo();
    EXPECT_EQ (state.takeSnapshot().values, afterReply.values) << "the fix is one undo step";
}

TEST (SoundMatchFlow, FixItThatFindsNothingSaysSoPlainly)
{
    MatchWindow window;
    window.matcher->open = true;
    window.matcher->error = "Could not make it brighter without changing the rest of the sound.";
    // A hand-made reply recording a cutoff change from 3000.00 to 400.00. The change is applied
    // inside an AssistantChangeScope so the state manager credits it to the assistant.
    ChatMessage reply = ChatMessage::ai ("Closing the filter.", { { "filter_cutoff", "3000.00", "400.00" } });
    {
        const AssistantChangeScope assistant (&window.instrument.getStateManager());
        window.set ("filter_cutoff", 400.0f);
    }
    const auto before = window.instrument.getStateManager().takeSnapshot();
    const auto brighter = MeasuredReply::askedDirections ("brighter").front();
    // Starts the fix directly from the sound-match object, with no button press.
    ASSERT_TRUE (window.instrument.getSoundMatch().startFix (reply, brighter));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !window.chat().isLoading(); }));
    // The matcher's error is shown word for word as an error message, and the values stay as they
    // were before the fix.
    EXPECT_EQ (window.messages().back().text, "Could not make it brighter without changing the rest of the sound.");
    EXPECT_EQ (window.messages().back().role, ChatMessage::Role::Error);
    EXPECT_EQ (window.instrument.getStateManager().takeSnapshot().values, before.values);
}

TEST (SoundMatchFlow, MatchASoundInThePatchMenuAsksForAnAudioFileThenMatchesIt)
{
    MatchWindow window;
    PatchManager::ChooserRequest asked;
    std::function<void (const juce::File&)> answer;
    window.instrument.getPatchManager().dialogs.chooseFile =
        [&] (const PatchManager::ChooserRequest& request, std::function<void (const juce::File&)> done)
    {
        asked = request;
        answer = std::move (done);
    };

    window.view.handleSaveMenuResult (BottomBar::matchSoundItem);
    ASSERT_TRUE (answer != nullptr);
    EXPECT_EQ (asked.title, juce::String (juce::CharPointer_UTF8 ("Match a Sound\xe2\x80\xa6")));
    EXPECT_EQ (asked.pattern, "*.wav;*.aif;*.aiff;*.flac");
    EXPECT_FALSE (asked.saving);

    // An empty File stands for a cancelled chooser.
    answer (juce::File());
    EXPECT_FALSE (window.chat().isLoading()) << "a cancelled chooser starts nothing";

    // The same callback is answered again, now with a real file, and this starts a match.
    answer (window.home.tembraFolder().getChildFile ("voice.wav"));
    EXPECT_TRUE (pumpMessagesUntil (
        [&]
        { return window.instrument.getConversation().getReplyProgress().startsWith ("Matching voice.wav: 50 %"); }));
    window.matcher->open = true;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.value ("filter_cutoff") == 2500.0f; }));
}
