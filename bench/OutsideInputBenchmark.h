#pragma once

// Time to accept or refuse the slowest outside input of each kind Tembra reads: settings, a patch, a plugin state,
// a model's reply and a model list. Each should take at most a second, even at its size cap.
void benchmarkOutsideInputs();
