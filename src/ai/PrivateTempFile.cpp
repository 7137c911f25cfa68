#include "ai/PrivateTempFile.h"

#include "core/AtomicFileWriter.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

PrivateTempFile::PrivateTempFile (const juce::String& stem, const juce::String& extension, const juce::String& content)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto pattern = folder.getChildFile (stem + "_XXXXXX" + extension).getFullPathName().toStdString();
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back ('\0');

    // mkstemps creates the file with O_CREAT | O_EXCL and mode 0600.
    const auto fd = ::mkstemps (name.data(), (int) extension.getNumBytesAsUTF8());
    if (fd < 0)
        return;

    const auto* utf8 = content.toRawUTF8();
    const bool ok = writeAllBytes (fd, utf8, content.getNumBytesAsUTF8());
    const bool closed = ::close (fd) == 0;
    if (ok && closed)
        path = juce::String::fromUTF8 (name.data());
    else
        ::unlink (name.data());
}

PrivateTempFile::~PrivateTempFile()
{
    if (path.isNotEmpty())
        ::unlink (path.toRawUTF8());
}
