/*
 * Puts the first-run onboarding's steps on screen and runs its slow checks: a provider picker,
 * alerts with an optional key field or choice list, and non-closable progress windows for model
 * verification and download. Each window's content shares one painted frame and styled title and
 * description, and is wrapped in a dialog window centred on the owner component. Answers come back
 * through callbacks: modal windows report when dismissed, while model listing and key checks run
 * on a background thread and post their result to the message thread. The verification and
 * download windows are kept so a later hide call can end and delete them, and the destructor hides
 * both.
 */
#include "app/OnboardingDialogs.h"

#include "ai/OllamaModels.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <utility>

namespace
{
void paintFrame (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // Shrinking by 2 keeps the 1.5-pixel outline inside the bounds instead of clipped at the
    // edges.
    const auto frame = bounds.reduced (2.0f);
    g.setColour (Theme::panel);
    g.fillRoundedRectangle (frame, 8.0f);
    g.setColour (Theme::accentCyan.withAlpha (0.4f));
    g.drawRoundedRectangle (frame, 8.0f, 1.5f);
}

void styleTitle (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (Fonts::bold (14.0f));
    label.setColour (juce::Label::textColourId, Theme::accentCyan);
    label.setJustificationType (juce::Justification::centred);
}

void styleDescription (juce::TextEditor& editor, const juce::String& text)
{
    // A read-only editor serves as word-wrapping text: no caret, no scrollbars, no background or
    // outline.
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setScrollbarsShown (false);
    // Clicks pass through, so the text cannot be selected or focused.
    editor.setInterceptsMouseClicks (false, false);
    editor.setFont (Fonts::plain (12.0f));
    editor.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setText (text, false);
}

// A dialog window whose title-bar close button ends it with 0, and that Escape cannot close.
class OnboardingWindow : public juce::DialogWindow
{
public:
    OnboardingWindow (const juce::String& name, juce::Component* content, juce::Component& centreAround,
                      bool closable) :
        juce::DialogWindow (name, Theme::background, false, false)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (content, true);
        setResizable (false, false);
        // Non-closable windows lose their title-bar buttons, so only code can end them.
        if (!closable)
            setTitleBarButtonsRequired (0, false);
        // Without a screen (a test run) there is no monitor to centre on.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            centreAroundComponent (&centreAround, getWidth(), getHeight());
        // Only now, at its size: a window put on the desktop first could be handed back the window system's
        // late answer about its first, default size and stay that small.
        addToDesktop();
    }

    // Ending with 0 lets callers tell a closed window from a real choice.
    void closeButtonPressed() override { exitModalState (0); }
    // Returning true consumes the key, so Escape neither closes the window nor reaches anything
    // else.
    bool escapeKeyPressed() override { return true; }
};
} // namespace

//==============================================================================
ProviderPickerDialog::ProviderPickerDialog (std::function<void (int)> chosen) : onChoice (std::move (chosen))
{
    styleTitle (title, "Choose your AI provider");
    styleDescription (description, "Tembra needs an AI provider to translate your prompts into synth patches. Pick "
                                   "how you'd like to get started:");
    addAndMakeVisible (title);
    addAndMakeVisible (description);

    // Each button is paired with the onboarding choice it reports.
    const std::pair<juce::TextButton*, int> buttons[] = {
        { &groqButton, OnboardingFlow::groq },
        { &localButton, OnboardingFlow::local },
        { &paidButton, OnboardingFlow::paid },
        { &skipButton, OnboardingFlow::skip },
    };
    // The choice is copied into its own capture because a structured binding cannot be captured
    // directly before C++20.
    for (auto [button, choice] : buttons)
    {
        button->onClick = [this, choice = choice]
        {
            if (onChoice)
                onChoice (choice);
        };
        addAndMakeVisible (button);
    }
    // At 500 by 340 the laid-out content fits: inside the 16/14 margins are 312 pixels, of which
    // title, gaps and description take 96 and the four 40-pixel buttons with 6-pixel gaps take
    // 184.
    setSize (500, 340);
}

void ProviderPickerDialog::paint (juce::Graphics& g)
{
    paintFrame (g, getLocalBounds().toFloat());
}

void ProviderPickerDialog::resized()
{
    auto area = getLocalBounds().reduced (16, 14);
    title.setBounds (area.removeFromTop (28));
    area.removeFromTop (4);
    description.setBounds (area.removeFromTop (56));
    area.removeFromTop (8);
    for (auto* button : { &groqButton, &localButton, &paidButton, &skipButton })
    {
        button->setBounds (area.removeFromTop (40));
        area.removeFromTop (6);
    }
}

//==============================================================================
OllamaVerifyDialog::OllamaVerifyDialog()
{
    styleTitle (title, "Verifying Ollama");
    styleDescription (text, "This typically takes 3-30 seconds, but may take up to 2 minutes on less capable "
                            "computers.");
    bar.setColour (juce::ProgressBar::backgroundColourId, Theme::panelDark);
    bar.setColour (juce::ProgressBar::foregroundColourId, Theme::accentCyan);
    addAndMakeVisible (title);
    addAndMakeVisible (text);
    addAndMakeVisible (bar);
    setSize (440, 160);
    startTimerHz (10);
}

void OllamaVerifyDialog::timerCallback()
{
    // Full after two minutes, the longest a benchmark may take.
    progress = juce::jmin (1.0, progress + 1.0 / 1200.0);
    // Stopping once full leaves the bar at 1.0 until finish or the window goes.
    if (progress >= 1.0)
        stopTimer();
}

void OllamaVerifyDialog::finish()
{
    // Stopping the timer first keeps a late tick from changing the full bar.
    stopTimer();
    progress = 1.0;
    repaint();
}

void OllamaVerifyDialog::paint (juce::Graphics& g)
{
    paintFrame (g, getLocalBounds().toFloat());
}

void OllamaVerifyDialog::resized()
{
    auto area = getLocalBounds().reduced (16, 14);
    title.setBounds (area.removeFromTop (24));
    area.removeFromTop (6);
    text.setBounds (area.removeFromTop (60));
    area.removeFromTop (10);
    bar.setBounds (area.removeFromTop (20));
}

//==============================================================================
OllamaDownloadDialog::OllamaDownloadDialog (const juce::String& model, std::function<void()> cancelPressed) :
    onCancel (std::move (cancelPressed))
{
    styleTitle (title, "Downloading " + model);
    styleDescription (text, "Ollama is downloading the model. Models are a few GB, so this can take a while; "
                            "Tembra goes on once Ollama has it.");
    bar.setColour (juce::ProgressBar::backgroundColourId, Theme::panelDark);
    bar.setColour (juce::ProgressBar::foregroundColourId, Theme::accentCyan);
    bar.setPercentageDisplay (false);
    amount.setText ("Starting...", juce::dontSendNotification);
    amount.setFont (Fonts::plain (13.0f));
    amount.setColour (juce::Label::textColourId, Theme::textPrimary);
    amount.setJustificationType (juce::Justification::centred);
    cancelButton.onClick = [this]
    {
        // The download stops within moments; the window goes once it has.
        cancelButton.setEnabled (false);
        cancelButton.setButtonText ("Cancelling...");
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible (title);
    addAndMakeVisible (text);
    addAndMakeVisible (bar);
    addAndMakeVisible (amount);
    addAndMakeVisible (cancelButton);
    setSize (460, 210);
}

void OllamaDownloadDialog::update (const OllamaPullProgress& pulled)
{
    // The fraction and the text both come from the same progress report, so bar and label always
    // agree.
    progress = pulled.fraction();
    amount.setText (OllamaPull::progressText (pulled), juce::dontSendNotification);
    // Repainting the bar right away shows the new fraction without waiting.
    bar.repaint();
}

void OllamaDownloadDialog::paint (juce::Graphics& g)
{
    paintFrame (g, getLocalBounds().toFloat());
}

void OllamaDownloadDialog::resized()
{
    auto area = getLocalBounds().reduced (16, 14);
    title.setBounds (area.removeFromTop (24));
    area.removeFromTop (6);
    text.setBounds (area.removeFromTop (48));
    area.removeFromTop (8);
    bar.setBounds (area.removeFromTop (16));
    area.removeFromTop (4);
    amount.setBounds (area.removeFromTop (20));
    area.removeFromTop (10);
    // The cancel button is a fixed 120 wide, centred in the last 28-pixel row.
    cancelButton.setBounds (area.removeFromTop (28).withSizeKeepingCentre (120, 28));
}

//==============================================================================
OnboardingDialogs::OnboardingDialogs (juce::Component& ownerToUse, Links linksToUse) :
    owner (ownerToUse), links (std::move (linksToUse))
{
}

OnboardingDialogs::~OnboardingDialogs()
{
    // Both progress windows are ended here so none stays modal after its owner is gone.
    hideVerification();
    hideDownload();
}

void OnboardingDialogs::showPicker (std::function<void (int)> chosen)
{
    // The choice is kept apart from the modal return code and starts as the closed value, so a
    // title-bar close, which ends with 0, still reports the closed value.
    auto result = std::make_shared<int> (OnboardingFlow::closed);
    // The picker is built before its window exists, so the pointer is shared and filled in once
    // the window is made; a window already deleted reads as null and is not touched.
    auto window = std::make_shared<juce::Component::SafePointer<juce::DialogWindow>>();
    auto* picker = new ProviderPickerDialog (
        [result, window] (int choice)
        {
            *result = choice;
            if (*window != nullptr)
                (*window)->exitModalState (choice);
        });
    auto* dialog = new OnboardingWindow ("Choose your AI provider", picker, owner, true);
    *window = dialog;
    dialog->setVisible (true);
    // Passing true for the last argument lets the modal system delete the window once it is
    // dismissed, after the callback reports the stored choice.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([result, chosen] (int) { chosen (*result); }),
                             true);
}

void OnboardingDialogs::showAlert (const OnboardingFlow::Alert& alert, std::function<void (int, juce::String)> closed)
{
    auto* window = new juce::AlertWindow (
        alert.title, alert.message,
        alert.warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon, &owner);
    const bool hasField = alert.keyFieldLabel.isNotEmpty();
    const bool hasChoices = !alert.choices.isEmpty();
    if (hasField)
        window->addTextEditor ("groqKey", alert.keyFieldText, alert.keyFieldLabel);
    if (hasChoices)
    {
        window->addComboBox ("choice", alert.choices);
        if (auto* box = window->getComboBoxComponent ("choice"))
            box->setSelectedItemIndex (0, juce::dontSendNotification);
    }
    // Buttons return 1, 2, 3 and so on, leaving 0 for Escape, which cancels.
    for (int i = 0; i < alert.buttons.size(); ++i)
    {
        // A digit presses the button with that number (not where a key is typed); Return presses a lone button.
        const auto digit = hasField ? juce::KeyPress() : juce::KeyPress ('1' + i);
        const auto enter = alert.buttons.size() == 1 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress();
        window->addButton (alert.buttons[i], i + 1, digit, enter);
    }
    window->setEscapeKeyCancels (true);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, closed, hasField, hasChoices] (int button)
                                 {
                                     // Runs before the window is deleted, so the field can still be read.
                                     juce::String answer;
                                     // The field's text, when there is a field, is the answer;
                                     // otherwise the chosen item's text, or an empty string.
                                     if (hasField)
                                         answer = window->getTextEditorContents ("groqKey");
                                     else if (auto* box =
                                                  hasChoices ? window->getComboBoxComponent ("choice") : nullptr)
                                         answer = box->getText();
                                     closed (button, answer);
                                 }),
                             true);
}

void OnboardingDialogs::listInstalledModels (const juce::String& baseUrl,
                                             std::function<void (std::optional<juce::StringArray>)> done)
{
    // The model list is fetched on its own thread, and the result is posted back so `done` always
    // runs on the message thread; an empty optional reaches `done` unchanged.
    juce::Thread::launch (
        [baseUrl, done = std::move (done)]() mutable
        {
            juce::Thread::setCurrentThreadName ("OllamaCheck");
            auto installed = OllamaModels::fetchInstalled (baseUrl);
            juce::MessageManager::callAsync ([installed, done = std::move (done)] { done (installed); });
        });
}

void OnboardingDialogs::showDownload (const juce::String& model, std::function<void()> cancelPressed)
{
    // Any earlier download window is removed first, so at most one is shown.
    hideDownload();
    auto* window = new OnboardingWindow ("Downloading " + model,
                                         new OllamaDownloadDialog (model, std::move (cancelPressed)), owner, false);
    window->setVisible (true);
    // With no callback and no deletion on dismiss, the window stays owned here until hideDownload
    // deletes it.
    window->enterModalState (true, nullptr, false);
    downloadWindow = window;
}

void OnboardingDialogs::updateDownload (const OllamaPullProgress& progress)
{
    // Progress that arrives after the window is gone is dropped.
    if (downloadWindow != nullptr)
        if (auto* content = dynamic_cast<OllamaDownloadDialog*> (downloadWindow->getContentComponent()))
            content->update (progress);
}

void OnboardingDialogs::hideDownload()
{
    if (downloadWindow == nullptr)
        return;
    // The member is cleared before the window is ended and deleted, so anything run meanwhile sees
    // no window.
    auto window = std::exchange (downloadWindow, nullptr);
    window->exitModalState (0);
    delete window.getComponent();
}

void OnboardingDialogs::pullModel (const juce::String& baseUrl, const juce::String& model,
                                   std::shared_ptr<const std::atomic<bool>> cancelled,
                                   std::function<void (OllamaPullProgress)> progress,
                                   std::function<void (OllamaPullResult)> done)
{
    // Passes straight to the pull: cancelling is read through the shared flag, and progress and
    // the result come back through the two callbacks.
    OllamaPull::start (baseUrl, model, std::move (cancelled), std::move (progress), std::move (done));
}

void OnboardingDialogs::showVerification()
{
    // As with downloads, an earlier verification window is ended before a new one appears.
    hideVerification();
    auto* window = new OnboardingWindow ("Verifying Ollama", new OllamaVerifyDialog(), owner, false);
    window->setVisible (true);
    // Deleted by hideVerification, a moment after the bar is full.
    window->enterModalState (true, nullptr, false);
    verifyWindow = window;
}

void OnboardingDialogs::hideVerification()
{
    if (verifyWindow == nullptr)
        return;
    // The bar is set full before the window ends, even if its timer has not got there.
    if (auto* content = dynamic_cast<OllamaVerifyDialog*> (verifyWindow->getContentComponent()))
        content->finish();
    // The full bar stays a moment, so the user sees the check end before the result appears.
    auto window = verifyWindow;
    verifyWindow = nullptr;
    window->exitModalState (0);
    // After 150 ms the window is deleted, unless it is already gone, which the null check covers.
    juce::Timer::callAfterDelay (150,
                                 [window]() mutable
                                 {
                                     if (window != nullptr)
                                         delete window.getComponent();
                                 });
}

void OnboardingDialogs::runBenchmark (const AiBenchmark::Request& request, std::function<void (AiBenchmarkResult)> done)
{
    // Forwards the request; the result reaches `done` however the benchmark delivers it.
    AiBenchmark::run (request, std::move (done));
}

void OnboardingDialogs::checkKey (const ApiKeyValidator::KeyTestEndpoint& endpoint,
                                  std::function<void (KeyCheckResult)> done)
{
    // The key check runs off the message thread, and its result is posted back so `done` runs on
    // the message thread.
    juce::Thread::launch (
        [endpoint, done = std::move (done)]() mutable
        {
            juce::Thread::setCurrentThreadName ("GroqVerify");
            const auto result = KeyCheck::run (endpoint);
            juce::MessageManager::callAsync ([result, done = std::move (done)] { done (result); });
        });
}

void OnboardingDialogs::openSettings (std::function<void()> closed)
{
    // With no settings link, nothing opens and `closed` never runs.
    if (links.openSettings)
        links.openSettings (std::move (closed));
}

bool OnboardingDialogs::openBrowser (const juce::String& url)
{
    // Returns whether the browser could be launched, so the caller can react when it cannot.
    return juce::URL (url).launchInDefaultBrowser();
}

void OnboardingDialogs::addSystemMessage (const juce::String& text)
{
    // Each link is optional: an empty one makes its call do nothing.
    if (links.addSystemMessage)
        links.addSystemMessage (text);
}

void OnboardingDialogs::settingsChanged()
{
    if (links.settingsChanged)
        links.settingsChanged();
}
