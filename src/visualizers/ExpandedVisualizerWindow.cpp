/*
 * Builds the pop-out window. A content component holds the mode box and, below it, one hosted
 * display that is set from outside. A mode choice travels from the box's onChange to the content's
 * onModeSelected and on to the window's own onModeSelected. The content only parents the display
 * and never owns it, so the destructor detaches the display before the content is deleted. The
 * close button only reports a request through onCloseRequested.
 */
#include "visualizers/ExpandedVisualizerWindow.h"

#include "ui/Theme.h"
#include "visualizers/VisualizerBank.h"

ExpandedVisualizerWindow::ContentComp::ContentComp()
{
    const char* const items[] = { "Waveform", "Spectrum", "Oscilloscope", "Spectrogram", "Stereo" };
    // Item ids are the index plus 1 because a combo box keeps id 0 for "nothing selected"; the
    // change handler subtracts the 1 again before asking keyForIndex.
    for (int i = 0; i < VisualizerBank::numDisplays; ++i)
        modeBox.addItem (items[i], i + 1);
    modeBox.setSelectedId (1, juce::dontSendNotification);
    modeBox.onChange = [this]
    {
        if (onModeSelected)
            onModeSelected (VisualizerBank::keyForIndex (modeBox.getSelectedId() - 1));
    };
    addAndMakeVisible (modeBox);
}

void ExpandedVisualizerWindow::ContentComp::setHostedDisplay (VisualizerDisplay* display)
{
    hosted = display;
    if (hosted != nullptr)
        addAndMakeVisible (hosted);
    // Laying out at once gives a display swapped into an open window its bounds without waiting
    // for the next resize.
    resized();
}

void ExpandedVisualizerWindow::ContentComp::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);
}

void ExpandedVisualizerWindow::ContentComp::resized()
{
    // In the 840 x 520 default, the header is 34, the box sits at 6,5 with size 168 x 24, and the
    // display sits at 8,42 with size 824 x 462; the max calls keep sizes at 0 in tiny windows.
    const auto header = std::min (getHeight(), 34);
    modeBox.setBounds (6, 5, std::max (0, std::min (getWidth() - 12, 168)), std::max (0, header - 10));
    if (hosted != nullptr)
        hosted->setBounds (8, header + 8, std::max (0, getWidth() - 16), std::max (0, getHeight() - header - 16));
}

ExpandedVisualizerWindow::ExpandedVisualizerWindow (bool onDesktop) :
    juce::DocumentWindow ("Tembra Visualizer", Theme::background, juce::DocumentWindow::closeButton, onDesktop)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    // The raw pointer is kept for access; setContentOwned hands deletion to the window, and false
    // keeps the content from dictating the window's size.
    content = new ContentComp();
    content->onModeSelected = [this] (const juce::String& key)
    {
        if (onModeSelected)
            onModeSelected (key);
    };
    setContentOwned (content, false);
    setResizable (true, false);
    setResizeLimits (360, 220, 6000, 4000);
    // Only a window on the desktop can be centred on a screen; off-screen it just takes the same
    // size.
    if (onDesktop)
        centreWithSize (840, 520);
    else
        setSize (840, 520);
}

ExpandedVisualizerWindow::~ExpandedVisualizerWindow()
{
    // The hosted display belongs to the chat panel; it must not be deleted with the content.
    if (content != nullptr && content->getHostedDisplay() != nullptr)
        content->removeChildComponent (content->getHostedDisplay());
    // Deletes the owned content; by now the display has been removed from it and survives.
    clearContentComponent();
}

void ExpandedVisualizerWindow::closeButtonPressed()
{
    // The chat panel takes its display back and destroys the window.
    if (onCloseRequested)
        onCloseRequested();
}
