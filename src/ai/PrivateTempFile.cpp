#include "ai/PrivateTempFile.h"

#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

// The shared temporary folder lets anyone create names in it, so a folder already there is used only when it is
// a real folder (not a link), the user's own and closed to everyone else.
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info
    {
    };
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Whether the file is locked by a living process; a file that cannot be opened counts as in use.
bool isInUse (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true;
    const bool locked = ::flock (fd, LOCK_EX | LOCK_NB) != 0;
    ::close (fd);
    return locked;
}

// Request and curl config files of earlier versions, which wrote them straight into the temporary folder.
bool isEarlierVersionsRequestFile (const juce::File& file)
{
    const auto name = file.getFileName();
    if (!name.startsWith ("tembra_") || !(name.endsWith (".json") || name.endsWith (".conf")))
        return false;
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}
} // namespace

juce::File PrivateTempFile::privateFolder()
{
    const auto folder = temporaryFolder().getChildFile ("tembra-" + juce::String ((int) ::getuid()));
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder (folder) ? folder : juce::File();
}

PrivateTempFile::PrivateTempFile (const juce::String& stem, const juce::String& extension, const juce::String& content)
{
    const auto folder = privateFolder();
    if (folder == juce::File())
        return;

    const auto pattern = folder.getChildFile (stem + "_XXXXXX" + extension).getFullPathName().toStdString();
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back ('\0');

    // mkostemps creates the file with O_CREAT | O_EXCL and mode 0600; the lock is taken before a byte is written.
    // Closed on exec: a curl child holding the lock would keep a dead process's file looking alive.
    const auto fd = ::mkostemps (name.data(), (int) extension.getNumBytesAsUTF8(), O_CLOEXEC);
    if (fd < 0)
        return;

    const auto* utf8 = content.toRawUTF8();
    if (::flock (fd, LOCK_EX) == 0 && writeAllBytes (fd, utf8, content.getNumBytesAsUTF8()))
    {
        path = juce::String::fromUTF8 (name.data());
        lockedDescriptor = fd;
        return;
    }
    ::unlink (name.data());
    ::close (fd);
}

PrivateTempFile::~PrivateTempFile()
{
    if (path.isNotEmpty())
        ::unlink (path.toRawUTF8());
    if (lockedDescriptor >= 0)
        ::close (lockedDescriptor);
}

int PrivateTempFile::removeStaleFiles()
{
    int removed = 0;
    if (const auto folder = privateFolder(); folder != juce::File())
        for (const auto& file :
             folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (!isInUse (file) && file.deleteFile())
                ++removed;

    for (const auto& file :
         temporaryFolder().findChildFiles (juce::File::findFiles, false, "tembra_*", juce::File::FollowSymlinks::no))
        if (isEarlierVersionsRequestFile (file) && file.deleteFile())
            ++removed;
    return removed;
}
