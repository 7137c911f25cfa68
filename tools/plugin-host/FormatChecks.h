#pragma once

#include "HostReport.h"

// The checks of how the plugin behaves in a host beyond playing: instances coming and going while another plays,
// choices picked by the values a host reads from the bundle, the values a host shows, stepped parameters.

// churn: instances made, given a state, played, checked and ended one after the other on a thread that is not the
// host's message thread, while another instance plays on its own audio thread.
void churn (Report& report, const HostOptions& options);

// choices (LV2): every label of every choice parameter, set by the value the bundle's Turtle gives that label, must
// be the label the plugin then holds.
void choices (Report& report, const HostOptions& options);

// values: what a host reads for each parameter right after instantiation, and after a restore, is the plugin's own
// value.
void valuesShown (Report& report, const HostOptions& options);

// steps: the whole-number parameters tell the host they move in steps, and a value a host sets between two steps
// leaves the plugin on a step.
void steps (Report& report, const HostOptions& options);
