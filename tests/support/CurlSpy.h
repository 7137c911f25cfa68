#pragma once

#include "support/ScopedEnvironment.h"
#include "support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

// Puts a "curl" in front of the real one on PATH for the lifetime of the object. It records, for every call, the
// arguments it was given, the permission bits of the files named after "-K" and "-d @", and the config file's
// text, all while curl is running; then it runs the real curl unchanged.
class CurlSpy
{
public:
    struct Call
    {
        juce::StringArray arguments;
        juce::StringArray filesWithModes; // "<octal mode> <path>" for each file handed to curl
        juce::String configText;

        juce::String argumentAfter (const juce::String& option) const
        {
            const auto index = arguments.indexOf (option);
            return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : juce::String();
        }
    };

    CurlSpy() : folder (createUniqueTempFolder ("tembra-curl-spy"))
    {
        folder.getChildFile ("calls").createDirectory();
        const auto realCurl = findOnPath ("curl");
        const auto script = folder.getChildFile ("curl");
        const auto logPattern = folder.getChildFile ("calls").getFullPathName() + "/call-$$";
        const juce::StringArray lines{
            "#!/bin/sh",
            "log=\"" + logPattern + "\"",
            "{",
            "  for a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done",
            "  prev=''",
            "  for a in \"$@\"; do",
            "    case \"$prev\" in",
            "      -K) printf 'file %s %s\\n' \"$(stat -c %a \"$a\")\" \"$a\"; sed 's/^/cfg /' \"$a\";;",
            "      -d) f=\"${a#@}\"; printf 'file %s %s\\n' \"$(stat -c %a \"$f\")\" \"$f\";;",
            "    esac",
            "    prev=\"$a\"",
            "  done",
            "} > \"$log.partial\"",
            "mv \"$log.partial\" \"$log\"",
            "exec \"" + realCurl + "\" \"$@\"",
        };
        // A shell script must have plain line feeds: "\r" after the interpreter's name makes it unrunnable.
        script.replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n");
        script.setExecutePermission (true);
        path = std::make_unique<ScopedEnvironmentVariable> ("PATH", folder.getFullPathName() + ":" + currentPath());
    }

    ~CurlSpy()
    {
        path.reset();
        folder.deleteRecursively();
    }

    std::vector<Call> getCalls() const
    {
        std::vector<Call> calls;
        for (auto& file : folder.getChildFile ("calls").findChildFiles (juce::File::findFiles, false, "call-*"))
        {
            if (file.getFileName().endsWith (".partial"))
                continue;
            Call call;
            juce::StringArray lines;
            lines.addLines (file.loadFileAsString());
            for (auto& line : lines)
            {
                if (line.startsWith ("arg "))
                    call.arguments.add (line.substring (4));
                else if (line.startsWith ("file "))
                    call.filesWithModes.add (line.substring (5));
                else if (line.startsWith ("cfg "))
                    call.configText << line.substring (4) << "\n";
            }
            calls.push_back (call);
        }
        return calls;
    }

    static juce::String currentPath()
    {
        const char* value = std::getenv ("PATH");
        return value != nullptr ? juce::String (value) : juce::String ("/usr/bin:/bin");
    }

    static juce::String findOnPath (const juce::String& program)
    {
        for (auto& directory : juce::StringArray::fromTokens (currentPath(), ":", ""))
        {
            const auto candidate = juce::File (directory).getChildFile (program);
            if (directory.isNotEmpty() && candidate.existsAsFile())
                return candidate.getFullPathName();
        }
        return "/usr/bin/" + program;
    }

private:
    juce::File folder;
    std::unique_ptr<ScopedEnvironmentVariable> path;
};

// Hides curl for the lifetime of the object: PATH then names only an empty folder.
class NoCurlOnPath
{
public:
    NoCurlOnPath() : folder (createUniqueTempFolder ("tembra-no-curl"))
    {
        path = std::make_unique<ScopedEnvironmentVariable> ("PATH", folder.getFullPathName());
    }

    ~NoCurlOnPath()
    {
        path.reset();
        folder.deleteRecursively();
    }

private:
    juce::File folder;
    std::unique_ptr<ScopedEnvironmentVariable> path;
};
