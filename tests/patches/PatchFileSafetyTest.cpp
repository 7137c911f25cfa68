/*
 * Checks what happens when writing a patch fails: each failure shows one titled warning that names
 * the cause, the bound file and its unsaved mark stay as they were, the old file stays whole and
 * no temporary file is left. The rig's dialogs record warnings and keep each chooser callback
 * until choose() answers it, so a Save As or Save Copy only writes once the test picks a file. The
 * read-only case runs in a forked child that has its own mount namespace.
 */
#include "patches/PatchFiles.h"
#include "patches/PatchFixture.h"
#include "support/FileSizeLimit.h"
#include "support/UnwritableFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TEST (PatchFileSafety, SaveAsIntoAnUnwritableFolderKeepsTheBinding)
{
    TemporaryHome home;
    PatchRig rig;
    const auto bound = PatchFiles::getPatchesDirectory().getChildFile ("bound.json");
    // Binding the manager to bound.json gives it a current file that a failed Save As must keep,
    // and the parameter change after it marks the patch unsaved, hence the "bound*" expected
    // below.
    ASSERT_TRUE (rig.patches.saveToFile (bound, rig.conversation, true).wasOk());
    rig.set ("filter_cutoff", 1000.0f);

    const auto lockedFolder = home.path().getChildFile ("locked");
    UnwritableFolder unwritable (lockedFolder);
    // If the folder stays writable, the permission failure cannot happen, so the test is skipped
    // instead of failing.
    if (!unwritable.isUsable())
        GTEST_SKIP() << "this file system cannot make a folder unwritable";

    // saveAs only opens the chooser, and the write and its warning happen inside choose().
    rig.patches.saveAs (nullptr, rig.conversation);
    rig.choose (lockedFolder.getChildFile ("new"));

    ASSERT_EQ (rig.warnings.size(), 1u);
    EXPECT_EQ (rig.warnings[0].first, "Save Failed");
    // The permission message names the folder that refused the write, not the file that was asked
    // for.
    EXPECT_EQ (rig.warnings[0].second, "You do not have permission to write to:\n" + lockedFolder.getFullPathName());
    EXPECT_EQ (rig.patches.getCurrentFile(), bound);
    EXPECT_EQ (rig.patches.getDisplayName(), "bound*");
    EXPECT_FALSE (lockedFolder.getChildFile ("new.json").exists());

    // The copy variant fails the same way but has its own warning title.
    rig.patches.saveAsCopy (nullptr, rig.conversation);
    rig.choose (lockedFolder.getChildFile ("copy.json"));
    ASSERT_EQ (rig.warnings.size(), 2u);
    EXPECT_EQ (rig.warnings[1].first, "Save Copy Failed");
}

TEST (PatchFileSafety, FailureTextsNameWhatWentWrong)
{
    TemporaryHome home;
    const auto aFile = home.path().getChildFile ("plain.txt");
    aFile.replaceWithText ("x");
    const auto folder = home.path().getChildFile ("writable");
    folder.createDirectory();

    // The three cases are an empty File, a parent that is a plain file (reported as a missing
    // folder, naming that file's path), and a writable folder, where the reason is unknown and the
    // generic hint is given.
    EXPECT_EQ (PatchManager::describeSaveFailure (juce::File()), "The target path is empty or invalid.");
    EXPECT_EQ (PatchManager::describeSaveFailure (aFile.getChildFile ("x.json")),
               "The destination folder does not exist:\n" + aFile.getFullPathName());
    EXPECT_EQ (PatchManager::describeSaveFailure (folder.getChildFile ("x.json")),
               "Could not write to:\n" + folder.getChildFile ("x.json").getFullPathName() +
                   "\n\nCheck free disk space and antivirus restrictions.");

    // A path under a plain file cannot be created, and saving there reports the folder.
    PatchRig rig;
    const auto result = rig.patches.saveToFile (aFile.getChildFile ("x.json"), rig.conversation, true);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "The destination folder does not exist:\n" + aFile.getFullPathName());
    // The failed saveToFile never bound the manager, so its current file is still empty.
    EXPECT_EQ (rig.patches.getCurrentFile(), juce::File());
}

TEST (PatchFileSafety, InterruptedSaveNeverLeavesATruncatedPatch)
{
    TemporaryHome home;
    PatchRig rig;
    // Twenty messages push the file past 2000 characters, so the 1024-byte limit below is sure to
    // cut the new text off in the middle.
    for (int i = 0; i < 20; ++i)
        rig.conversation.messages.push_back (ChatMessage::user ("a request that makes the patch file longer"));
    const auto file = PatchFiles::getPatchesDirectory().getChildFile ("precious.json");
    ASSERT_TRUE (rig.patches.saveToFile (file, rig.conversation, true).wasOk());
    const auto before = file.loadFileAsString();
    ASSERT_GT (before.length(), 2000);

    rig.set ("filter_cutoff", 700.0f);
    {
        // The limit lasts only until the closing brace, and both the quick save and the copy must
        // fail inside it.
        FileSizeLimit limit (1024); // the new text stops after a kilobyte, like a disk running full
        rig.patches.save (nullptr, rig.conversation);
        rig.patches.saveAsCopy (nullptr, rig.conversation);
        rig.choose (PatchFiles::getPatchesDirectory().getChildFile ("copy.json"));
    }

    // The old text has to survive byte for byte, so the new text cannot have been written straight
    // over the target.
    EXPECT_EQ (file.loadFileAsString(), before) << "the old patch is still whole";
    EXPECT_TRUE (juce::JSON::parse (before).isObject());
    EXPECT_FALSE (PatchFiles::getPatchesDirectory().getChildFile ("copy.json").exists());
    // Listing every file in the patches folder must give only the original, so neither the failed
    // save nor the failed copy left a partial or temporary file.
    const auto files = PatchFiles::getPatchesDirectory().findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ (files, juce::Array<juce::File>{ file }) << "no temporary file is left behind";

    ASSERT_EQ (rig.warnings.size(), 2u);
    EXPECT_EQ (rig.warnings[0].first, "Save Failed");
    EXPECT_EQ (rig.warnings[0].second, "Could not write to:\n" + file.getFullPathName() +
                                           "\n\nCheck free disk space and antivirus restrictions.");
    EXPECT_EQ (rig.warnings[1].first, "Save Copy Failed");
    EXPECT_EQ (rig.patches.getDisplayName(), "precious*") << "a failed save keeps the asterisk";

    // With room again the same quick save goes through.
    rig.patches.save (nullptr, rig.conversation);
    EXPECT_EQ (rig.warnings.size(), 2u);
    EXPECT_EQ (rig.patches.getDisplayName(), "precious");
    // The saved cutoff is compared with a tolerance because the file stores a rounded number.
    EXPECT_NEAR ((double) juce::JSON::parse (file.loadFileAsString())["parameters"]["filter_cutoff"], 700.0, 0.05);
}

TEST (PatchFileSafety, TemporaryFileNeverTouchesAFileBesideTheTarget)
{
    TemporaryHome home;
    const auto folder = home.path().getChildFile ("p");
    folder.createDirectory();
    // A stranger's .tmp file already sits beside the target, and the atomic write must neither use
    // it as its temporary file nor remove it.
    folder.getChildFile ("song.tmp").replaceWithText ("someone else's");
    const auto target = folder.getChildFile ("song.json");

    ASSERT_TRUE (PatchFiles::replaceWithTextAtomically (target, "{}"));
    EXPECT_EQ (target.loadFileAsString(), "{}");
    EXPECT_EQ (folder.getChildFile ("song.tmp").loadFileAsString(), "someone else's");
    // Exactly two files remain: the target and the stranger's file.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2);
}

// On a disk mounted read-only no permission would help, so the failure says what it is. The mount is made in a
// private mount namespace of a child process, which needs the administrator.
TEST (PatchFileSafety, AReadOnlyMountIsCalledReadOnly)
{
    TemporaryHome home;
    const auto mountPoint = home.path().getChildFile ("usb-stick");
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());

    // A pipe carries the message out of the child, because the read-only mount exists only in the
    // child's namespace and the parent cannot call describeSaveFailure against it.
    int text[2];
    ASSERT_EQ (::pipe (text), 0);
    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        ::close (text[0]);
        // The child unshares its mounts and makes / recursively private, so the read-only tmpfs
        // mounted over the folder stays in the child; any failure exits with 3, which the parent
        // treats as a reason to skip.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_RDONLY, nullptr) != 0)
            ::_exit (3);
        const auto message = PatchManager::describeSaveFailure (mountPoint.getChildFile ("Bass.json"));
        // _exit ends the forked child without running the copied process's exit handlers.
        [[maybe_unused]] const auto written = ::write (text[1], message.toRawUTF8(), message.getNumBytesAsUTF8());
        ::_exit (0);
    }
    ::close (text[1]);
    juce::MemoryBlock received;
    char buffer[512];
    // The loop reads until end of file, which arrives once the child has written the message and
    // exited.
    for (ssize_t count; (count = ::read (text[0], buffer, sizeof (buffer))) > 0;)
        received.append (buffer, (size_t) count);
    ::close (text[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    if (WIFEXITED (status) && WEXITSTATUS (status) == 3)
        GTEST_SKIP() << "no private mounts here (needs the administrator)";

    EXPECT_EQ (received.toString(), "The destination folder is on a read-only disk:\n" + mountPoint.getFullPathName());
}
