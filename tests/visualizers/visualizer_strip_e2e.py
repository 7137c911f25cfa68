"""With the spectrum chosen, a demo played from the keyboard strip shows energy in the strip under the logo, and a click
on the strip pops the display out into an always-on-top window titled "Tembra Visualizer"."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import SETTLED_SETTINGS, AppSession, main_arguments, reported_failure, wait_for  # noqa: E402

PANEL = 0x3A3F45
# The strip in a 1250 x 700 window: the chat panel takes the right quarter (x 937, 313 wide); the strip sits 44 px
# down, 8 px in, 297 x 44.
STRIP = (937 + 8, 44, 297, 44)
DEMO_BOX = (600, 627)
PLAY_BUTTON = (729, 627)


def rgb_pixels(path, area):
    x, y, w, h = area
    data = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout
    return [(data[i] << 16) | (data[i + 1] << 8) | data[i + 2] for i in range(0, len(data) - 2, 3)]


def lit_pixels(path):
    """Pixels of the strip clearly brighter than its background, above the floor line that silence draws."""
    def brightness(rgb):
        return max(rgb >> 16, (rgb >> 8) & 255, rgb & 255)
    x, y, w, h = STRIP
    return sum(1 for p in rgb_pixels(path, (x, y, w, h - 6)) if brightness(p) > brightness(PANEL) + 60)


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "visualizer_strip")
settings = dict(SETTLED_SETTINGS, show_visualizer=True, visualizer_type="spectrum")
with reported_failure("the spectrum shows a playing demo and pops out", artefacts):
    with AppSession(args.app, artefacts, audio=True, settings=settings) as app:
        app.focus()
        wait_for(lambda: app.recorded_seconds() > 0.5, 60, "the app's sound device to stream")
        quiet = lit_pixels(app.screenshot("strip-silent.png"))

        # A fresh start has no demo chosen: pick the first one in the list of the box beside the keyboard, then
        # play it. Each step waits for the window it opens or closes, so a slow machine cannot send the keys into
        # a list that is not there yet.
        main_only = app.visible_windows()
        app.click(*DEMO_BOX)
        wait_for(lambda: app.visible_windows() - main_only, 30, "the demo list to open after a click on its box")
        app.key("Down", "Return")
        wait_for(lambda: not (app.visible_windows() - main_only), 30, "the demo list to close after Return")
        played_from = app.recorded_seconds()
        app.click(*PLAY_BUTTON)
        # A demo has rests, and a loaded machine starts the stream late: look until it shows, for a long while.
        seen = []

        def energy_shown():
            seen.append(lit_pixels(app.screenshot("strip-playing.png")))
            return seen[-1] > 150 and seen[-1] > 3 * quiet

        try:
            wait_for(energy_shown, 45, "energy in the strip")
        except AssertionError:
            level = app.recorded_level(played_from)
            why = ("the demo did sound (level %.3f), so the strip did not draw it" % level if level > 0.01 else
                   "the demo never sounded (level %.4f): Play did not start it" % level)
            raise AssertionError("the strip shows no energy while the demo plays (at most %d lit pixels, %d before); "
                                 "%s" % (max(seen or [0]), quiet, why))

        before_popout = app.visible_windows()
        app.click(STRIP[0] + 100, STRIP[1] + 20)

        def popout():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tembra Visualizer$"],
                                    env=app.env, capture_output=True, text=True)
            return result.stdout.split()[0] if result.stdout.split() else None

        try:
            wait_for(popout, 30, "the pop-out window")
        except AssertionError:
            raise AssertionError("no window titled 'Tembra Visualizer' appeared after a click on the strip (new "
                                 "windows of the app: %d)" % len(app.visible_windows() - before_popout))
        app.screenshot("popout.png", whole_screen=True)

        code = app.close_window()
        assert code == 0, "the app exited with code %d" % code
