#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The slim strip across the top of the window that says a newer Tembra exists, with a link to its download page
// and a close button. It only ever opens an https:// address; the checker refuses anything else before a strip
// is made.
class UpdateNudgeBanner : public juce::Component
{
public:
    static constexpr int height = 30;

    static inline const juce::Colour background{ 0xFF1E2A2E };
    static inline const juce::Colour accent{ 0xFF00E5FF };
    static inline const juce::Colour text{ 0xFFE8F7FA };

    UpdateNudgeBanner (const juce::String& latestVersion, const juce::String& downloadUrl,
                       std::function<void()> onDismiss);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    juce::HyperlinkButton& getLink() noexcept { return link; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    // "A newer version of Tembra is available (1.0.3)." and, without a version, the same sentence without it.
    static juce::String messageFor (const juce::String& latestVersion);

private:
    juce::Label messageLabel;
    juce::HyperlinkButton link;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNudgeBanner)
};
