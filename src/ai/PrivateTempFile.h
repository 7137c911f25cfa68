#pragma once

#include <juce_core/juce_core.h>

// A file only its owner can read (mode 0600) in Tembra's own private folder inside the system temporary folder
// (mode 0700, owned by the user), with a unique name made from a stem, a random part and an extension. It is
// created exclusively, so a name someone else prepared is never reused and two requests in flight never share a
// file. The file is removed when the object goes away; while it exists it is locked, so that a start of Tembra can
// tell the files of a process that died (killed mid-request, with a key in them) from those still in use.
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

    // The private folder, created when missing; no file when it cannot be made private (another user's folder,
    // or a link, in its place).
    static juce::File privateFolder();

    // Removes files left behind by processes that died while a request ran, and request files earlier versions
    // left loose in the temporary folder. Files still in use are kept. Returns how many were removed.
    static int removeStaleFiles();

private:
    juce::String path;
    int lockedDescriptor = -1;
};
