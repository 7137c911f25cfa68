#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Temporary files are named ".<target>.tembra-XXXXXX", so they are told apart from anything else in a user's
// folder; earlier versions wrote ".<target>.XXXXXX".
const juce::String temporaryMarker (".tembra-");
constexpr int randomPartLength = 6;

// A writer holds the lock on its temporary file from the moment it exists until it is renamed or removed; the
// age check covers the instant between creating and locking it.
constexpr juce::int64 youngestStaleFileMs = 5 * 1000;
// Files of the earlier naming were never locked: only those clearly older than any write in progress go.
constexpr juce::int64 youngestEarlierStyleFileMs = 10 * 60 * 1000;

bool isRandomPart (const juce::String& text)
{
    return text.length() == randomPartLength &&
           text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

// How old a temporary file must be to count as stale; negative for a file of another naming.
juce::int64 staleAgeFor (const juce::String& name)
{
    if (!name.startsWithChar ('.'))
        return -1;
    if (const auto marker = name.lastIndexOf (temporaryMarker); marker > 1)
        return isRandomPart (name.substring (marker + temporaryMarker.length())) ? youngestStaleFileMs : -1;

    const auto dot = name.lastIndexOfChar ('.');
    const auto target = name.substring (1, dot);
    const bool earlierTarget = target.endsWith (".json") || target.endsWith (".xml") || target == ".version";
    return dot > 1 && earlierTarget && isRandomPart (name.substring (dot + 1)) ? youngestEarlierStyleFileMs : -1;
}

bool isHeldByAWriter (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true;
    const bool held = ::flock (fd, LOCK_EX | LOCK_NB) != 0;
    ::close (fd);
    return held;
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

int removeStaleTemporaryFiles (const juce::File& folder)
{
    int removed = 0;
    const auto now = juce::Time::currentTimeMillis();
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no))
    {
        const auto staleAge = staleAgeFor (file.getFileName());
        if (staleAge < 0 || now - file.getLastModificationTime().toMilliseconds() < staleAge || file.isSymbolicLink())
            continue;
        if (!isHeldByAWriter (file) && file.deleteFile())
            ++removed;
    }
    return removed;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text, mode_t permissions)
{
    const auto folder = target.getParentDirectory();
    if (!folder.createDirectory().wasOk())
        return false;
    removeStaleTemporaryFiles (folder);

    // mkostemp creates the file exclusively with mode 0600, so its contents are never readable by others, not even
    // for a moment; wider permissions are granted only once the file is complete.
    auto pattern =
        folder.getChildFile ("." + target.getFileName() + temporaryMarker + "XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    const bool written = ::flock (fd, LOCK_EX) == 0 && writeAllBytes (fd, text.toRawUTF8(), text.getNumBytesAsUTF8()) &&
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
