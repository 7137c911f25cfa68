/*
 * Finds the patch folders in the user's application data directory, creating them on demand. It
 * asks the operating system directly, through access and statvfs, whether a path can be written.
 * Writes go through the shared atomic writer.
 */
#include "patches/PatchFiles.h"

#include "core/AtomicFileWriter.h"

#include <sys/statvfs.h>
#include <unistd.h>

namespace PatchFiles
{
namespace
{
juce::File existingFolder (const juce::File& folder)
{
    // The result of createDirectory is ignored, so the folder is returned even when it could not
    // be made, and the failure only shows up when something is written there.
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}
} // namespace

juce::File getPatchesDirectory()
{
    return existingFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                               .getChildFile ("Tembra")
                               .getChildFile ("patches"));
}

juce::File getFactoryPatchesDirectory()
{
    return existingFolder (getPatchesDirectory().getChildFile ("factory"));
}

bool isWritable (const juce::File& fileOrFolder)
{
    // An empty path is refused before access is called; access returns 0 only when writing is
    // permitted.
    return fileOrFolder.getFullPathName().isNotEmpty() &&
           ::access (fileOrFolder.getFullPathName().toRawUTF8(), W_OK) == 0;
}

bool isOnReadOnlyMount (const juce::File& fileOrFolder)
{
    struct statvfs info
    {
    };
    // If statvfs fails, for example on a path that does not exist, the answer is not read-only.
    return ::statvfs (fileOrFolder.getFullPathName().toRawUTF8(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

bool replaceWithTextAtomically (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target, text, 0644);
}
} // namespace PatchFiles
