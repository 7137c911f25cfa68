/*
 * Drives a hosted plugin for end-to-end tests and checks that saved state survives a restore into
 * a fresh instance. runEditorSession loads one instance, shows its editor in a PluginWindow and
 * starts a detached thread that reads standard input and posts each line to the message thread.
 * There, EditorSession carries the line out and answers on standard output; the dispatch loop runs
 * until quit stops it. currentSession is the link between posted calls and the live session: it is
 * set before the reader starts and cleared after the loop. restoreStateIntoFreshInstance collects
 * failures into a report var instead of stopping at the first one.
 */
#include "EditorSession.h"

#include "HostedParameters.h"
#include "HostedState.h"
#include "NoteRender.h"
#include "PluginLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
void answer (const juce::String& line)
{
    // Every answer passes through here; endl flushes it, so a test reading the pipe sees each line
    // at once.
    std::cout << line << std::endl;
}

// A desktop window that owns the plugin's editor; its close button calls back into the session
// instead of deleting the window itself.
class PluginWindow : public juce::DocumentWindow
{
public:
    PluginWindow (juce::AudioProcessorEditor* editor, std::function<void()> closed) :
        juce::DocumentWindow ("Tembra", juce::Colours::black, juce::DocumentWindow::closeButton, false),
        onClose (std::move (closed))
    {
        setUsingNativeTitleBar (true);
        // The window takes ownership of the editor and resizes to it, so getWidth and getHeight
        // below give the editor's size.
        setContentOwned (editor, true);
        setResizable (editor->isResizable(), false);
        centreWithSize (getWidth(), getHeight());
        // On the desktop only once it has its size, so the window system never shows a placeholder size first.
        addToDesktop();
        setVisible (true);
    }

    // onClose resets the session's unique_ptr, which destroys this window.
    void closeButtonPressed() override { onClose(); }

private:
    std::function<void()> onClose;
};

class EditorSession
{
public:
    explicit EditorSession (juce::AudioPluginInstance& pluginToShow) : plugin (pluginToShow) {}

    // The first word is the command and the trimmed rest is its argument; a line without a space
    // gets an empty argument. For example, "save a b.bin" gives the command "save" and the
    // argument "a b.bin". File arguments resolve against the working directory.
    void run (const juce::String& line)
    {
        const auto command = line.upToFirstOccurrenceOf (" ", false, false).trim();
        const auto argument = line.fromFirstOccurrenceOf (" ", false, false).trim();
        if (command == "open")
            reply (line, open());
        else if (command == "close")
            reply (line, close());
        else if (command == "save")
            reply (line, save (juce::File::getCurrentWorkingDirectory().getChildFile (argument)));
        else if (command == "save-plugin-state")
            reply (line, savePluginState (juce::File::getCurrentWorkingDirectory().getChildFile (argument)));
        else if (command == "quit")
        {
            // quit answers "ok quit" whether or not a window was open, then stops the dispatch
            // loop that runEditorSession is blocked in.
            close();
            answer ("ok quit");
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
        else
            reply (line, "unknown command");
    }

private:
    // An empty error string means success, so each command method returns an empty String when it
    // worked.
    static void reply (const juce::String& line, const juce::String& error)
    {
        answer (error.isEmpty() ? "ok " + line : "failed " + line + ": " + error);
    }

    juce::String open()
    {
        if (window != nullptr)
            return "the window is already open";
        // A null editor is reported as a failure, and no window is made.
        auto* editor = plugin.createEditorIfNeeded();
        if (editor == nullptr)
            return "the plugin made no editor";
        // The close button goes through close(), the same path as the close command, so both leave
        // window null.
        window = std::make_unique<PluginWindow> (editor, [this] { close(); });
        return {};
    }

    juce::String close()
    {
        if (window == nullptr)
            return "the window is not open";
        // Destroying the window deletes the editor it owns; a later open asks the plugin for an
        // editor again.
        window.reset();
        return {};
    }

    juce::String save (const juce::File& file)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return file.replaceWithData (state.getData(), state.getSize()) ? juce::String() : "could not write the file";
    }

    // What the plugin itself wrote, out of the host's VST3 container (the framework's host keeps the component's
    // state base64-encoded in an XML document).
    juce::String savePluginState (const juce::File& file)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        const auto inner = HostedState::pluginPartOf (state);
        // A result equal to the input block is taken to mean no inner component state was found,
        // and nothing is written.
        if (inner == state)
            return "the host's state holds no VST3 component state";
        return file.replaceWithData (inner.getData(), inner.getSize()) ? juce::String() : "could not write the file";
    }

    juce::AudioPluginInstance& plugin;
    // Null while no window is shown; open and close check it to refuse a second open or a close
    // with nothing open.
    std::unique_ptr<PluginWindow> window;
};
// The session the commands read from standard input go to; null before it starts and once it has ended.
std::atomic<EditorSession*> currentSession{ nullptr };

void runOnSession (const juce::String& command)
{
    // The session is looked up only when the call runs, so a command that runs after the session
    // ended does nothing.
    juce::MessageManager::callAsync (
        [command]
        {
            if (auto* session = currentSession.load())
                session->run (command);
        });
}
} // namespace

int runEditorSession (const HostOptions& options)
{
    PluginLoader loader;
    // Only the first of the requested rates is used.
    auto loaded = loader.load (options.plugin, options.rates.front(), options.blockSize);
    if (loaded.instance == nullptr)
    {
        answer ("failed load: " + loaded.error);
        return 1;
    }

    EditorSession session (*loaded.instance);
    // Set before the reader starts, so a command posted while the session lives never finds it
    // null.
    currentSession = &session;
    session.run ("open");

    // Standard input is read on its own thread; every command runs on the message thread, like a host's clicks.
    std::thread reader (
        []
        {
            std::string line;
            while (std::getline (std::cin, line))
            {
                const auto command = juce::String (juce::CharPointer_UTF8 (line.c_str())).trim();
                if (command.isNotEmpty())
                    runOnSession (command);
                // After a quit line the reader stops reading. At end of input it posts quit
                // itself, so the dispatch loop still ends.
                if (command == "quit")
                    return;
            }
            runOnSession ("quit");
        });
    reader.detach();

    juce::MessageManager::getInstance()->runDispatchLoop();
    // Cleared before the session goes out of scope, so a posted call that runs later finds null
    // instead of a destroyed session.
    currentSession = nullptr;
    loaded.instance->releaseResources();
    return 0;
}

juce::var restoreStateIntoFreshInstance (const HostOptions& options)
{
    // The report is filled in as the steps run and returned wrapped in a var, which takes
    // ownership of the DynamicObject.
    auto* report = new juce::DynamicObject();
    juce::Array<juce::var> failures;
    report->setProperty ("command", options.command);
    report->setProperty ("format", formatName (formatOfBundle (options.plugin)));

    PluginLoader loader;
    juce::MemoryBlock saved;
    if (options.state != juce::File())
    {
        // An unreadable or empty file is recorded as a failure, but the fresh instance is still
        // loaded below, so its own load error is reported too.
        if (!options.state.loadFileAsData (saved) || saved.isEmpty())
            failures.add ("no saved state in " + options.state.getFullPathName());
    }
    else if (auto shaped = loader.load (options.plugin, options.rates.front(), options.blockSize); shaped.instance)
    {
        // No state given: one instance is shaped through its parameters (as a host's automation would) and saved.
        auto& first = *shaped.instance;
        // Every parameter whose name contains "cutoff" or "detune" is set to normalised 0.3, so
        // the saved state differs from the defaults.
        for (auto* parameter : first.getParameters())
            if (parameter->getName (64).containsIgnoreCase ("cutoff") ||
                parameter->getName (64).containsIgnoreCase ("detune"))
                parameter->setValueNotifyingHost (0.3f);
        juce::AudioBuffer<float> block (2, options.blockSize);
        juce::MidiBuffer midi;
        first.processBlock (block, midi);
        // 400 ms of message handling lets the notifications from those changes arrive before the
        // state is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        first.getStateInformation (saved);
        first.releaseResources();
    }
    else
        failures.add (shaped.error);

    auto loaded = loader.load (options.plugin, options.rates.front(), options.blockSize);
    if (loaded.instance == nullptr)
        failures.add (loaded.error);

    // The restore runs only when both the saved bytes and the second instance exist.
    if (failures.isEmpty())
    {
        auto& fresh = *loaded.instance;
        // As in a host: the instance has played, and taken in a value the host's automation set, before the project
        // is restored into it.
        prepareInstance (fresh, options.rates.front(), options.blockSize);
        // osc1_pitch is moved to -5 before the restore, so the bytes match afterwards only if the
        // restore overwrote it.
        HostedParameters::setRaw (fresh, "osc1_pitch", -5.0f);
        renderMiddleC ({ &fresh }, options.rates.front(), options.blockSize, 0.05, false);

        fresh.setStateInformation (saved.getData(), (int) saved.getSize());
        // Re-saves and compares the result with the given bytes. On a mismatch it finds the first
        // differing byte of the plugin's own parts and quotes up to 100 bytes from each, starting
        // 40 before it. A difference at byte 300 quotes bytes 260 to 359; one near the start
        // quotes from byte 0. The property names replace spaces with underscores, as in
        // bytes_a_moment_later.
        const auto compare = [&] (const juce::String& when)
        {
            juce::MemoryBlock again;
            fresh.getStateInformation (again);
            report->setProperty ("bytes_saved", (int) saved.getSize());
            report->setProperty ("bytes_" + when.replaceCharacter (' ', '_'), (int) again.getSize());
            if (again == saved)
                return;
            const auto given = HostedState::pluginPartOf (saved), savedAgain = HostedState::pluginPartOf (again);
            size_t at = 0;
            const auto* a = static_cast<const char*> (given.getData());
            const auto* b = static_cast<const char*> (savedAgain.getData());
            while (at < given.getSize() && at < savedAgain.getSize() && a[at] == b[at])
                ++at;
            const auto around = [at] (const juce::MemoryBlock& block)
            {
                const auto from = at > 40 ? at - 40 : 0;
                return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + from,
                                               (int) juce::jmin ((size_t) 100, block.getSize() - from));
            };
            failures.add ("the fresh instance saved a different state " + when + " than it was given, from byte " +
                          juce::String ((juce::int64) at) + ": given \"" + around (given) + "\", saved \"" +
                          around (savedAgain) + "\"");
        };
        compare ("right after the restore");
        // A moment later, once whatever the instance had waiting from before the restore has been handled.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        compare ("a moment later");
        fresh.releaseResources();
    }
    report->setProperty ("failures", failures);
    return juce::var (report);
}
