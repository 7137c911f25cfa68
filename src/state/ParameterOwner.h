#pragma once

#include <cstdint>

// Who set a parameter last. The numeric values are stable: patch files store them.
enum class ParameterOwner : std::int32_t
{
    Default = 0,
    AI = 1,
    User = 2
};
