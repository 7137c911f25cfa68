"""With the spectrum chosen, a demo played from the keyboard strip shows energy in the strip under the logo, and a click
on the strip pops the display out into an always-on-top window titled "Tembra Visualizer"."""

import os
import subprocess
import sys
import time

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
        time.sleep(1.0)  # let the device settle into its stream
        quiet = lit_pixels(app.screenshot("strip-silent.png"))

        # A fresh start has no demo chosen: pick the first one in the box beside the keyboard, then play it.
        app.click(*DEMO_BOX)
        time.sleep(0.5)
        app.key("Down", "Return")
        time.sleep(0.3)
        app.click(*PLAY_BUTTON)
        # A demo has rests, and a loaded machine starts the stream late: look a few times before giving up.
        seen = []

        def energy_shown():
            seen.append(lit_pixels(app.screenshot("strip-playing.png")))
            return seen[-1] > 150 and seen[-1] > 3 * quiet

        try:
            wait_for(energy_shown, 8, "energy in the strip")
        except AssertionError:
            raise AssertionError("the strip shows no energy while the demo plays (at most %d lit pixels, %d before)"
                                 % (max(seen or [0]), quiet))

        app.click(STRIP[0] + 100, STRIP[1] + 20)
        found = None
        deadline = time.monotonic() + 10
        while found is None and time.monotonic() < deadline:
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tembra Visualizer$"],
                                    env=app.env, capture_output=True, text=True)
            found = result.stdout.split()[0] if result.stdout.split() else None
            time.sleep(0.2)
        assert found, "no window titled 'Tembra Visualizer' appeared after a click on the strip"
        app.screenshot("popout.png", whole_screen=True)

        code = app.close_window()
        assert code == 0, "the app exited with code %d" % code
