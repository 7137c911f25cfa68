#pragma once

#include "instrument/SoundMatchWork.h"

#include <memory>

// Tembra's own matcher behind the runner's interface: target analysis, the parameter search and the steering
// search, each rendering on offline engines of its own.
std::unique_ptr<SoundMatchWork> makeSoundMatchEngine();
