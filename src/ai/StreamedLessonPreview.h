#pragma once

#include "ai/AIProvider.h"

#include <juce_core/juce_core.h>

// What the waiting bubble says while a reply streams in: first that the model is writing and how far it has got,
// then, for a reply that carries a lesson, the lesson's words as they are written.
namespace StreamedLessonPreview
{
// The "explanation" text of a reply object that is still being written, up to its last whole word; the whole text
// once its closing quote has arrived; empty before it begins.
juce::String lessonSoFar (const juce::String& partialReply);

juce::String waitingText (const ReplyProgress& progress, ReplyKind kind);
} // namespace StreamedLessonPreview
