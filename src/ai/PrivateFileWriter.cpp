#include "ai/PrivateFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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

bool writePrivateFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto folder = target.getParentDirectory();
    if (!folder.createDirectory().wasOk())
        return false;

    // mkstemp creates the file exclusively with mode 0600, so the contents are never readable by others, not even
    // for a moment before a chmod.
    auto pattern = folder.getChildFile ("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return false;

    const auto* utf8 = text.toRawUTF8();
    const bool written = writeAll (fd, utf8, text.getNumBytesAsUTF8()) && ::fsync (fd) == 0;
    const bool closed = ::close (fd) == 0;

    if (!written || !closed || ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (pattern.c_str());
        return false;
    }

    syncFolder (folder);
    return true;
}
