#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// Replaces `target` with `text` (UTF-8, no byte-order mark) so that the file is never seen half-written: the text
// goes to a new file in the same folder, created exclusively and never readable beyond `permissions`, is flushed to
// disk and then renamed over the target. On any failure the previous file stays as it was and no temporary file is
// left behind. Creates the parent folder when it is missing. Returns whether the target now holds the text.
bool writeFileAtomically (const juce::File& target, const juce::String& text, mode_t permissions);

// Settings hold an API key: owner-only.
inline bool writePrivateFileAtomically (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target, text, 0600);
}

// Removes the temporary files writes into `folder` left behind when their process died mid-write (killed, power
// cut): files of the writer's own naming that no living writer holds and that are more than a few seconds old.
// Every write cleans its own folder first; a start cleans Tembra's folders. Returns how many files it removed.
int removeStaleTemporaryFiles (const juce::File& folder);

// Writes every byte, retrying after interruptions; false when the disk refuses.
bool writeAllBytes (int fd, const char* data, size_t size);
