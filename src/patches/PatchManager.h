#pragma once

#include "patches/PatchConversation.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>

class ParameterStateManager;
class SequencePlayer;
class SessionLogger;

// Saves and loads patches: every parameter value with its owner and lock, the conversation that made the sound
// and its demo pattern, as one JSON file. Tracks whether the sound moved since it was last saved or loaded (the
// asterisk after the name), asks before throwing unsaved changes away, and installs the factory patches.
//
// What is written and which text is shown is decided here; showing it goes through `dialogs`, whose defaults are
// the real file choosers and message boxes. Message thread only.
class PatchManager
{
public:
    enum class UnsavedChoice
    {
        save,
        discard,
        cancel
    };

    struct ChooserRequest
    {
        juce::String title;
        bool saving = false;
        juce::File startFolder;
        juce::String pattern = "*.json";
        juce::String proposedFileName; // a save chooser's file name field starts with it; may be empty
    };

    struct Dialogs
    {
        // Calls back with the chosen file, or with an empty file when the user cancelled.
        std::function<void (const ChooserRequest&, std::function<void (const juce::File&)>)> chooseFile;
        std::function<void (const juce::String& title, const juce::String& message)> showWarning;
        std::function<UnsavedChoice (juce::Component* parent, const juce::String& question)> askAboutUnsavedChanges;

        static Dialogs onScreen();

        // The file name field of the framework's own file chooser (used where the desktop offers none); null when
        // `chooserDialog` holds no file browser.
        static juce::TextEditor* fileNameFieldOf (juce::Component& chooserDialog);
    };

    explicit PatchManager (juce::AudioProcessorValueTreeState& parameters);
    ~PatchManager();

    // After a save, a save-as, a load and a new patch.
    std::function<void()> onPatchChanged;
    // After a new patch only (Init, Cmd+N), once the demo has been stopped.
    std::function<void()> onNewPatch;
    Dialogs dialogs = Dialogs::onScreen();

    void setStateManager (ParameterStateManager* manager) noexcept { stateManager = manager; }
    void setSequencePlayer (SequencePlayer* player) noexcept { sequencePlayer = player; }
    void setSessionLogger (SessionLogger* logger) noexcept { sessionLogger = logger; }

    const juce::String& getName() const noexcept { return name; }
    const juce::File& getCurrentFile() const noexcept { return currentFile; }
    juce::String getDisplayName() const;
    bool isDirty() const;
    void takeSnapshot();

    juce::var serializeToJson (const PatchConversation& conversation) const;
    // False, with nothing changed, unless `patch` is an object with a "parameters" object. Values that cannot be
    // read leave their parameters as they were; getUnreadableValues names them.
    bool deserializeFromJson (const juce::var& patch, PatchConversation& conversation);
    const juce::StringArray& getUnreadableValues() const noexcept { return unreadableValues; }
    // The one notice about the last patch read: the values that could not be read and those outside their range.
    // Empty when every value was read as it stood.
    juce::String loadNotice() const;

    // The user's commands: the Save button and Cmd+S, the save menu, Load and Cmd+O, Init and Cmd+N.
    void save (juce::Component* parent, PatchConversation& conversation);
    void saveAs (juce::Component* parent, PatchConversation& conversation);
    void saveAsCopy (juce::Component* parent, PatchConversation& conversation);
    void load (juce::Component* parent, PatchConversation& conversation);
    // Loads a patch picked without the file chooser (the browser, the previous/next arrows), asking first about
    // unsaved changes exactly as Load does and warning when the file cannot be read.
    void loadChosen (juce::Component* parent, PatchConversation& conversation, const juce::File& file);
    void init (juce::Component* parent, PatchConversation& conversation);

    // Writes the patch to `file`; with `adopt` the current patch becomes that file (Save As), without it the file
    // is a copy and nothing about the current patch changes. A failure leaves any earlier file untouched and
    // carries the text for the user.
    juce::Result saveToFile (const juce::File& file, PatchConversation& conversation, bool adopt);
    // Overwrites the current file, the same safe way. Fails with the text for the user.
    juce::Result quickSave (PatchConversation& conversation);
    // Reads a patch file into the program. A failure changes nothing and carries the reason. Values that could
    // not be read are named in one notice after loading.
    juce::Result loadFromFile (const juce::File& file, PatchConversation& conversation);
    // The blank patch of Init and Cmd+N; a playing demo stops (its pattern stays chosen).
    void resetToNewPatch (PatchConversation& conversation);

    // The patch as one line of the file format, and back: what a plugin host keeps in its project. Loading text
    // that is not a patch changes nothing and fails with the message a broken file would get; values it could not
    // read are left as they were and listed in getUnreadableValues(), without a dialog.
    juce::String saveToText (PatchConversation& conversation) const;
    juce::Result loadFromText (const juce::String& text, PatchConversation& conversation);

    // Where a save chooser's answer lands: adds ".json" to a bare name, writes, reports a failure.
    // Returns whether the patch was written.
    bool finishSaveAs (const juce::File& chosen, PatchConversation& conversation, bool adopt);

    // Asks about unsaved changes; `proceed` runs once the changes are safe: at once for "Don't Save", after the
    // save has succeeded for "Save". It never runs after "Cancel", a cancelled save or a failed one, so the
    // current sound cannot be lost by accident.
    void promptUnsavedChanges (juce::Component* parent, PatchConversation& conversation, std::function<void()> proceed,
                               const juce::String& question = unsavedChangesQuestion());

    // Before the program quits: runs `proceed` at once when nothing is unsaved, otherwise asks whether to save the
    // changes to this patch, with the same guarantees as promptUnsavedChanges.
    void whenSafeToClose (juce::Component* parent, PatchConversation& conversation, std::function<void()> proceed);

    bool isChooserOpen() const noexcept { return chooserOpen.load(); }

    static void installFactoryPresets();
    static juce::String describeSaveFailure (const juce::File& file);
    static juce::String describeLoadFailure (const juce::File& file, const juce::String& reason);
    static juce::String unsavedChangesQuestion();
    static juce::String saveChangesQuestion (const juce::String& patchName);

private:
    void openSaveChooser (juce::Component* parent, PatchConversation& conversation, bool adopt,
                          std::function<void (bool saved)> done);
    void whenSafeToReplace (juce::Component* parent, PatchConversation& conversation, std::function<void()> proceed);
    void loadWithWarning (const juce::File& file, PatchConversation& conversation);
    juce::Result writePatch (const juce::File& file, PatchConversation& conversation, const juce::String& nameInFile);
    // A long conversation loses its oldest messages from the file; the chat says so the first time for a patch.
    void tellOnceAboutLeftOutMessages (PatchConversation& conversation, int leftOut);
    bool needsSaveAs() const;
    void adoptPatch (const juce::var& patch, PatchConversation& conversation);
    void patchChanged();

    juce::AudioProcessorValueTreeState& apvts;
    juce::File currentFile;
    juce::String name{ "Untitled" };
    ParameterStateManager* stateManager = nullptr;
    SequencePlayer* sequencePlayer = nullptr;
    SessionLogger* sessionLogger = nullptr;
    std::map<juce::String, float> savedValues;
    juce::StringArray unreadableValues;
    juce::StringArray outOfRangeValues;
    std::atomic<bool> chooserOpen{ false };
    bool toldAboutLeftOutMessages = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatchManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchManager)
};
