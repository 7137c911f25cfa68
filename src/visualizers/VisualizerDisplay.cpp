#include "visualizers/VisualizerDisplay.h"

VisualizerDisplay::VisualizerDisplay()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

// Starts the 30 Hz timer once the display is showing, without restarting a timer that is already
// running, and stops it otherwise.
void VisualizerDisplay::updateRefresh()
{
    if (isShowing())
    {
        if (!isTimerRunning())
            startTimerHz (refreshHz);
    }
    else
    {
        stopTimer();
    }
}
