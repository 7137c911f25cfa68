#pragma once

#include "support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Sends everything written to the standard error stream into a temporary file for the lifetime of the object,
// so a test can read the diagnostic lines the code wrote.
class StderrCapture
{
public:
    StderrCapture() : folder (createUniqueTempFolder ("tembra-stderr")), file (folder.getChildFile ("stderr.log"))
    {
        std::fflush (stderr);
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return;
        savedDescriptor = ::dup (STDERR_FILENO);
        ::dup2 (fd, STDERR_FILENO);
        ::close (fd);
    }

    ~StderrCapture()
    {
        restore();
        folder.deleteRecursively();
    }

    juce::String text() const
    {
        std::fflush (stderr);
        return file.loadFileAsString();
    }

private:
    void restore()
    {
        if (savedDescriptor < 0)
            return;
        std::fflush (stderr);
        ::dup2 (savedDescriptor, STDERR_FILENO);
        ::close (savedDescriptor);
        savedDescriptor = -1;
    }

    juce::File folder, file;
    int savedDescriptor = -1;
};
