/*
 * Runs the first-start walk through choosing an AI provider as a chain of steps. Each step sets
 * `step`, asks the Host to show something, and hands over a callback wrapped by guarded that picks
 * the next step from the answer. The picker branches to Ollama (list models, choose or download
 * one, benchmark, accept), Groq (paste key, prefix check, network check), a paid provider (the
 * settings dialog, judged against remembered values) or skipping. Settings changes go through
 * saveAndApply, which saves and notifies the host; complete marks onboarding done for good, while
 * end stops it so that start shows the picker again at the next launch.
 */
#include "app/OnboardingFlow.h"

#include "ai/ApiKeyValidator.h"
#include "ai/OllamaModels.h"

namespace
{
// One shared label: showBenchmarkResult compares an alert's first button with this exact string to
// tell a usable result from a too-slow one, so the text must stay the same everywhere it is used.
const juce::String backToPicker ("Back to picker");

// Rounds to the nearest whole second, e.g. 12.6 gives "13"; used for the moderate and slow texts,
// while times under 3 s keep one decimal instead.
juce::String wholeSeconds (double seconds)
{
    return juce::String (juce::roundToInt (seconds));
}
} // namespace

// Holds references only, so the settings and the host must outlive the flow.
OnboardingFlow::OnboardingFlow (AiSettings& settingsToUse, Host& hostToUse) : settings (settingsToUse), host (hostToUse)
{
}

// The flag is shared with the cancel button's lambda and with the host's pull worker, so storing
// true here still reaches the worker; its done callback is guarded and will not touch this
// destroyed flow.
OnboardingFlow::~OnboardingFlow()
{
    // A download nobody will hear the end of is stopped rather than left running.
    if (downloadCancelled != nullptr)
        downloadCancelled->store (true);
}

// Every answer arrives later, from a window or a worker; the flow may be gone by then.
template <typename Fn>
auto OnboardingFlow::guarded (Fn&& fn)
{
    // The returned lambda accepts any arguments, then calls `fn` with the flow first and those
    // arguments after it; once the flow is destroyed the weak reference reads null and the answer
    // is silently dropped.
    return [weakThis = juce::WeakReference<OnboardingFlow> (this), fn = std::forward<Fn> (fn)] (auto&&... args)
    {
        if (weakThis != nullptr)
            fn (*weakThis.get(), std::forward<decltype (args)> (args)...);
    };
}

void OnboardingFlow::start()
{
    // Returns before touching `step`, so a completed onboarding leaves the flow idle and shows
    // nothing.
    if (settings.firstLaunchOnboardingComplete)
        return;
    showPicker();
}

void OnboardingFlow::saveAndApply()
{
    settings.save();
    host.settingsChanged();
}

void OnboardingFlow::showPicker()
{
    step = Step::picker;
    host.showPicker (guarded (
        [] (OnboardingFlow& flow, int choice)
        {
            // Notified before branching, so the chat's ready state is refreshed whichever way the
            // picker was answered.
            flow.host.settingsChanged();
            switch (choice)
            {
                case local:
                    flow.showOllamaInfo();
                    break;
                case groq:
                    flow.showGroqWalkthrough();
                    break;
                case paid:
                    flow.showPaidInfo();
                    break;
                case skip:
                    flow.showSkipWarning();
                    break;
                // Closing the picker (0) or any unknown number stops the flow without marking it
                // complete, so it comes back at the next launch.
                default:
                    flow.end();
                    break;
            }
        }));
}

void OnboardingFlow::showBrowserProblem (const juce::String& url, const juce::String& what, std::function<void()> then)
{
    // Any answer, including closing the alert, runs `then`. The lambda itself is not guarded;
    // every caller shown passes a guarded callback.
    host.showAlert ({ true,
                      "Couldn't open your browser",
                      "Tembra couldn't launch your default browser. Please visit " + url + " manually to " + what + ".",
                      { "OK" },
                      {} },
                    [then = std::move (then)] (int, juce::String) { then(); });
}

void OnboardingFlow::showOllamaInfo()
{
    step = Step::ollamaInfo;
    host.showAlert (
        { false,
          "Local AI (Ollama)",
          "Ollama runs a local AI model on your computer. It's free, but needs a reasonably powerful machine. If you "
          "don't have it installed yet, click [Install Ollama] to download it (~700 MB), install it, then come back "
          "and click [Verify Ollama is running].",
          { "Install Ollama", "Verify Ollama is running", backToPicker },
          {} },
        guarded (
            [] (OnboardingFlow& flow, int button, const juce::String&)
            {
                // Button 1 reopens this same alert once the browser opens. Button 2 starts the
                // check, and 3 or closing (0) returns to the picker.
                if (button == 1)
                {
                    // Opening the website leaves the explanation on screen.
                    if (flow.host.openBrowser (ollamaWebsite))
                        flow.showOllamaInfo();
                    else
                        flow.showBrowserProblem (ollamaWebsite, "download Ollama",
                                                 flow.guarded ([] (OnboardingFlow& f) { f.showOllamaInfo(); }));
                }
                else if (button == 2)
                    flow.verify();
                else
                    flow.showPicker();
            }));
}

bool OnboardingFlow::isInstalled (const juce::StringArray& installed, const juce::String& model)
{
    // Case-sensitive match against the server's list. The configured name is trimmed, but list
    // entries are compared as they stand. For example, "llama3" also matches "llama3:latest",
    // while "llama3:8b" contains a colon and must match exactly.
    const auto name = model.trim();
    return installed.contains (name) || (!name.containsChar (':') && installed.contains (name + ":latest"));
}

void OnboardingFlow::verify()
{
    // A benchmark of a model the server does not have can only fail; what the server has decides the next step.
    step = Step::listingModels;
    host.listInstalledModels (settings.ollamaBaseUrl,
                              guarded ([] (OnboardingFlow& flow, std::optional<juce::StringArray> installed)
                                       { flow.modelsListed (installed); }));
}

void OnboardingFlow::modelsListed (const std::optional<juce::StringArray>& installed)
{
    // No list at all is shown as a NotRunning benchmark result with 0 seconds, so the user gets
    // the "isn't responding" alert. An installed configured model goes straight to the benchmark;
    // an empty list offers a download; otherwise the user picks from what is there.
    if (!installed.has_value())
        showBenchmarkResult ({ AiBenchmarkResult::NotRunning, 0.0, {} });
    else if (isInstalled (*installed, settings.localModel))
        runBenchmark();
    else if (installed->isEmpty())
        showNoModels();
    else
        showModelChoice (*installed);
}

juce::String OnboardingFlow::suggestedModel() const
{
    // A blank or whitespace-only configured model falls back to the first entry of
    // OllamaModels::suggestions().
    const auto configured = settings.localModel.trim();
    return configured.isNotEmpty() ? configured : OllamaModels::suggestions()[0];
}

void OnboardingFlow::showModelChoice (const juce::StringArray& installed)
{
    step = Step::modelChoice;
    const auto suggested = suggestedModel();
    Alert alert{ false,
                 "Choose a local model",
                 "Ollama is running, but the model '" + suggested +
                     "' isn't installed. Pick one of the models you have, or download '" + suggested +
                     "' through Ollama (a few GB); you can change it later in Settings (AI tab).",
                 { "Use this model", "Download " + suggested, backToPicker },
                 {} };
    // Filling `choices` makes the alert answer with the picked text in fieldText rather than only
    // a button number.
    alert.choices = installed;
    host.showAlert (alert, guarded (
                               [installed, suggested] (OnboardingFlow& flow, int button, const juce::String& chosen)
                               {
                                   // Button 2 downloads the suggested model, not whatever was
                                   // selected in the list.
                                   if (button == 2)
                                   {
                                       flow.download (suggested);
                                       return;
                                   }
                                   // The picked text is checked against the list again, so an
                                   // empty or unexpected answer returns to the picker instead of
                                   // saving a model the server lacks.
                                   if (button != 1 || !installed.contains (chosen))
                                   {
                                       flow.showPicker();
                                       return;
                                   }
                                   // Saved before the benchmark, because runBenchmark reads
                                   // settings.localModel.
                                   flow.settings.localModel = chosen;
                                   flow.saveAndApply();
                                   flow.runBenchmark();
                               }));
}

void OnboardingFlow::showNoModels()
{
    // This alert reuses the modelChoice step; its buttons are 1 download, 2 list again, and 3 or
    // closing back to the picker.
    step = Step::modelChoice;
    const auto model = suggestedModel();
    host.showAlert ({ true,
                      "No local model yet",
                      "Ollama is running, but has no models installed. Download '" + model +
                          "' through Ollama now (a few GB), or run 'ollama pull " + model +
                          "' in a terminal and click Try again.",
                      { "Download " + model, "Try again", backToPicker },
                      {} },
                    guarded (
                        [model] (OnboardingFlow& flow, int button, const juce::String&)
                        {
                            if (button == 1)
                                flow.download (model);
                            else if (button == 2)
                                flow.verify();
                            else
                                flow.showPicker();
                        }));
}

void OnboardingFlow::download (const juce::String& model)
{
    step = Step::downloading;
    // A fresh flag for each download, held by the flow (for the destructor), by the cancel lambda
    // and by the host's worker. The cancel lambda is not guarded because it only touches the flag,
    // which it keeps alive itself.
    auto cancelled = std::make_shared<std::atomic<bool>> (false);
    downloadCancelled = cancelled;
    host.showDownload (model, [cancelled] { cancelled->store (true); });
    // Progress reports go straight to the download window; after the flow is destroyed both
    // callbacks are dropped.
    host.pullModel (
        settings.ollamaBaseUrl, model, cancelled,
        guarded ([] (OnboardingFlow& flow, OllamaPullProgress progress) { flow.host.updateDownload (progress); }),
        guarded ([model] (OnboardingFlow& flow, OllamaPullResult result) { flow.downloadEnded (model, result); }));
}

void OnboardingFlow::downloadEnded (const juce::String& model, const OllamaPullResult& result)
{
    using Kind = OllamaPullResult::Kind;
    // Cleared first so a later destructor does not signal a download that has already ended, and
    // the download window is closed before any next alert or benchmark window opens.
    downloadCancelled.reset();
    host.hideDownload();
    if (result.kind == Kind::succeeded)
    {
        // From here on exactly as if the user had picked an installed model.
        settings.localModel = model;
        saveAndApply();
        runBenchmark();
        return;
    }
    if (result.kind == Kind::cancelled)
    {
        // Nothing was chosen: the models the server has now are offered again.
        verify();
        return;
    }
    // Every other kind shows a problem alert: button 1 retries the same model, and 2 or closing
    // (0) returns to the picker.
    step = Step::modelChoice;
    host.showAlert (downloadProblemAlert (result, model, settings.ollamaBaseUrl),
                    guarded ([model] (OnboardingFlow& flow, int button, const juce::String&)
                             { button == 1 ? flow.download (model) : flow.showPicker(); }));
}

OnboardingFlow::Alert OnboardingFlow::downloadProblemAlert (const OllamaPullResult& result, const juce::String& model,
                                                            const juce::String& baseUrl)
{
    using Kind = OllamaPullResult::Kind;
    // Static and built only from its arguments. For example, diskFull with detail "no space" gives
    // a message ending "Try again: Ollama continues from where it stopped.\n\nDetails: no space".
    const auto quoted = "'" + model + "'";
    const juce::String resumes ("Ollama continues from where it stopped.");
    // The same two buttons for every kind, so downloadEnded can treat 1 as "Try again" without
    // knowing which alert it showed.
    Alert alert{ true, {}, {}, { "Try again", backToPicker }, {} };
    switch (result.kind)
    {
        case Kind::diskFull:
            alert.title = "Not enough disk space";
            alert.message = "The disk where Ollama keeps its models is full, so " + quoted +
                            " couldn't be downloaded. Free some space, then click Try again: " + resumes;
            break;
        case Kind::connectionLost:
            alert.title = "Download interrupted";
            alert.message = "The connection to Ollama broke while downloading " + quoted +
                            ". Make sure Ollama is still running, then click Try again: " + resumes;
            break;
        case Kind::notReached:
            alert.title = "Couldn't reach Ollama";
            alert.message = "No Ollama server answered at " + baseUrl + ". Start Ollama, then click Try again.";
            break;
        case Kind::failed:
        // Listed so the switch covers every kind; downloadEnded handles these two before ever
        // calling here.
        case Kind::succeeded:
        case Kind::cancelled:
            alert.title = "Download failed";
            alert.message = "Ollama couldn't download " + quoted + ".";
            break;
    }
    if (result.detail.isNotEmpty())
        alert.message << "\n\nDetails: " << result.detail;
    return alert;
}

void OnboardingFlow::runBenchmark()
{
    // The benchmark uses the current base URL and local model with the default time limit. The
    // verification window opens first and is hidden before the result alert, so the two never
    // overlap.
    step = Step::verification;
    host.showVerification();
    host.runBenchmark ({ settings.ollamaBaseUrl, settings.localModel, AiBenchmark::defaultTimeLimitMs },
                       guarded (
                           [] (OnboardingFlow& flow, AiBenchmarkResult result)
                           {
                               flow.host.hideVerification();
                               flow.showBenchmarkResult (result);
                           }));
}

// Checks run in order: NotRunning, Failed, then too slow (TooSlow or over 120 s), then by time.
// Examples: 2.34 s gives "2.3s" with a single OK; 30.0 s is still moderate; 45.4 s gives "45s",
// slow; exactly 120.0 s is slow, not too slow.
OnboardingFlow::Alert OnboardingFlow::benchmarkAlert (const AiBenchmarkResult& result)
{
    const auto seconds = result.seconds;
    const juce::String wait ("Using Ollama on this computer, Tembra will take ~");
    // Buttons 1 install, 2 try again and 3 back are mapped to actions in showBenchmarkResult.
    if (result.kind == AiBenchmarkResult::NotRunning)
        return { true,
                 "Ollama isn't responding",
                 "Ollama isn't installed or running on this computer. Install it from ollama.com, then come back and "
                 "click Verify.",
                 { "Install Ollama", "Try again", backToPicker },
                 {} };
    if (result.kind == AiBenchmarkResult::Failed)
    {
        Alert alert{ true,
                     "Verification failed",
                     "Couldn't run the benchmark. Make sure Ollama is installed and running, then try again.",
                     { "Try again", backToPicker },
                     {} };
        // Most often the chosen model is not installed; Ollama says so, and the user can act on it.
        if (result.detail.isNotEmpty())
            alert.message << "\n\nOllama said: " << result.detail;
        return alert;
    }
    // The too-slow alert carries only the back button, which marks the result unusable in
    // showBenchmarkResult.
    if (result.kind == AiBenchmarkResult::TooSlow || seconds > 120.0)
        return { true,
                 "Local AI too slow",
                 "Using Ollama on this computer, Tembra would take more than 2 minutes to complete a request, which "
                 "will cause Tembra to time out and fail on most requests. Use an online provider.",
                 { backToPicker },
                 {} };
    // A single OK with no back button: any answer, closing (0) included, accepts local use.
    if (seconds < 3.0)
        return { false, "Local AI ready", wait + juce::String (seconds, 1) + "s to complete a request.", { "OK" }, {} };
    if (seconds <= 30.0)
        return { false,
                 "Local AI ready (moderate)",
                 wait + wholeSeconds (seconds) +
                     "s to complete a request. Use an online AI provider for faster responses.",
                 { "Use Ollama", backToPicker },
                 {} };
    return { false,
             "Local AI ready (slow)",
             wait + wholeSeconds (seconds) +
                 "s to complete a request. It is highly recommended that you use an online AI provider for faster "
                 "responses.",
             { "Use Ollama anyway", backToPicker },
             {} };
}

void OnboardingFlow::showBenchmarkResult (const AiBenchmarkResult& result)
{
    step = Step::benchmarkResult;
    // The alert is copied into the callback so its buttons decide the meaning of the answer later.
    const auto alert = benchmarkAlert (result);
    host.showAlert (alert, guarded (
                               [result, alert] (OnboardingFlow& flow, int button, const juce::String&)
                               {
                                   if (result.kind == AiBenchmarkResult::NotRunning)
                                   {
                                       // Install reopens this same result alert after the browser
                                       // opens. "Try again" (2) returns to the Ollama explanation,
                                       // not straight to the model check.
                                       if (button == 1)
                                       {
                                           auto again = flow.guarded ([result] (OnboardingFlow& f)
                                                                      { f.showBenchmarkResult (result); });
                                           if (flow.host.openBrowser (ollamaWebsite))
                                               again();
                                           else
                                               flow.showBrowserProblem (ollamaWebsite, "download Ollama", again);
                                           return;
                                       }
                                       button == 2 ? flow.showOllamaInfo() : flow.showPicker();
                                       flow.host.settingsChanged();
                                       return;
                                   }
                                   if (result.kind == AiBenchmarkResult::Failed)
                                   {
                                       button == 1 ? flow.showOllamaInfo() : flow.showPicker();
                                       flow.host.settingsChanged();
                                       return;
                                   }
                                   // Worked cases: {"OK"} is usable with only one button, so any
                                   // answer uses local. {"Use Ollama", back} uses local only for
                                   // button 1, while 2 or 0 go to the picker. {back} is never
                                   // usable.
                                   const bool usable = alert.buttons[0] != backToPicker;
                                   const bool onlyOk = alert.buttons.size() == 1;
                                   if (usable && (onlyOk || button == 1))
                                       flow.useLocal (result.seconds);
                                   else
                                       flow.showPicker();
                               }));
}

// Records the provider and the measured time, then complete saves again with the done flag set.
void OnboardingFlow::useLocal (double seconds)
{
    settings.aiProvider = "local";
    settings.benchmarkRun = true;
    settings.benchmarkTime = seconds;
    saveAndApply();
    complete();
}

void OnboardingFlow::showGroqWalkthrough (const juce::String& typedKey)
{
    step = Step::groqWalkthrough;
    // Copied into a String so the callback owns it by value.
    const juce::String keysPage (ApiKeyValidator::groqKeysPage);
    host.showAlert (
        { false,
          "Groq -- free online AI",
          "Groq is a free online AI service that runs in the cloud. Click [Open Groq Console] to open Groq's website, "
          "sign in (Google or GitHub works), create an API key, copy it, then paste it below and click [Save key].",
          { "Open Groq Console", "Save key", backToPicker },
          "API key (starts with " + juce::String (ApiKeyValidator::groqKeyPrefix) + "):",
          typedKey },
        guarded (
            [keysPage] (OnboardingFlow& flow, int button, const juce::String& fieldText)
            {
                // Button 1 reopens the walkthrough with the field text captured here.
                if (button == 1)
                {
                    // What was already pasted stays in the field while the user looks at Groq's page.
                    auto again = flow.guarded ([fieldText] (OnboardingFlow& f) { f.showGroqWalkthrough (fieldText); });
                    if (flow.host.openBrowser (keysPage))
                        again();
                    else
                        flow.showBrowserProblem (keysPage, "create your key", again);
                    return;
                }
                if (button != 2)
                {
                    flow.showPicker();
                    return;
                }
                // Both checks use the cleaned key, but an error keeps the raw text so the user
                // sees what they pasted when sent back.
                const auto key = ApiKeyValidator::cleanKey (fieldText);
                if (key.isEmpty() || !ApiKeyValidator::isValidGroqPrefix (key))
                    flow.showKeyError (fieldText);
                else
                    flow.acceptGroqKey (key);
            }));
}

void OnboardingFlow::showKeyError (const juce::String& typedKey)
{
    step = Step::keyError;
    // Decided on the cleaned key, the same test the walkthrough applied, so the title matches the
    // reason the key was turned down.
    const bool empty = ApiKeyValidator::cleanKey (typedKey).isEmpty();
    const juce::String prefix (ApiKeyValidator::groqKeyPrefix);
    host.showAlert ({ true,
                      empty ? "No key entered" : "That doesn't look like a Groq key",
                      empty
                          ? juce::String ("Please paste your Groq API key, or click Back to pick a different provider.")
                          : "Groq keys start with '" + prefix + "'. Double-check the key you pasted.",
                      { "Try again", backToPicker },
                      {} },
                    guarded ([typedKey] (OnboardingFlow& flow, int button, const juce::String&)
                             { button == 1 ? flow.showGroqWalkthrough (typedKey) : flow.showPicker(); }));
}

void OnboardingFlow::acceptGroqKey (const juce::String& key)
{
    // The key is saved before any network check; the flow continues only when handleKeyCheck
    // receives the answer.
    settings.aiProvider = "cloud";
    settings.setCloudPreset ("groq");
    settings.cloudApiKey = key;
    saveAndApply();

    step = Step::verifier;
    // The test endpoint reads settings.cloudBaseUrl as it stands after setCloudPreset.
    host.checkKey (ApiKeyValidator::getKeyTestEndpoint ("groq", settings.cloudBaseUrl, key),
                   guarded ([] (OnboardingFlow& flow, KeyCheckResult result) { flow.handleKeyCheck (result); }));
}

void OnboardingFlow::handleKeyCheck (const KeyCheckResult& result)
{
    using Outcome = KeyCheckResult::Outcome;
    if (result.outcome == Outcome::valid)
    {
        host.addSystemMessage ("Groq key verified! You're ready to go.");
        complete();
        return;
    }
    if (result.outcome == Outcome::rejected)
    {
        // A rejected key is cleared and saved, and the step ends without completing, so start
        // shows the picker again next launch; nothing is shown now but the chat message.
        settings.cloudApiKey = {};
        saveAndApply();
        host.addSystemMessage (
            "Groq says that key is invalid -- the picker will reappear next launch so you can try again.");
        step = Step::ended;
        return;
    }
    // No answer, or an answer about something else (a busy service): that says nothing against the key, and
    // deleting a good key because the network is down would make the user fetch a new one for nothing.
    host.addSystemMessage ("Couldn't reach Groq to check your key (" + result.detail +
                           "). The key is saved and will be used; if requests fail, check it in Settings.");
    complete();
}

void OnboardingFlow::showPaidInfo()
{
    step = Step::paidInfo;
    host.showAlert (
        { false,
          "Paid provider",
          "Tembra supports Anthropic Claude, Google Gemini, OpenAI, OpenRouter, and any OpenAI-compatible endpoint. "
          "Bring your own API key from any of these providers. Click [Open Settings] to pick a provider and paste "
          "your key.",
          { "Open Settings", backToPicker },
          {} },
        guarded (
            [] (OnboardingFlow& flow, int button, const juce::String&)
            {
                if (button != 1)
                {
                    flow.showPicker();
                    return;
                }
                // The previous provider, key and preset are kept so closing the settings dialog
                // can be judged as a change or not.
                flow.remembered[0] = flow.settings.aiProvider;
                flow.remembered[1] = flow.settings.cloudApiKey;
                flow.remembered[2] = flow.settings.cloudPreset;
                flow.settings.aiProvider = "cloud";
                // A plain save, so the host is not notified of this interim provider.
                flow.settings.save();
                flow.step = Step::settings;
                flow.host.openSettings (flow.guarded (
                    [] (OnboardingFlow& f)
                    {
                        const auto& s = f.settings;
                        // Example: the provider was "local", the user opens settings and closes it
                        // untouched. The provider now reads "cloud", so `changed` is true, but an
                        // empty key makes it unusable and the provider is put back.
                        const bool usable =
                            s.aiProvider == "local" || (s.aiProvider == "cloud" && s.cloudApiKey.isNotEmpty());
                        const bool changed = s.aiProvider != f.remembered[0] || s.cloudApiKey != f.remembered[1] ||
                                             s.cloudPreset != f.remembered[2];
                        if (usable && changed)
                        {
                            f.complete();
                            return;
                        }
                        // Backing out of the dialog leaves the provider as it was before "Open Settings".
                        f.settings.aiProvider = f.remembered[0];
                        // Only the provider is restored; any key or preset edited in the dialog
                        // stays. saveAndApply lets the host see the restored provider.
                        f.saveAndApply();
                        f.showPicker();
                    }));
            }));
}

// Four cases in order: local with built-in fallback, local alone, a cloud setup already usable by
// isConfiguredForUse, and otherwise the built-in assistant.
OnboardingFlow::Alert OnboardingFlow::skipWarning (const AiSettings& s)
{
    const juce::String again ("The picker will reappear next time you launch Tembra; Settings (AI tab) sets up a "
                              "provider any time.");
    const juce::String builtIn ("the built-in assistant is active: it makes and changes sounds from describing "
                                "words (\"warm pad\", \"brighter\") and explains the knobs, without a model.");
    juce::String message;
    if (s.aiProvider == "local" && s.builtInWhenUnreachable)
        message = "Heads up -- " + builtIn + " The chat still tries a local Ollama server at " + s.ollamaBaseUrl +
                  " with the model '" + s.localModel + "' first, and uses it whenever it answers. " + again;
    else if (s.aiProvider == "local")
        message = "Heads up -- until you set up a provider, the chat sends your requests to a local Ollama server at " +
                  s.ollamaBaseUrl + " with the model '" + s.localModel +
                  "', and tells you in the chat when it can't reach it. " + again;
    else if (AiSettings::isConfiguredForUse (s))
        message = "Heads up -- the chat keeps using the provider already set up (" + s.cloudPreset + ", model '" +
                  s.cloudModel + "'). " + again;
    else
        message = "Heads up -- until you set up a provider, " + builtIn + " " + again;
    return { true, "Skip for now?", message, { "OK, skip for now", backToPicker }, {} };
}

void OnboardingFlow::showSkipWarning()
{
    step = Step::skipWarning;
    host.showAlert (skipWarning (settings), guarded (
                                                [] (OnboardingFlow& flow, int button, const juce::String&)
                                                {
                                                    // Button 1 or closing (0) ends without completing,
                                                    // so the picker returns at the next launch; the host
                                                    // is notified either way.
                                                    if (button == 2)
                                                        flow.showPicker();
                                                    else
                                                        flow.end();
                                                    flow.host.settingsChanged();
                                                }));
}

void OnboardingFlow::complete()
{
    // The flag is set before saving so the saved settings record it, and start returns early from
    // then on.
    settings.firstLaunchOnboardingComplete = true;
    saveAndApply();
    step = Step::completed;
}

void OnboardingFlow::end()
{
    // Nothing is saved here, so firstLaunchOnboardingComplete keeps the value it had.
    step = Step::ended;
}
