#pragma once

#include "support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

// Points HOME (and the XDG folders derived from it) at a fresh temporary folder for the lifetime of the object,
// so the code under test reads and writes real files without touching the developer's own data.
class TemporaryHome
{
public:
    TemporaryHome() : folder (createUniqueTempFolder ("tembra-home"))
    {
        jassert (folder.isDirectory());
        remember ("HOME");
        remember ("XDG_CONFIG_HOME");
        remember ("XDG_DATA_HOME");
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
    }

    ~TemporaryHome()
    {
        for (auto& saved : savedVariables)
        {
            if (saved.wasSet)
                ::setenv (saved.name.toRawUTF8(), saved.value.toRawUTF8(), 1);
            else
                ::unsetenv (saved.name.toRawUTF8());
        }
        folder.deleteRecursively();
    }

    const juce::File& path() const noexcept { return folder; }

    // The user data folder Tembra uses under this HOME.
    juce::File tembraFolder() const
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tembra");
    }

private:
    struct SavedVariable
    {
        juce::String name, value;
        bool wasSet = false;
    };

    void remember (const char* name)
    {
        const char* value = std::getenv (name);
        savedVariables.add ({ name, value != nullptr ? juce::String (value) : juce::String(), value != nullptr });
    }

    juce::File folder;
    juce::Array<SavedVariable> savedVariables;
};
