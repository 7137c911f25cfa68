#include "EditorFixture.h"

#include "editor/LabeledKnob.h"
#include "editor/OscMixSlider.h"
#include "editor/ParamLockUI.h"

#include <vector>

namespace
{
struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool isSeparator;
};

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isSeparator });
    }
    return items;
}

// Item texts, with "-" for a separator.
juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& item : itemsOf (menu))
        texts.add (item.isSeparator ? "-" : item.text);
    return texts;
}

juce::StringArray list (std::initializer_list<juce::String> texts)
{
    juce::StringArray array;
    for (const auto& text : texts)
        array.add (text);
    return array;
}

const Item* findItem (const std::vector<Item>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id && !item.isSeparator)
            return &item;
    return nullptr;
}

class ParamLockMenuTest : public EditorFixture
{
protected:
    ParamLockMenuTest()
    {
        knobSlider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knobSlider.setName ("filter_cutoff");
    }

    ~ParamLockMenuTest() override { ParamLockUI::askTembraCallback() = nullptr; }

    juce::Slider knobSlider;
    juce::AudioProcessorValueTreeState::SliderAttachment knobAttachment{ processor.apvts, "filter_cutoff", knobSlider };
};
} // namespace

TEST_F (ParamLockMenuTest, KnobMenuOffersRevertOnlyAfterAChangeAndNamesWhoMadeIt)
{
    const juce::String lockText = "Lock (Tembra can't change it)";
    EXPECT_EQ (textsOf (ParamLockUI::buildValueMenu (&manager, "filter_cutoff", knobSlider, {})),
               list ({ "Reset to Default", "Copy Value", "Paste Value", "-", lockText }));

    setByAssistant ("filter_cutoff", 1200.0f);
    const auto previous = manager.getFormattedPreviousValue ("filter_cutoff");
    EXPECT_EQ (previous, "8.00 kHz");
    EXPECT_EQ (textsOf (ParamLockUI::buildValueMenu (&manager, "filter_cutoff", knobSlider, {})),
               list ({ "Reject Tembra's Change (was " + previous + ")", "-", "Reset to Default", "Copy Value",
                       "Paste Value", "-", lockText }));

    setByUser ("filter_cutoff", 3000.0f);
    const auto menu = itemsOf (ParamLockUI::buildValueMenu (&manager, "filter_cutoff", knobSlider, {}));
    EXPECT_EQ (menu.front().text, "Revert Edit (was " + manager.getFormattedPreviousValue ("filter_cutoff") + ")");
    EXPECT_EQ (menu.front().id, ParamLockUI::knobRevert);

    manager.setLocked ("filter_cutoff", true);
    ParamLockUI::askTembraCallback() = [] (const juce::String&) {};
    EXPECT_EQ (textsOf (ParamLockUI::buildValueMenu (&manager, "filter_cutoff", knobSlider, {}))
                   .joinIntoString ("|")
                   .fromFirstOccurrenceOf ("Paste Value|", false, false),
               "-|Unlock (let Tembra change it)|Ask Tembra about this parameter");
}

TEST_F (ParamLockMenuTest, KnobMenuWithoutManagerKeepsTheValueItemsOnly)
{
    EXPECT_EQ (textsOf (ParamLockUI::buildValueMenu (nullptr, {}, knobSlider, {})),
               list ({ "Reset to Default", "Copy Value", "Paste Value" }));
}

TEST_F (ParamLockMenuTest, PasteIsOfferedOnlyForANumberWithinTheKnobsRange)
{
    struct Case
    {
        const char* clipboard;
        bool enabled;
    };
    const Case cases[] = { { "", false },   { "   ", false }, { "hello", false },      { "99999", false },
                           { "-5", false }, { "1000", true }, { " 440.5 Hz \n", true } };

    for (const auto& c : cases)
    {
        const auto items = itemsOf (ParamLockUI::buildValueMenu (&manager, "filter_cutoff", knobSlider, c.clipboard));
        const auto* paste = findItem (items, ParamLockUI::knobPaste);
        ASSERT_NE (paste, nullptr);
        EXPECT_EQ (paste->enabled, c.enabled) << "clipboard \"" << c.clipboard << "\"";
    }
}

TEST_F (ParamLockMenuTest, PastingMovesTheKnobAndMakesTheParameterTheUsers)
{
    ParamLockUI::handleValueMenuResult (&manager, "filter_cutoff", &knobSlider, ParamLockUI::knobPaste, "1000");
    EXPECT_NEAR (realValue ("filter_cutoff"), 1000.0f, 0.5f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::User);

    // Out-of-range text pastes nothing.
    ParamLockUI::handleValueMenuResult (&manager, "filter_cutoff", &knobSlider, ParamLockUI::knobPaste, "99999");
    EXPECT_NEAR (realValue ("filter_cutoff"), 1000.0f, 0.5f);
}

TEST_F (ParamLockMenuTest, MenuActionsRevertResetAndToggleTheLock)
{
    setByAssistant ("filter_cutoff", 1200.0f);
    ParamLockUI::handleValueMenuResult (&manager, "filter_cutoff", &knobSlider, ParamLockUI::knobRevert, {});
    EXPECT_NEAR (realValue ("filter_cutoff"), 8000.0f, 0.5f);

    setByUser ("filter_cutoff", 500.0f);
    ParamLockUI::handleLockMenuResult (&manager, "filter_cutoff", ParamLockUI::lockReset);
    EXPECT_NEAR (realValue ("filter_cutoff"), 8000.0f, 0.5f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::Default);

    ParamLockUI::handleLockMenuResult (&manager, "filter_cutoff", ParamLockUI::lockLock);
    EXPECT_TRUE (manager.isLocked ("filter_cutoff"));
    ParamLockUI::handleValueMenuResult (&manager, "filter_cutoff", &knobSlider, ParamLockUI::knobLock, {});
    EXPECT_FALSE (manager.isLocked ("filter_cutoff"));

    juce::String asked;
    ParamLockUI::askTembraCallback() = [&asked] (const juce::String& id) { asked = id; };
    ParamLockUI::handleLockMenuResult (&manager, "lfo_target", ParamLockUI::lockAsk);
    EXPECT_EQ (asked, "lfo_target");

    // A dismissed menu changes nothing.
    ParamLockUI::handleLockMenuResult (&manager, "filter_cutoff", 0);
    EXPECT_FALSE (manager.isLocked ("filter_cutoff"));
}

TEST_F (ParamLockMenuTest, LockMenuOffersResetOnlyWhenThereIsSomethingToRevert)
{
    EXPECT_EQ (textsOf (ParamLockUI::buildLockMenu (&manager, "lfo_target")),
               list ({ "Lock (Tembra can't change it)" }));

    setByAssistant ("lfo_target", 2.0f);
    manager.setLocked ("lfo_target", true);
    ParamLockUI::askTembraCallback() = [] (const juce::String&) {};
    EXPECT_EQ (textsOf (ParamLockUI::buildLockMenu (&manager, "lfo_target")),
               list ({ "Reject Tembra's Change (was Filter Cutoff)", "Reset to Default", "-",
                       "Unlock (let Tembra change it)", "-", "Ask Tembra about this parameter" }));

    EXPECT_TRUE (ParamLockUI::buildLockMenu (nullptr, "lfo_target").getNumItems() == 0);
    EXPECT_TRUE (ParamLockUI::buildLockMenu (&manager, {}).getNumItems() == 0);
}

TEST_F (ParamLockMenuTest, SegmentMenuAlwaysOffersResetAndAsksWithoutSeparator)
{
    EXPECT_EQ (textsOf (ParamLockUI::buildSegmentMenu (&manager, "osc1_waveform")),
               list ({ "Reset to Default", "-", "Lock (Tembra can't change it)" }));

    setByUser ("osc1_waveform", 0.0f);
    ParamLockUI::askTembraCallback() = [] (const juce::String&) {};
    EXPECT_EQ (textsOf (ParamLockUI::buildSegmentMenu (&manager, "osc1_waveform")),
               list ({ "Revert Edit (was Saw)", "-", "Reset to Default", "-", "Lock (Tembra can't change it)",
                       "Ask Tembra about this parameter" }));
}

TEST_F (ParamLockMenuTest, MixSliderShowsBothSharesAndPastesItsOwnText)
{
    OscMixSlider mix;
    mix.setRange (0.0, 1.0, 0.01);
    EXPECT_EQ (mix.getTextFromValue (0.3), "OSC1 70% / OSC2 30%");
    EXPECT_EQ (mix.getTextFromValue (0.0), "OSC1 100% / OSC2 0%");
    EXPECT_EQ (mix.getTextFromValue (0.005), "OSC1 99% / OSC2 1%");

    const auto pasted = ParamLockUI::pastableValue (mix, mix.getTextFromValue (0.3));
    ASSERT_TRUE (pasted.has_value());
    EXPECT_NEAR (*pasted, 0.3, 1e-9);
}

// A knob bound to its parameter, as the panel builds it: the readout carries the unit, and what it shows can be
// typed or pasted back; text that names no value leaves the knob alone.
TEST_F (ParamLockMenuTest, KnobShowsUnitsAndTakesBackWhatItShows)
{
    struct Case
    {
        const char* id;
        float value;
        const char* shown;
    };
    const Case cases[] = { { "filter_cutoff", 1310.0f, "1.31 kHz" },
                           { "env_attack", 0.3f, "300 ms" },
                           { "filter_resonance", 0.5f, "50 %" },
                           { "osc2_pitch", 7.0f, "+7 st" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        LabeledKnob knob (c.id);
        knob.setParameterId (c.id);
        knob.setBounds (0, 0, 80, 90);
        juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.apvts, c.id, knob.getSlider());
        auto& slider = knob.getSlider();

        setByUser (c.id, c.value);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), c.shown);
        EXPECT_TRUE (slider.getTooltip().contains ("From ")) << slider.getTooltip();

        const auto start = slider.getValue();
        setByUser (c.id, ParameterMetadata::findDefinition (c.id)->defaultValue);
        const auto pasted = ParamLockUI::pastableValue (slider, c.shown);
        ASSERT_TRUE (pasted.has_value());
        EXPECT_NEAR (*pasted, start, 1.0e-6);

        EXPECT_FALSE (ParamLockUI::pastableValue (slider, "12 parsecs").has_value());
        const auto before = slider.getValue();
        EXPECT_EQ (slider.getValueFromText ("loud"), before);
    }
}
