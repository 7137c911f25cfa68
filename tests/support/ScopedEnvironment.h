/*
 * Sets one environment variable for the object's lifetime and afterwards either restores its old
 * value or removes it.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Sets one environment variable for the lifetime of the object and restores the previous state afterwards.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value) : name (variableName)
    {
        // Whether the variable existed is recorded separately, so a variable that was set to an
        // empty value is restored rather than removed.
        if (const char* old = std::getenv (name))
        {
            wasSet = true;
            previous = old;
        }
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (wasSet)
            ::setenv (name, previous.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, so the caller's string must outlive the object.
    const char* name;
    juce::String previous;
    bool wasSet = false;
};
