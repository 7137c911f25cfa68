#pragma once

// How much of each prompt a one-slot local engine can take from its cache over a scripted conversation.
void benchmarkRequestShapes();
