#pragma once

#include <juce_core/juce_core.h>

// A file in the system temporary folder that only its owner can read (mode 0600), with a unique name made from
// a stem, a random part and an extension. It is created exclusively, so a name that someone else prepared or
// linked in the shared folder is never reused, and two requests in flight never share a file. The file is
// removed when the object goes away.
class PrivateTempFile
{
public:
    PrivateTempFile (const juce::String& stem, const juce::String& extension, const juce::String& content);
    ~PrivateTempFile();

    PrivateTempFile (const PrivateTempFile&) = delete;
    PrivateTempFile& operator= (const PrivateTempFile&) = delete;

    // False when the file could not be created or written; the path is then empty.
    bool isValid() const noexcept { return path.isNotEmpty(); }
    const juce::String& getPath() const noexcept { return path; }

private:
    juce::String path;
};
