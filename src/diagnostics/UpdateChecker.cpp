/*
 * Decides whether the diagnostics service offers a release newer than the running build. checkNow
 * fetches the /version address with a connect timeout and turns the body into an UpdateInfo
 * through parseLatestVersionResponse. It keeps that result only when isUpdateAvailable ranks it
 * above the running version, and each failure writes one diagnostic line. checkAsync runs the same
 * check on a launched thread that holds a copy of the checker, and always posts the outcome to the
 * message thread. Versions compare as dotted number lists first and by their pre-release suffixes
 * second.
 */
#include "diagnostics/UpdateChecker.h"

#include "core/DiagnosticLine.h"
#include "core/GuardedJson.h"
#include "core/TembraVersion.h"
#include "diagnostics/DiagnosticsEndpoint.h"
#include "diagnostics/DiagnosticsHttp.h"

#include <juce_events/juce_events.h>

namespace
{
// A version split into its dotted numbers and its pre-release suffix (empty for a release).
struct ParsedVersion
{
    juce::Array<int> numbers;
    juce::String suffix;
};

// Trims, drops one leading "v" or "V", and splits at the first dash, so "v1.0.2-beta" gives
// numbers {1, 0, 2} and suffix "beta". The text is no version when a dash has nothing after it,
// when the core has no parts, or when any part is empty, longer than six characters or not all
// digits.
std::optional<ParsedVersion> parseVersion (juce::String text)
{
    text = text.trim();
    if (text.startsWithIgnoreCase ("v"))
        text = text.substring (1);

    const auto dash = text.indexOfChar ('-');
    const auto core = dash < 0 ? text : text.substring (0, dash);
    ParsedVersion version;
    version.suffix = dash < 0 ? juce::String() : text.substring (dash + 1);
    if (dash >= 0 && version.suffix.isEmpty())
        return std::nullopt;

    for (const auto& part : juce::StringArray::fromTokens (core, ".", ""))
    {
        // Six digits per part is far beyond any release and keeps the value inside an int.
        if (part.isEmpty() || part.length() > 6 || !part.containsOnly ("0123456789"))
            return std::nullopt;
        version.numbers.add (part.getIntValue());
    }
    if (version.numbers.isEmpty())
        return std::nullopt;
    return version;
}

// Negative, zero or positive as `a` is older than, the same as or newer than `b`.
int compareVersions (const ParsedVersion& a, const ParsedVersion& b)
{
    // Missing trailing parts count as 0, so 1.0 equals 1.0.0; 1.0.10 against 1.0.9 is decided at
    // the third part, where 10 > 9.
    const auto parts = juce::jmax (a.numbers.size(), b.numbers.size());
    for (int i = 0; i < parts; ++i)
    {
        const auto left = i < a.numbers.size() ? a.numbers[i] : 0;
        const auto right = i < b.numbers.size() ? b.numbers[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }

    // The same numbers: the release comes after all of its pre-releases.
    if (a.suffix.isEmpty() != b.suffix.isEmpty())
        return a.suffix.isEmpty() ? 1 : -1;
    // When both versions have a suffix, they are compared naturally and without regard to case:
    // "beta" < "rc" and "beta2" < "beta10". Two empty suffixes give 0.
    return a.suffix.compareNatural (b.suffix, false);
}
} // namespace

namespace UpdateCheckerUtil
{
// An empty body is none before any parsing. After that, the result is none when parsing leaves no
// object, when either text is missing, when the trimmed version is empty or when
// DiagnosticsEndpoint::isSafeDownloadAddress refuses the address. The version text is not checked
// for shape here; isUpdateAvailable rejects one that does not parse.
std::optional<UpdateInfo> parseLatestVersionResponse (const juce::String& body)
{
    if (body.isEmpty())
        return std::nullopt;

    juce::var json;
    parseGuardedJson (body, JsonSources::providerBody, json);
    auto* object = json.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;

    const auto latest = object->getProperty ("latest");
    const auto url = object->getProperty ("download_url");
    if (!latest.isString() || !url.isString())
        return std::nullopt;

    UpdateInfo info{ latest.toString().trim(), url.toString().trim() };
    if (info.latestVersion.isEmpty() || !DiagnosticsEndpoint::isSafeDownloadAddress (info.downloadUrl))
        return std::nullopt;
    return info;
}

bool isUpdateAvailable (const juce::String& current, const juce::String& latest)
{
    const auto running = parseVersion (current);
    const auto offered = parseVersion (latest);
    // Either side unparsable, or the offered version equal to or older than the running one, gives
    // false.
    return running.has_value() && offered.has_value() && compareVersions (*running, *offered) < 0;
}
} // namespace UpdateCheckerUtil

juce::String UpdateChecker::runningVersion()
{
    return TembraVersion::text();
}

UpdateChecker::UpdateChecker (const juce::String& diagnosticsEndpoint, const juce::String& current) :
    versionAddress (DiagnosticsEndpoint::versionAddress (diagnosticsEndpoint.trim())), currentVersion (current)
{
}

std::optional<UpdateInfo> UpdateChecker::checkNow() const
{
    // When the constructor's DiagnosticsEndpoint::versionAddress gave an empty address, no request
    // is made and no diagnostic line is written.
    if (versionAddress.isEmpty())
        return std::nullopt;

    const auto reply = getFromDiagnostics (versionAddress, connectTimeoutMs);
    juce::String error = reply.error();
    std::optional<UpdateInfo> info;
    if (error.isEmpty())
    {
        info = UpdateCheckerUtil::parseLatestVersionResponse (reply.body);
        if (!info.has_value())
            error = "malformed /version response";
    }

    // Transport errors and unusable bodies share this path and end in one "UpdateChecker:"
    // diagnostic line and an empty result. A valid reply that is not newer returns empty without a
    // line.
    if (error.isNotEmpty())
    {
        writeDiagnosticLine ("UpdateChecker: " + error);
        return std::nullopt;
    }
    if (!UpdateCheckerUtil::isUpdateAvailable (currentVersion, info->latestVersion))
        return std::nullopt;
    return info;
}

void UpdateChecker::checkAsync (Callback onResult)
{
    // Every outcome goes through deliver, which posts to the message thread, so onResult never
    // runs inside checkAsync itself; an empty std::function is skipped.
    const auto deliver = [] (Callback callback, std::optional<UpdateInfo> result)
    {
        juce::MessageManager::callAsync (
            [callback = std::move (callback), result]
            {
                if (callback)
                    callback (result);
            });
    };

    if (versionAddress.isEmpty())
    {
        deliver (std::move (onResult), std::nullopt);
        return;
    }

    // The callback sits in a shared_ptr so the thread's lambda can carry it. The checker is
    // captured by value, so the worker keeps its own address and version strings even if this
    // object is destroyed first.
    auto shared = std::make_shared<Callback> (std::move (onResult));
    const bool launched = juce::Thread::launch (
        [checker = *this, shared, deliver]
        {
            juce::Thread::setCurrentThreadName ("TembraUpdateCheck");
            deliver (std::move (*shared), checker.checkNow());
        });
    // When no thread could be started, the lambda never ran, so *shared still holds the callback
    // and it is answered empty here.
    if (!launched)
        deliver (std::move (*shared), std::nullopt);
}
