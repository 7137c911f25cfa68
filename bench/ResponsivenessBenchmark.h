#pragma once

// Wall-clock time until the assistant's network paths give up or report a missing service.
void benchmarkResponsiveness();
