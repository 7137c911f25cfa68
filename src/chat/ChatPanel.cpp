/*
 * A chat side panel that shows one ConversationRecord at a time. It listens to the record and
 * mirrors its messages into messageList through conversationReplaced, messageAdded and
 * messageChanged, attaching action buttons to bubbles where the record supplies them. The prompt
 * goes out through onSendMessage with overrides taken from the sound-class and mode menus, or
 * through onParameterQuestion when parameters are in focus. While the record is loading, Send
 * turns into Stop and a timer counts the wait in whole seconds. resized lays everything out from
 * the bottom up and reruns whenever the focus bar appears or disappears.
 */
#include "chat/ChatPanel.h"

#include "engine/ParameterMetadata.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
// Links a sound-class menu id to its label and to the class string that is put into
// PromptOverrides.
struct SoundClassItem
{
    int id;
    const char* text;
    const char* soundClass;
};

// Item 1 is "Sound: Auto": no class forced.
constexpr SoundClassItem soundClassItems[] = {
    { 2, "Bass", "bass" }, { 3, "Pad", "pad" },   { 4, "Lead", "lead" }, { 5, "Pluck", "pluck" },
    { 6, "Arp", "arp" },   { 7, "Keys", "keys" }, { 8, "FX", "fx" },     { 9, "Drums", "percussion" },
};

// Links a mode menu id to its label and to the prompt type it forces.
struct ModeItem
{
    int id;
    const char* text;
    PromptType type;
};

// Item 1 is "Mode: Auto": the classifier decides.
constexpr ModeItem modeItems[] = {
    { 2, "Create", PromptType::Creation },
    { 3, "Refine", PromptType::Refinement },
    { 4, "Ask", PromptType::Question },
};

// Both menus use item 1 for Auto; no table entry has this id, so currentOverrides leaves that
// field at its default.
constexpr int autoItemId = 1;
// Must match the id of the Create entry in modeItems for the sound-class nudge to pick Create.
constexpr int createItemId = 2;

const char* const describeSoundPlaceholder = "Describe a sound...";
const char* const noProviderPlaceholder = "Set up an AI provider in Settings";

// Keeps computed widths and heights at zero or above when the panel is narrower than its margins.
int nonNegative (int value)
{
    return juce::jmax (0, value);
}

juce::String displayNameOf (const juce::String& parameterId)
{
    // Falls back to the raw parameter id when the metadata is missing or has an empty display
    // name.
    if (const auto* info = ParameterMetadata::getParameterInfo (parameterId); info != nullptr)
        if (info->displayName.isNotEmpty())
            return info->displayName;
    return parameterId;
}
} // namespace

ChatPanel::ChatPanel()
{
    setUpDisclaimer();
    logo = loadLogo();
    setUpVisualizerStrip();

    // Not owned by the viewport, since messageList is a member of this panel.
    chatViewport.setViewedComponent (&messageList, false);
    chatViewport.setScrollBarsShown (true, false);
    chatViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Theme::inactive);
    addAndMakeVisible (chatViewport);

    setUpPromptRow();
    setUpMenus();
    setUpFocusBar();

    // Runs last, so the prompt row and menus are already set up when showLoading sets the button
    // text and enablement.
    showConversation (ownConversation);
}

ChatPanel::~ChatPanel()
{
    // Unregisters from whichever record is shown, which may not be ownConversation.
    conversation->removeListener (this);
    closeExpandedVisualizer();
    // Detaches messageList from the viewport before the members are destroyed.
    chatViewport.setViewedComponent (nullptr, false);
}

ChatMessage ChatPanel::createWelcomeMessage()
{
    return ConversationRecord::welcomeMessage();
}

void ChatPanel::setUpDisclaimer()
{
    disclaimer.setMultiLine (true, true);
    disclaimer.setReadOnly (true);
    disclaimer.setCaretVisible (false);
    disclaimer.setScrollbarsShown (false);
    disclaimer.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    disclaimer.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    disclaimer.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    disclaimer.setColour (juce::TextEditor::textColourId, Theme::textSecondary);
    disclaimer.setFont (Fonts::italic (10.0f));
    disclaimer.setJustification (juce::Justification::centred);
    disclaimer.setInterceptsMouseClicks (false, false);
    disclaimer.setText ("Tembra is a creative partner/teacher, not a perfect sound designer. Use its output as a "
                        "starting point - ask it to refine, explain, or clarify. Then, make tweaks yourself.",
                        false);
    addAndMakeVisible (disclaimer);
}

void ChatPanel::setUpPromptRow()
{
    inputEditor.setColour (juce::TextEditor::backgroundColourId, Theme::panelDark);
    inputEditor.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    inputEditor.setColour (juce::TextEditor::outlineColourId, Theme::inactive);
    inputEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accentCyan);
    inputEditor.setTextToShowWhenEmpty (describeSoundPlaceholder, Theme::textSecondary);
    inputEditor.onSubmit = [this] { sendCurrentMessage(); };
    // Returns whether Escape was used, so an unused press can go on to other handlers.
    inputEditor.onEscape = [this] { return handleEscape(); };
    addAndMakeVisible (inputEditor);

    sendButton.setColour (juce::TextButton::buttonColourId, Theme::accentCyan.withAlpha (0.3f));
    sendButton.setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
    sendButton.onClick = [this] { sendOrStop(); };
    addAndMakeVisible (sendButton);
}

void ChatPanel::setUpMenus()
{
    soundClassBox.addItem ("Sound: Auto", autoItemId);
    for (const auto& item : soundClassItems)
        soundClassBox.addItem (item.text, item.id);
    soundClassBox.setSelectedId (autoItemId, juce::dontSendNotification);
    soundClassBox.setTooltip ("Tell Tembra what kind of sound to make. Auto lets Tembra figure it out from your "
                              "words. Stays selected until you change it.");
    // Naming a class means "make me one": nudge an undecided mode to Create.
    soundClassBox.onChange = [this]
    {
        // Ids from 2 up are concrete sound classes; the mode is switched only while it is still
        // Auto, and silently, so a chosen mode is never overridden.
        if (soundClassBox.getSelectedId() >= 2 && modeBox.getSelectedId() == autoItemId)
            modeBox.setSelectedId (createItemId, juce::dontSendNotification);
    };
    addAndMakeVisible (soundClassBox);

    modeBox.addItem ("Mode: Auto", autoItemId);
    for (const auto& item : modeItems)
        modeBox.addItem (item.text, item.id);
    modeBox.setSelectedId (autoItemId, juce::dontSendNotification);
    modeBox.setTooltip ("Create makes a new sound, Refine tweaks the current one, Ask answers without changing "
                        "anything. Auto lets Tembra decide. Resets to Auto after each message.");
    addAndMakeVisible (modeBox);
}

void ChatPanel::setUpFocusBar()
{
    focusLabel.setColour (juce::Label::textColourId, Theme::accentCyan);
    focusLabel.setFont (Fonts::plain (11.0f));
    addChildComponent (focusLabel);

    clearFocusButton.setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    clearFocusButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    clearFocusButton.setTooltip ("Stop asking about these parameters.");
    clearFocusButton.onClick = [this] { clearParameterFocus(); };
    addChildComponent (clearFocusButton);
}

std::unique_ptr<juce::Drawable> ChatPanel::loadLogo()
{
    // A user may put their own header picture into the data folder; without one the header is drawn as text.
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Tembra")
                          .getChildFile ("logo.png");
    // No file means no logo, and paintHeader draws the name as text instead.
    if (!file.existsAsFile())
        return nullptr;
    return juce::Drawable::createFromImageFile (file);
}

void ChatPanel::showConversation (ConversationRecord& record)
{
    // The record is null only on the first call, from the constructor.
    if (conversation != nullptr)
        conversation->removeListener (this);
    conversation = &record;
    conversation->addListener (this);
    // The list is rebuilt before the loading state is read, so the loading indicator is placed
    // after the new messages.
    conversationReplaced();
    showLoading (conversation->isLoading());
}

void ChatPanel::conversationReplaced()
{
    // A full rebuild; bubble indices equal message indices, which is what lets actionFor(index)
    // reach the right bubble.
    messageList.clear();
    const auto& messages = conversation->messageList();
    for (const auto& message : messages)
        messageList.addMessage (message);
    for (int index = 0; index < (int) messages.size(); ++index)
        if (const auto action = conversation->actionFor (index); action.buttonText.isNotEmpty())
            if (auto* bubble = messageList.getBubble (index))
                bubble->setAction (action.buttonText, action.run);
    scrollToBottom();
}

void ChatPanel::messageAdded (int index)
{
    messageList.addMessage (conversation->messageList()[(size_t) index]);
    scrollToBottom();
}

void ChatPanel::messageChanged (int index)
{
    messageList.replaceMessage (index, conversation->messageList()[(size_t) index]);
    if (const auto action = conversation->actionFor (index); action.buttonText.isNotEmpty())
        if (auto* bubble = messageList.getBubble (index))
            bubble->setAction (action.buttonText, action.run);
    // The newest reply grew at the bottom: keep its new line in view.
    if (index == (int) conversation->messageList().size() - 1)
        scrollToBottom();
}

void ChatPanel::loadingChanged()
{
    showLoading (conversation->isLoading());
}

void ChatPanel::showLoading (bool isLoading)
{
    // True only on a change from not loading to loading, so repeated loading notices do not
    // restart the count.
    const auto started = isLoading && !loading;
    loading = isLoading;
    sendButton.setButtonText (loading ? "Stop" : "Send");
    updateEnablement();

    if (loading)
    {
        if (started)
        {
            loadingStartedMs = juce::Time::getMillisecondCounterHiRes();
            shownWaitSeconds = 0;
            // Ticking four times a second makes each whole second appear within a quarter second
            // of being reached.
            startTimer (250);
        }
        messageList.showLoadingIndicator (true);
        scrollToBottom();
        return;
    }
    stopTimer();
    messageList.showLoadingIndicator (false);
    // The list is laid out again once the indicator has gone.
    messageList.layoutMessages();
}

juce::String ChatPanel::waitingText (int seconds)
{
    // 0 seconds gives "...", and 12 gives "... 12 s".
    return seconds < 1 ? juce::String ("...") : "... " + juce::String (seconds) + " s";
}

void ChatPanel::timerCallback()
{
    // A tick that arrives after loading has ended only stops the timer.
    if (!loading)
    {
        stopTimer();
        return;
    }
    // 2600 ms elapsed gives 2; the label is rewritten only when that number changes, so four ticks
    // produce one update per second.
    const auto seconds = (int) ((juce::Time::getMillisecondCounterHiRes() - loadingStartedMs) / 1000.0);
    if (seconds == shownWaitSeconds)
        return;
    shownWaitSeconds = seconds;
    messageList.setLoadingText (waitingText (seconds));
}

void ChatPanel::sendOrStop()
{
    if (loading)
        stopRequest();
    else
        sendCurrentMessage();
}

void ChatPanel::stopRequest()
{
    if (loading && onStopRequest)
        onStopRequest();
}

bool ChatPanel::handleEscape()
{
    // Another handler may claim Escape first, in which case nothing here is stopped.
    if (escapeTakenElsewhere && escapeTakenElsewhere())
        return true;
    // Returning false with nothing to stop lets Escape reach whoever is next in line.
    if (!loading)
        return false;
    stopRequest();
    return true;
}

void ChatPanel::setAiReady (bool ready, const juce::String& providerKey)
{
    juce::ignoreUnused (providerKey);
    // aiReady starts unset, so the first call always applies and later calls with the same value
    // do nothing.
    if (aiReady == ready)
        return;

    aiReady = ready;
    updateEnablement();
    inputEditor.setTextToShowWhenEmpty (ready ? describeSoundPlaceholder : noProviderPlaceholder, Theme::textSecondary);
    inputEditor.repaint();
}

void ChatPanel::updateEnablement()
{
    // A provider coming back while a reply is pending must not unlock Send early: both conditions hold it.
    const auto ready = aiReady.value_or (true);
    // While a reply is pending the button is Stop, which always works.
    sendButton.setEnabled (loading || ready);
    // Typing and the menus follow readiness alone, so they lock while no provider is set up even
    // when Stop is available.
    inputEditor.setEnabled (ready);
    soundClassBox.setEnabled (ready);
    modeBox.setEnabled (ready);
}

PromptOverrides ChatPanel::currentOverrides() const
{
    PromptOverrides overrides;
    for (const auto& item : soundClassItems)
        if (item.id == soundClassBox.getSelectedId())
            overrides.soundClass = item.soundClass;
    for (const auto& item : modeItems)
        if (item.id == modeBox.getSelectedId())
            overrides.type = item.type;
    return overrides;
}

void ChatPanel::sendCurrentMessage()
{
    // Submitting with the keyboard bypasses the button, so a pending reply is checked here as
    // well.
    if (loading)
        return;

    const auto text = inputEditor.getText().trim();
    if (text.isEmpty())
        return;

    // The user's message goes into the record before any callback runs; the record's listener call
    // then shows it in the list.
    conversation->addMessage (ChatMessage::user (text));
    inputEditor.clear();

    // With no focused parameters the text is an ordinary prompt; otherwise it becomes a question
    // about those parameters, and the menus are neither read nor reset.
    if (focusedParams.empty())
    {
        const auto overrides = currentOverrides();
        // The mode is a one-message choice; the sound class stays until the user changes it.
        modeBox.setSelectedId (autoItemId, juce::dontSendNotification);
        if (onSendMessage)
            onSendMessage (text, overrides);
        return;
    }

    juce::StringArray ids;
    for (const auto& id : focusedParams)
        ids.add (id);
    // Focus lasts for one question: it is cleared as soon as the question is sent.
    focusedParams.clear();
    updateFocusBar();
    if (onParameterQuestion)
        onParameterQuestion (ids, text);
}

void ChatPanel::addParameterFocus (const juce::String& parameterId)
{
    if (parameterId.isEmpty())
        return;

    // A duplicate id is not added again, but the bar is still refreshed and the input still takes
    // focus.
    if (std::find (focusedParams.begin(), focusedParams.end(), parameterId) == focusedParams.end())
        focusedParams.push_back (parameterId);
    updateFocusBar();
    inputEditor.grabKeyboardFocus();
}

void ChatPanel::clearParameterFocus()
{
    focusedParams.clear();
    updateFocusBar();
}

void ChatPanel::updateFocusBar()
{
    const auto hasFocus = !focusedParams.empty();
    if (hasFocus)
    {
        juce::StringArray names;
        for (const auto& id : focusedParams)
            names.add (displayNameOf (id));
        focusLabel.setText ("Asking Tembra about: " + names.joinIntoString (", "), juce::dontSendNotification);
    }
    focusLabel.setVisible (hasFocus);
    clearFocusButton.setVisible (hasFocus);
    // The focus row takes or gives back 24 px, so the layout is redone at once.
    resized();
}

void ChatPanel::scrollToBottom()
{
    juce::Component::SafePointer<ChatPanel> safeThis (this);
    // Deferred so the scroll happens after the list has been laid out; the SafePointer skips the
    // work if the panel was deleted in the meantime.
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis == nullptr)
                return;
            auto& viewport = safeThis->chatViewport;
            const auto listHeight = safeThis->messageList.getHeight();
            // A list shorter than the visible area is left at the top.
            if (listHeight > viewport.getViewHeight())
                viewport.setViewPosition (0, listHeight - viewport.getViewHeight());
        });
}

void ChatPanel::paint (juce::Graphics& g)
{
    g.setColour (Theme::panel);
    g.fillRoundedRectangle (getLocalBounds().reduced (2).toFloat(), 6.0f);

    const auto bounds = getLocalBounds();
    // The header is capped so at least 12 px of panel remain below it; a very short panel shrinks
    // it to nothing, and paintHeader then draws nothing.
    const auto header = juce::jmin (bounds.getHeight() - 12, headerHeight);
    paintHeader (g, { bounds.getX(), bounds.getY(), bounds.getWidth(), header });
    paintExpandedNote (g);
}

void ChatPanel::paintHeader (juce::Graphics& g, juce::Rectangle<int> header)
{
    const auto x = header.getX();
    const auto y = header.getY();
    const auto width = header.getWidth();
    const auto h = header.getHeight();
    if (h <= 0)
        return;

    if (logo != nullptr)
    {
        // The logo is fitted inside the header with an 8 px inset on each side and is only ever
        // scaled down, never up.
        logo->drawWithin (g,
                          juce::Rectangle<int> (x + 8, y + 6, nonNegative (width - 16), nonNegative (h - 8)).toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        return;
    }

    // "Tembra" with "by Halvorn" beside it on one line, the pair centred, sharing a baseline.
    const auto nameFont = Fonts::bold (22.0f);
    const auto bylineFont = Fonts::plain (11.0f);
    const juce::String name ("Tembra"), byline ("by Halvorn");
    const auto gap = 8.0f;
    const auto nameWidth = nameFont.getStringWidthFloat (name);
    const auto total = nameWidth + gap + bylineFont.getStringWidthFloat (byline);
    // Centres the name and byline together but keeps them at least 6 px from the left; a 300 px
    // header and 120 px of text start at x + 90.
    const auto left = (float) x + juce::jmax (6.0f, ((float) width - total) / 2.0f);
    // The baseline sits the font's ascent plus 6 px below the top, but never below the header's
    // bottom edge.
    const auto baseline = (float) y + juce::jmin ((float) h, 6.0f + nameFont.getAscent());

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (nameFont, name, left, baseline);
    g.setColour (Theme::accentCyan);
    glyphs.draw (g);

    juce::GlyphArrangement bylineGlyphs;
    // The byline begins after the name and the 8 px gap, on the same baseline.
    bylineGlyphs.addLineOfText (bylineFont, byline, left + nameWidth + gap, baseline);
    g.setColour (Theme::textSecondary);
    bylineGlyphs.draw (g);
}

void ChatPanel::resized()
{
    auto area = getLocalBounds().reduced (6);
    const auto ax = area.getX();
    const auto aw = nonNegative (area.getWidth());

    area.removeFromTop (headerHeight);
    area.removeFromTop (4);

    // Cleared first so a disabled strip leaves no stale bounds behind.
    stripBounds = {};
    if (isStripEnabled())
    {
        const auto strip = area.removeFromTop (stripHeight);
        stripBounds = { ax + 2, strip.getY(), nonNegative (aw - 4), strip.getHeight() };
        area.removeFromTop (4);
        // While expanded, the displays are placed elsewhere and are not pulled back into the
        // strip.
        if (!visualizerExpanded)
            for (int i = 0; i < VisualizerBank::numDisplays; ++i)
                visualizers.displayForIndex (i).setBounds (stripBounds);
        stripClickCatcher.setBounds (stripBounds);
    }

    // Rows are taken from the bottom: 60 px disclaimer, 60 px input, 26 px menus, a 24 px focus
    // row when present, a 4 px gap, and the rest goes to the chat viewport.
    const auto disclaimerRow = area.removeFromBottom (60);
    disclaimer.setBounds (ax + 8, disclaimerRow.getY() + 4, nonNegative (aw - 16), 52);

    const auto inputRow = area.removeFromBottom (60);
    // With aw 388, the send button gets x ax + 332 and width 52, and the input editor gets width
    // 328.
    const auto sendWidth = juce::jmin (aw, 60);
    sendButton.setBounds (ax + aw - sendWidth + 4, inputRow.getY() + 4, nonNegative (sendWidth - 8),
                          nonNegative (inputRow.getHeight() - 8));
    inputEditor.setBounds (ax, inputRow.getY() + 2, nonNegative (aw - sendWidth),
                           nonNegative (inputRow.getHeight() - 4));

    const auto comboRow = area.removeFromBottom (26);
    // With an odd width the mode box receives the extra pixel.
    const auto half = aw / 2;
    const auto comboHeight = nonNegative (comboRow.getHeight() - 4);
    soundClassBox.setBounds (ax + 2, comboRow.getY() + 2, nonNegative (half - 4), comboHeight);
    modeBox.setBounds (ax + half + 2, comboRow.getY() + 2, nonNegative (aw - half - 4), comboHeight);

    if (!focusedParams.empty())
    {
        const auto focusRow = area.removeFromBottom (24);
        const auto clearWidth = juce::jmin (aw, 24);
        clearFocusButton.setBounds (ax + aw - clearWidth + 2, focusRow.getY() + 2, nonNegative (clearWidth - 4),
                                    nonNegative (focusRow.getHeight() - 4));
        focusLabel.setBounds (ax, focusRow.getY(), nonNegative (aw - clearWidth), focusRow.getHeight());
    }

    area.removeFromBottom (4);
    chatViewport.setBounds (area);

    // Bubbles are relaid out for the new width before the deferred scroll runs.
    messageList.layoutMessages();
    scrollToBottom();
}
