#pragma once

#include <juce_core/juce_core.h>

// Replaces `target` with `text` (UTF-8, no byte-order mark) so that the file is readable by its owner only and is
// never seen half-written: the text goes to a new owner-only file in the same folder, is flushed to disk and then
// renamed over the target. On any failure the previous file stays as it was and no temporary file is left behind.
// Creates the parent folder when it is missing. Returns whether the target now holds the text.
bool writePrivateFileAtomically (const juce::File& target, const juce::String& text);
