#pragma once

#include <juce_core/juce_core.h>

// Where patches live and how they reach the disk.
namespace PatchFiles
{
// "patches" in Tembra's data folder, and its "factory" subfolder; both are created when missing.
juce::File getPatchesDirectory();
juce::File getFactoryPatchesDirectory();

// Whether the operating system would let this process write there. Asked of the system itself: the framework's
// own check answers yes for every path when the program runs as the administrator, even on a read-only disk.
bool isWritable (const juce::File& fileOrFolder);
// Whether the file or folder lies on a file system mounted read-only, where no permission would help.
bool isOnReadOnlyMount (const juce::File& fileOrFolder);

// Replaces `target` with `text` without ever leaving a half-written patch behind: the text goes to a fresh hidden
// file beside the target, is flushed to disk and only then renamed over the target. On failure the temporary file
// is removed and the target is exactly as it was.
bool replaceWithTextAtomically (const juce::File& target, const juce::String& text);
} // namespace PatchFiles
