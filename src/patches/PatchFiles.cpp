#include "patches/PatchFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace PatchFiles
{
namespace
{
juce::File existingFolder (const juce::File& folder)
{
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}

// Makes the rename itself durable; a failure here does not undo the replacement, so it is not an error.
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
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
    return fileOrFolder.getFullPathName().isNotEmpty() &&
           ::access (fileOrFolder.getFullPathName().toRawUTF8(), W_OK) == 0;
}

bool replaceWithTextAtomically (const juce::File& target, const juce::String& text)
{
    const auto folder = target.getParentDirectory();
    const auto temporary = folder.getNonexistentChildFile (target.getFileNameWithoutExtension(), ".tmp", false);
    const auto temporaryPath = temporary.getFullPathName();

    const int fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    const bool written = writeAll (fd, text.toRawUTF8(), text.getNumBytesAsUTF8()) && ::fsync (fd) == 0;
    const bool closed = ::close (fd) == 0;

    if (!written || !closed || ::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return false;
    }

    syncFolder (folder);
    return true;
}
} // namespace PatchFiles
