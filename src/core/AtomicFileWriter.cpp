#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Makes the rename itself survive a power cut; a failure here does not undo the replacement, so it is ignored.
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

bool writeAllBytes (int fd, const char* data, size_t size)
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

bool writeFileAtomically (const juce::File& target, const juce::String& text, mode_t permissions)
{
    const auto folder = target.getParentDirectory();
    if (!folder.createDirectory().wasOk())
        return false;

    // mkstemp creates the file exclusively with mode 0600, so its contents are never readable by others, not even
    // for a moment; wider permissions are granted only once the file is complete.
    auto pattern = folder.getChildFile ("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return false;

    const bool written = writeAllBytes (fd, text.toRawUTF8(), text.getNumBytesAsUTF8()) &&
                         ::fchmod (fd, permissions) == 0 && ::fsync (fd) == 0;
    const bool closed = ::close (fd) == 0;

    if (!written || !closed || ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (pattern.c_str());
        return false;
    }

    syncFolder (folder);
    return true;
}
