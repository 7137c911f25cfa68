/*
 * Holds the current patch's name, file and a snapshot of saved normalised values, and moves
 * patches between the parameter tree, the conversation and JSON files or text. Saving serialises
 * the tree, ownership, locks, conversation and demo sequence, then writes the file atomically.
 * Loading reads and checks the JSON, applies the parameters, takes a snapshot, then restores
 * ownership and locks. isDirty compares live values with the snapshot. The user-facing actions
 * (save, load, init, close) ask about unsaved changes first, and file choosers answer later
 * through callbacks guarded by weak references. Optional collaborators and dialog callbacks are
 * checked for null before use, and a change of name, file or values ends in patchChanged.
 */
#include "patches/PatchManager.h"

#include "core/ChatMessageJson.h"
#include "core/DiagnosticLine.h"
#include "core/GuardedJson.h"
#include "diagnostics/SessionLogger.h"
#include "engine/SequencePlayer.h"
#include "patches/FactoryPresets.h"
#include "patches/PatchFiles.h"
#include "patches/PatchFormat.h"
#include "patches/PatchValueReader.h"
#include "patches/SavedConversation.h"
#include "state/ParameterStateManager.h"

#include <cmath>

namespace
{
// A tolerance on normalised 0..1 values: a drift of 0.00005 leaves the patch clean.
constexpr float dirtyTolerance = 0.0001f;
constexpr int maxNameLength = 255;

// The framework counts arrays as objects too.
bool isJsonObject (const juce::var& value)
{
    // Used instead of var::isObject wherever a patch's shape is checked, so an array "parameters"
    // is rejected.
    return value.getDynamicObject() != nullptr;
}

// User messages become "user" turns and AI messages "assistant" turns. Every other role is
// dropped, including the system notices added by tellOnceAboutLeftOutMessages.
std::vector<AIMessage> assistantHistoryFor (const std::vector<ChatMessage>& messages)
{
    std::vector<AIMessage> history;
    for (const auto& message : messages)
    {
        if (message.role == ChatMessage::Role::User)
            history.push_back ({ "user", message.text });
        else if (message.role == ChatMessage::Role::AI)
            history.push_back ({ "assistant", message.text });
    }
    return history;
}

// Only the exact strings "ai" and "user" are kept. Any other value, or a non-object, leaves that
// id out of the map.
std::map<juce::String, ParameterStateManager::Owner> ownersFrom (const juce::var& ownership)
{
    std::map<juce::String, ParameterStateManager::Owner> owners;
    if (auto* object = ownership.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto owner = property.value.toString();
            if (owner == "ai")
                owners[property.name.toString()] = ParameterStateManager::Owner::AI;
            else if (owner == "user")
                owners[property.name.toString()] = ParameterStateManager::Owner::User;
        }
    }
    return owners;
}

std::set<juce::String> locksFrom (const juce::var& locked)
{
    std::set<juce::String> ids;
    // A non-array gives an empty set. Duplicate ids collapse in the set, and ids are not checked
    // against the parameter list here.
    if (auto* array = locked.getArray())
        for (const auto& id : *array)
            ids.insert (id.toString());
    return ids;
}

// Shared by file and text loading, so both report the same three failures; a parser error is
// wrapped into a sentence.
juce::Result checkParsedPatch (const juce::Result& parsed, const juce::var& patch)
{
    if (parsed.failed())
        return juce::Result::fail ("The file is not a JSON patch. It " + parsed.getErrorMessage() + ".");
    if (!isJsonObject (patch))
        return juce::Result::fail ("The file is not a JSON patch.");
    if (!isJsonObject (patch["parameters"]))
        return juce::Result::fail ("The file has no \"parameters\" object.");
    return juce::Result::ok();
}

juce::Result readPatchFile (const juce::File& file, juce::var& patch)
{
    // Checked before parsing, so a missing file gets its own message rather than a parser error.
    if (!file.existsAsFile())
        return juce::Result::fail ("The file does not exist.");
    const auto parsed = readGuardedJsonFile (file, JsonSources::patchFile, patch);
    return checkParsedPatch (parsed, patch);
}
} // namespace

PatchManager::PatchManager (juce::AudioProcessorValueTreeState& parameters) : apvts (parameters) {}

PatchManager::~PatchManager() = default;

//==============================================================================
juce::String PatchManager::getDisplayName() const
{
    return isDirty() ? name + "*" : name;
}

bool PatchManager::isDirty() const
{
    // Only ids in the snapshot are compared, and ids the tree does not have are skipped. An empty
    // snapshot makes the patch clean whatever the knobs show.
    for (const auto& [id, saved] : savedValues)
        if (auto* parameter = apvts.getParameter (id))
            if (std::abs (parameter->getValue() - saved) > dirtyTolerance)
                return true;
    return false;
}

void PatchManager::takeSnapshot()
{
    // Cleared first, so an id that no longer resolves cannot keep an old saved value.
    savedValues.clear();
    for (const auto& id : PatchFormat::allParameterIds())
        if (auto* parameter = apvts.getParameter (id))
            savedValues[id] = parameter->getValue();
}

//==============================================================================
juce::var PatchManager::serializeToJson (const PatchConversation& conversation) const
{
    // One time stamp serves both fields. writePatch then refreshes "modified", and saveToText
    // drops both.
    const auto now = SessionLogger::nowIso();
    const auto messages = conversation.getMessages();

    // The object is owned by the var it is stored in, through the framework's reference counting.
    // Only owners other than Default are written.
    auto* owners = new juce::DynamicObject();
    juce::Array<juce::var> locked;
    // Without a state manager, the file gets an empty ownership object and an empty lock list.
    if (stateManager != nullptr)
    {
        for (const auto& id : PatchFormat::allParameterIds())
        {
            const auto owner = stateManager->getOwner (id);
            if (owner != ParameterStateManager::Owner::Default)
                owners->setProperty (id, owner == ParameterStateManager::Owner::AI ? "ai" : "user");
        }
        for (const auto& id : stateManager->getLockedParameters())
            locked.add (id);
    }

    auto* patch = new juce::DynamicObject();
    patch->setProperty ("version", PatchFormat::formatVersion);
    patch->setProperty ("name", name);
    patch->setProperty ("created", now);
    patch->setProperty ("modified", now);
    patch->setProperty ("parameters", PatchFormat::parametersToVar (apvts));
    patch->setProperty ("_ownership", owners);
    patch->setProperty ("_locked", locked);
    const auto conversationLists = SavedConversation::forFile (messages);
    patch->setProperty ("prompt_history", conversationLists.promptHistory);
    patch->setProperty ("chat_history", conversationLists.chatHistory);
    // Written only when positive. A missing property reads as 0 in writePatch, so no notice is
    // given.
    if (conversationLists.leftOut > 0)
        patch->setProperty ("left_out_messages", conversationLists.leftOut);
    // Without a current sequence the file has no "demo_sequence", and PatchLibrary then files it
    // under "Other".
    if (sequencePlayer != nullptr)
        if (const auto* sequence = sequencePlayer->getCurrentSequence())
            patch->setProperty ("demo_sequence", sequence->id);
    return patch;
}

bool PatchManager::deserializeFromJson (const juce::var& patch, PatchConversation& conversation)
{
    // A wrong shape returns false before anything changes. Both load paths check the shape with
    // checkParsedPatch first.
    if (!isJsonObject (patch) || !isJsonObject (patch["parameters"]))
        return false;

    // Cleared here because applyParameters only adds to the list. The unreadable list is replaced
    // outright by the return value.
    outOfRangeValues.clear();
    unreadableValues = PatchFormat::applyParameters (apvts, patch["parameters"], &outOfRangeValues);

    // A name is a file name's worth of text; a longer one (a hand-made file, a hostile state) would be written
    // back with every save.
    name = patch["name"].toString().substring (0, maxNameLength);
    if (name.isEmpty())
        name = "Untitled";

    // A missing or unknown sequence id leaves the sequence already loaded in place.
    if (sequencePlayer != nullptr && patch.hasProperty ("demo_sequence"))
        if (const auto* sequence = DemoSequenceLibrary::getSequence (patch["demo_sequence"].toString()))
            sequencePlayer->loadSequence (sequence);

    // The conversation comes only from "chat_history"; "prompt_history" is not read here. The
    // assistant's history is rebuilt from the same messages.
    const auto messages = ChatMessageJson::listFromVar (patch["chat_history"]);
    conversation.restore (messages, assistantHistoryFor (messages));
    return true;
}

//==============================================================================
juce::Result PatchManager::writePatch (const juce::File& file, PatchConversation& conversation,
                                       const juce::String& nameInFile)
{
    // Each early return reports through describeSaveFailure, which repeats the checks to say which
    // one failed.
    const auto failure = [&file] { return juce::Result::fail (describeSaveFailure (file)); };

    const auto folder = file.getParentDirectory();
    // Catches an empty path, or a file with no parent folder.
    if (file.getFullPathName().isEmpty() || folder == juce::File())
        return failure();
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return failure();
    if (!PatchFiles::isWritable (folder) || (file.exists() && !PatchFiles::isWritable (file)))
        return failure();

    auto patch = serializeToJson (conversation);
    // Overrides the in-memory name serializeToJson wrote, so a copy carries its own name without
    // renaming the current patch.
    patch.getDynamicObject()->setProperty ("name", nameInFile);
    patch.getDynamicObject()->setProperty ("modified", SessionLogger::nowIso());
    if (!PatchFiles::replaceWithTextAtomically (file, PatchFormat::toOneLineJson (patch)))
        return failure();
    // Reached only after a successful write, so a failed save never adds the notice.
    tellOnceAboutLeftOutMessages (conversation, (int) patch["left_out_messages"]);
    return juce::Result::ok();
}

void PatchManager::tellOnceAboutLeftOutMessages (PatchConversation& conversation, int leftOut)
{
    // The flag is cleared by adoptPatch and resetToNewPatch, so the notice comes at most once per
    // patch. With leftOut 1 it reads "1 older one was".
    if (leftOut <= 0 || toldAboutLeftOutMessages)
        return;
    toldAboutLeftOutMessages = true;
    conversation.addMessage (
        ChatMessage::system ("This conversation is long: the saved patch keeps its newest messages, and " +
                             juce::String (leftOut) + (leftOut == 1 ? " older one was" : " older ones were") +
                             " left out of the file so it stays small enough to open again."));
}

juce::Result PatchManager::saveToFile (const juce::File& file, PatchConversation& conversation, bool adopt)
{
    // The file carries the name the patch is known by from now on, so reopening it shows what the window shows.
    const auto written = writePatch (file, conversation, file.getFileNameWithoutExtension());
    if (written.failed())
        return written;

    // A copy leaves currentFile, name and snapshot untouched: the patch stays dirty and still
    // points at its own file, and no patchChanged is sent.
    if (!adopt)
    {
        if (sessionLogger != nullptr)
            sessionLogger->logPatchSaved (file.getFileNameWithoutExtension() + " (copy)");
        return written;
    }

    // Name and file are set before the snapshot and patchChanged, so listeners see the new name
    // without an asterisk.
    currentFile = file;
    name = file.getFileNameWithoutExtension();
    takeSnapshot();
    if (sessionLogger != nullptr)
        sessionLogger->logPatchSaved (name);
    patchChanged();
    return written;
}

juce::Result PatchManager::quickSave (PatchConversation& conversation)
{
    // Callers reach this only after needsSaveAs is false, so currentFile exists and lies outside
    // the factory folder.
    const auto written = writePatch (currentFile, conversation, name);
    if (written.failed())
        return written; // the asterisk stays: the sound on disk is still the old one

    takeSnapshot();
    if (sessionLogger != nullptr)
        sessionLogger->logPatchSaved (name);
    patchChanged();
    return written;
}

juce::Result PatchManager::loadFromFile (const juce::File& file, PatchConversation& conversation)
{
    juce::var patch;
    const auto read = readPatchFile (file, patch);
    if (read.failed())
        return read;

    // The name comes from the file's "name" property, not from its file name.
    adoptPatch (patch, conversation);
    currentFile = file;
    if (sessionLogger != nullptr)
        sessionLogger->logPatchLoaded (name);
    patchChanged();
    // Loaded all the same: the rest of the sound is there, and the user learns which values to check.
    if (const auto notice = loadNotice(); notice.isNotEmpty() && dialogs.showWarning)
        dialogs.showWarning ("Patch Loaded", notice);
    return juce::Result::ok();
}

juce::String PatchManager::loadNotice() const
{
    // A clean load gives two empty parts, which are removed, so the notice is empty and no warning
    // appears.
    juce::StringArray parts{ PatchValueReader::describeUnreadable (unreadableValues),
                             PatchValueReader::describeClamped (outOfRangeValues) };
    parts.removeEmptyStrings();
    return parts.joinIntoString ("\n\n");
}

void PatchManager::adoptPatch (const juce::var& patch, PatchConversation& conversation)
{
    // Cleared before deserialising, so the newly loaded conversation can get its own left-out
    // notice.
    toldAboutLeftOutMessages = false;
    deserializeFromJson (patch, conversation);
    // The snapshot holds the values as applied, clamped ones included, so a loaded patch starts
    // clean.
    takeSnapshot();
    if (stateManager != nullptr)
    {
        // Runs after the parameters, because applyParameters records each write as the user's.
        // Restoring afterwards replaces those owners with the file's.
        stateManager->restoreOwnership (ownersFrom (patch["_ownership"]));
        stateManager->restoreLocks (locksFrom (patch["_locked"]));
    }
}

juce::String PatchManager::saveToText (PatchConversation& conversation) const
{
    // Without the clock's time stamps: an unchanged instrument saves the same bytes, which is how a host sees that
    // nothing changed.
    auto patch = serializeToJson (conversation);
    patch.getDynamicObject()->removeProperty ("created");
    patch.getDynamicObject()->removeProperty ("modified");
    return PatchFormat::toOneLineJson (patch);
}

juce::Result PatchManager::loadFromText (const juce::String& text, PatchConversation& conversation)
{
    juce::var patch;
    // Unlike loadFromFile, this leaves currentFile as it is, logs nothing and shows no load
    // notice.
    const auto parsed = parseGuardedJson (text, JsonSources::patchFile, patch);
    if (const auto checked = checkParsedPatch (parsed, patch); checked.failed())
        return checked;

    adoptPatch (patch, conversation);
    patchChanged();
    return juce::Result::ok();
}

void PatchManager::resetToNewPatch (PatchConversation& conversation)
{
    // Every known parameter returns to its default, and the host is told of each change.
    for (const auto& id : PatchFormat::allParameterIds())
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

    name = "Untitled";
    currentFile = juce::File();
    toldAboutLeftOutMessages = false;
    conversation.startNew();
    // The snapshot is taken at the defaults, so the blank patch starts clean. Ownership and locks
    // are reset after the values are set.
    takeSnapshot();
    if (stateManager != nullptr)
        stateManager->resetAllState();
    // A demo that goes on playing over the blank sound sounds like the old patch is still there.
    if (sequencePlayer != nullptr)
        sequencePlayer->stop();
    if (onNewPatch)
        onNewPatch();
    patchChanged();
}

//==============================================================================
bool PatchManager::needsSaveAs() const
{
    // Also true when the file was deleted after loading, since it then no longer exists.
    return !currentFile.existsAsFile() || currentFile.isAChildOf (PatchFiles::getFactoryPatchesDirectory());
}

void PatchManager::save (juce::Component* parent, PatchConversation& conversation)
{
    if (needsSaveAs())
    {
        saveAs (parent, conversation);
        return;
    }

    const auto saved = quickSave (conversation);
    if (saved.failed() && dialogs.showWarning)
        dialogs.showWarning ("Save Failed", saved.getErrorMessage());
}

void PatchManager::saveAs (juce::Component* parent, PatchConversation& conversation)
{
    openSaveChooser (parent, conversation, true, nullptr);
}

void PatchManager::saveAsCopy (juce::Component* parent, PatchConversation& conversation)
{
    openSaveChooser (parent, conversation, false, nullptr);
}

void PatchManager::openSaveChooser (juce::Component* parent, PatchConversation& conversation, bool adopt,
                                    std::function<void (bool saved)> done)
{
    // exchange returns the previous flag, so a second request while a chooser is open is dropped,
    // and its done callback never runs.
    if (chooserOpen.exchange (true))
        return;

    ChooserRequest request{ adopt ? "Save Patch As..." : "Save Patch As Copy...", true,
                            PatchFiles::getPatchesDirectory() };
    // A named patch (a factory one, above all, which cannot be written over) is offered under its own name in the
    // user's folder, so keeping a changed "Acid 303" takes one click.
    if (name != "Untitled")
        request.proposedFileName = juce::File::createLegalFileName (name) + ".json";
    // The callback can arrive after this manager is gone; the weak reference turns that into a
    // no-op. hadParent tells a call made without a parent apart from a parent that was destroyed.
    dialogs.chooseFile (request,
                        [self = juce::WeakReference<PatchManager> (this), hadParent = parent != nullptr,
                         safeParent = juce::Component::SafePointer<juce::Component> (parent), &conversation, adopt,
                         done = std::move (done)] (const juce::File& chosen)
                        {
                            if (self == nullptr)
                                return;
                            // Reset before the parent check, so a closed window cannot leave every
                            // later chooser blocked.
                            self->chooserOpen = false;
                            if (hadParent && safeParent == nullptr)
                                return; // the window closed while the chooser was open

                            const bool saved = self->finishSaveAs (chosen, conversation, adopt);
                            if (done)
                                done (saved);
                        });
}

bool PatchManager::finishSaveAs (const juce::File& chosen, PatchConversation& conversation, bool adopt)
{
    // An empty file means the chooser was cancelled; done then receives false.
    if (chosen == juce::File())
        return false;

    // "Acid" becomes "Acid.json", while a name with any other extension is kept as typed.
    const auto file = chosen.getFileExtension().isEmpty() ? chosen.withFileExtension (".json") : chosen;
    const auto saved = saveToFile (file, conversation, adopt);
    if (saved.failed() && dialogs.showWarning)
        dialogs.showWarning (adopt ? "Save Failed" : "Save Copy Failed", saved.getErrorMessage());
    return saved.wasOk();
}

void PatchManager::load (juce::Component* parent, PatchConversation& conversation)
{
    whenSafeToReplace (parent, conversation,
                       [this, &conversation]
                       {
                           const ChooserRequest request{ "Load Patch", false, PatchFiles::getPatchesDirectory() };
                           dialogs.chooseFile (
                               request,
                               [self = juce::WeakReference<PatchManager> (this), &conversation] (const juce::File& file)
                               {
                                   // A cancelled chooser passes an empty file, which loads
                                   // nothing.
                                   if (self != nullptr && file != juce::File())
                                       self->loadWithWarning (file, conversation);
                               });
                       });
}

void PatchManager::loadChosen (juce::Component* parent, PatchConversation& conversation, const juce::File& file)
{
    whenSafeToReplace (parent, conversation, [this, &conversation, file] { loadWithWarning (file, conversation); });
}

void PatchManager::loadWithWarning (const juce::File& file, PatchConversation& conversation)
{
    const auto loaded = loadFromFile (file, conversation);
    // describeLoadFailure can say nothing changed because readPatchFile fails before adoptPatch
    // runs.
    if (loaded.failed() && dialogs.showWarning)
        dialogs.showWarning ("Load Failed", describeLoadFailure (file, loaded.getErrorMessage()));
}

void PatchManager::init (juce::Component* parent, PatchConversation& conversation)
{
    whenSafeToReplace (parent, conversation, [this, &conversation] { resetToNewPatch (conversation); });
}

void PatchManager::whenSafeToReplace (juce::Component* parent, PatchConversation& conversation,
                                      std::function<void()> proceed)
{
    if (isDirty())
        promptUnsavedChanges (parent, conversation, std::move (proceed));
    else
        proceed();
}

void PatchManager::whenSafeToClose (juce::Component* parent, PatchConversation& conversation,
                                    std::function<void()> proceed)
{
    if (isDirty())
        promptUnsavedChanges (parent, conversation, std::move (proceed), saveChangesQuestion (name));
    else
        proceed();
}

void PatchManager::promptUnsavedChanges (juce::Component* parent, PatchConversation& conversation,
                                         std::function<void()> proceed, const juce::String& question)
{
    // With no question callback the answer is cancel, so proceed never runs and nothing unsaved is
    // replaced.
    const auto choice =
        dialogs.askAboutUnsavedChanges ? dialogs.askAboutUnsavedChanges (parent, question) : UnsavedChoice::cancel;
    if (choice == UnsavedChoice::cancel)
        return;
    if (choice == UnsavedChoice::discard)
    {
        proceed();
        return;
    }

    if (needsSaveAs())
    {
        // The chooser answers later; carrying on now would replace the sound before it is written.
        openSaveChooser (parent, conversation, true,
                         [proceed = std::move (proceed)] (bool saved)
                         {
                             if (saved)
                                 proceed();
                         });
        return;
    }

    // On a failed save the warning appears and proceed is not called, so the unsaved sound stays.
    const auto saved = quickSave (conversation);
    if (saved.wasOk())
        proceed();
    else if (dialogs.showWarning)
        dialogs.showWarning ("Save Failed", saved.getErrorMessage());
}

void PatchManager::patchChanged()
{
    if (onPatchChanged)
        onPatchChanged();
}

//==============================================================================
void PatchManager::installFactoryPresets()
{
    // A failed install only writes a diagnostic line; the user sees no dialog.
    if (!FactoryPresets::installInto (PatchFiles::getFactoryPatchesDirectory()))
        writeDiagnosticLine ("PatchManager: could not install every factory patch into " +
                             PatchFiles::getFactoryPatchesDirectory().getFullPathName());
}

// Checks in the same order as writePatch, and also tells a read-only disk apart from missing
// permission. The last message covers a write that failed after every check passed.
juce::String PatchManager::describeSaveFailure (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return "The target path is empty or invalid.";

    const auto folder = file.getParentDirectory();
    if (folder == juce::File() || !folder.isDirectory())
        return "The destination folder does not exist:\n" + folder.getFullPathName();
    if (PatchFiles::isOnReadOnlyMount (folder))
        return "The destination folder is on a read-only disk:\n" + folder.getFullPathName();
    if (!PatchFiles::isWritable (folder))
        return "You do not have permission to write to:\n" + folder.getFullPathName();
    if (file.exists() && !PatchFiles::isWritable (file))
        return "The destination file is read-only:\n" + file.getFullPathName();
    return "Could not write to:\n" + file.getFullPathName() + "\n\nCheck free disk space and antivirus restrictions.";
}

juce::String PatchManager::describeLoadFailure (const juce::File& file, const juce::String& reason)
{
    return "Could not load the patch:\n" + file.getFullPathName() + "\n\n" + reason + "\nNothing was changed.";
}

juce::String PatchManager::unsavedChangesQuestion()
{
    return "Current patch has unsaved changes. Save before continuing?";
}

juce::String PatchManager::saveChangesQuestion (const juce::String& patchName)
{
    return "Save changes to " + patchName + "?";
}
