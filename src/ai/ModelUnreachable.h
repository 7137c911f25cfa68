#pragma once

#include "ai/AIProvider.h"

// Which failures of a model request mean the model cannot be reached at all, so the built-in assistant may answer
// in its place: no connection (refused, no route, unknown host), no answer in time, no curl to reach it with, a
// rate or quota limit, and a key the service rejects. A reply the model did send but that could not be read, a
// stopped request, or a reply cut off at its length limit are not: the model is there, and its own error says more.
namespace ModelUnreachable
{
bool isUnreachable (const AIResponse& failure);
} // namespace ModelUnreachable
