"""The patch bar's "Patches" button opens the browser over the window, listing the factory patches by their display
names ("Acid 303", not acid_303) with their categories; typing narrows the list at once, and one click on a row
loads that patch, whose name the patch bar then shows."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import AppSession, main_arguments, reported_failure  # noqa: E402

# The patch bar along the bottom 30 px of the 1250 x 700 window: the name takes the first 300 px, then the
# previous arrow (26 px), the browser's button (74 px) and the next arrow.
BROWSE_BUTTON = (224, 685)  # the patch bar: the name (170 px), the arrow (22 px), then the button (64 px)
CHAT_HISTORY = (1050, 300)  # the chat's message list, right of the browser

def patch_bar_text(app, timeout=10.0):
    """What OCR reads in the patch name's part of the patch bar (the chat may name the patch too)."""
    shot = os.path.join(app.artefact_dir, "patch-bar.png")
    prepared = os.path.join(app.artefact_dir, "patch-bar-prepared.png")
    deadline = time.monotonic() + timeout
    text = ""
    while time.monotonic() < deadline:
        app._run(["import", "-window", str(app.window), shot])
        app._run(["convert", shot, "-crop", "300x30+0+670", "+repage", "-colorspace", "Gray", "-negate",
                  "-resize", "300%", "-threshold", "55%", prepared])
        text = " ".join(app._run(["tesseract", prepared, "stdout", "--psm", "7"]).stdout.split())
        if "Warm Analog Pad" in text:
            break
        time.sleep(0.3)
    return text


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "patch_browser")
with reported_failure("the patch browser lists and loads the factory patches", artefacts):
    with AppSession(args.app, artefacts) as app:
        app.focus()
        app.click(*BROWSE_BUTTON)
        assert app.find_words("Acid 303", app.window, timeout=10.0), "the browser shows no \"Acid 303\""
        assert app.find_words("Sub Bass", app.window), "the browser shows no \"Sub Bass\""
        assert not app.find_words("acid_303", app.window, timeout=1.0), "the browser shows file names"
        app.screenshot("browser.png")

        app.key("p", "a", "d")  # the filter field has the keys as soon as the browser opens
        assert app.find_words("Warm Analog Pad", app.window, timeout=10.0), \
            "typing \"pad\" shows no \"Warm Analog Pad\""
        assert not app.find_words("Acid 303", app.window, timeout=1.0), "typing \"pad\" still lists \"Acid 303\""
        # Read the row's place again once the whole filter is in: after "p" or "pa" the row sits elsewhere in a longer
        # list, and a place read then can be another row's by the time of the click.
        row = app.find_words("Warm Analog Pad", app.window, timeout=10.0)
        app.screenshot("filtered.png")

        app.click(*row)
        assert not app.find_words("Dark Ambient Pad", app.window, timeout=5.0), "the browser stayed open"
        name = patch_bar_text(app)
        app.screenshot("loaded.png")
        assert "Warm Analog Pad" in name, "the patch bar reads %r after loading" % name

        # A click anywhere else in the window closes the browser again; the click on the chat's history does nothing
        # else.
        app.click(*BROWSE_BUTTON)  # it keeps the filter, "pad"
        assert app.find_words("Dark Ambient Pad", app.window, timeout=10.0), "the browser did not open again"
        app.click(*CHAT_HISTORY)
        assert not app.find_words("Dark Ambient Pad", app.window, timeout=3.0), "a click outside left it open"
        app.screenshot("closed-by-click.png")
