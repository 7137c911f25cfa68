#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder this process cannot write into. Tests run as the administrator, whom permission bits do not stop, so
// the folder is marked immutable instead; an ordinary user gets a folder without write permission.
class UnwritableFolder
{
public:
    explicit UnwritableFolder (const juce::File& path) : folder (path)
    {
        folder.createDirectory();
        if (::geteuid() != 0)
            usable = ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0;
        else
            usable = setImmutable (true);
    }

    ~UnwritableFolder()
    {
        if (::geteuid() != 0)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        else if (usable)
            setImmutable (false);
    }

    bool isUsable() const noexcept { return usable; }

private:
    bool setImmutable (bool on)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return done;
    }

    juce::File folder;
    bool usable = false;
};
