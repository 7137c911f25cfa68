#pragma once

#include "engine/AntiAliasedTanh.h"

// Shapers built while one lives take the four-lane path even where the processor offers eight lanes, so a test
// can check both paths on one machine.
struct FourLanePathOnly
{
    FourLanePathOnly() { AntiAliasedTanh::useFourLanePathOnly (true); }
    ~FourLanePathOnly() { AntiAliasedTanh::useFourLanePathOnly (false); }
    FourLanePathOnly (const FourLanePathOnly&) = delete;
    FourLanePathOnly& operator= (const FourLanePathOnly&) = delete;
};
