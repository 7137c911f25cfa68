#pragma once

// CPU time the calling thread has used, in seconds: what a render costs, unlike wall time, does not grow when other
// programs share the cores.
double threadCpuSeconds();
