/*
 * Builds one command's JSON report. The constructor records the command and the bundle's format
 * and path, set adds findings under any key, and fail collects reasons. finish writes the
 * collected reasons as the "failures" list and returns the object as a var, so call it after the
 * last fail.
 */
#pragma once

#include "HostCommands.h"
#include "PluginLoader.h"

// Collects one command's findings into the JSON report.
class Report
{
public:
    Report (const HostOptions& options) : object (new juce::DynamicObject())
    {
        object->setProperty ("command", options.command);
        object->setProperty ("format", formatName (formatOfBundle (options.plugin)));
        object->setProperty ("plugin", options.plugin.getFullPathName());
    }

    void set (const juce::Identifier& key, const juce::var& value) { object->setProperty (key, value); }
    void fail (const juce::String& reason) { failures.add (reason); }
    bool failed() const { return !failures.isEmpty(); }

    juce::var finish()
    {
        object->setProperty ("failures", failures);
        return juce::var (object.get());
    }

private:
    juce::DynamicObject::Ptr object;
    juce::Array<juce::var> failures;
};
