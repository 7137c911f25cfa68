"""The running app shows the knob panel in its owner colours; Z and X step the keyboard octave (its label turns
green for the user's change and cyan again back on the default); dragging a knob makes it the user's (green) and
Ctrl+Z undoes the drag (cyan again)."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import AppSession, Screenshot, main_arguments, reported_failure  # noqa: E402

CYAN, VIOLET, GREEN = 0x00E5FF, 0x8A7CFF, 0x00E676
PANEL, PANEL_DARK = 0x3A3F45, 0x2A2E33

# Places in the 1250 x 700 window, from the panel's layout: the synth panel fills the left 937 x 670.
SYNTH_PANEL = (0, 0, 937, 670)
OCTAVE_LABEL = (495, 582, 32, 80)  # keyboard strip at (467, 578), label 28 px in
CUTOFF_KNOB = (10, 228, 62, 90)  # filter section at (4, 174): knob row 54 px down, first of three cells
CUTOFF_DIAL = (41, 270)  # a point on the knob's dial
RESTING_POINTER = (600, 690)  # the bottom bar between the patch name and its buttons: nothing there has a tooltip


def owner_colours(shot, area):
    return {"cyan": shot.count_hue(CYAN, area), "violet": shot.count_hue(VIOLET, area),
            "green": shot.count_hue(GREEN, area)}


def wait_for(app, name, check, timeout=3.0):
    """Screenshots until `check` accepts one; returns the last screenshot's colours for the message."""
    deadline = time.monotonic() + timeout
    while True:
        shot = Screenshot(app.screenshot(name))
        if check(shot):
            return shot
        if time.monotonic() > deadline:
            return shot
        time.sleep(0.2)


args = main_arguments(__doc__)
with reported_failure("the knob panel", os.path.join(args.artefacts, "synth_panel")):
    with AppSession(args.app, os.path.join(args.artefacts, "synth_panel")) as app:
        app.focus()
        shot = wait_for(app, "panel.png", lambda s: s.count_hue(CYAN, SYNTH_PANEL, 3) > 300)
        assert (shot.width, shot.height) == (1250, 700), "screenshot is %dx%d" % (shot.width, shot.height)
        cyan = shot.count_hue(CYAN, SYNTH_PANEL, 3)
        assert cyan > 300, "few cyan knobs: %d" % cyan
        others = shot.count_hue(VIOLET, SYNTH_PANEL, 3) + shot.count_hue(GREEN, SYNTH_PANEL, 3)
        assert others < 10, "an untouched patch shows %d pixels of other owners' colours" % others
        assert shot.share(PANEL, SYNTH_PANEL) > 0.3, "the sections' panels are missing"
        assert shot.share(PANEL_DARK, (500, 672, 240, 28)) > 0.95, "the bottom bar is missing"  # between the colour key and the undo buttons
        assert owner_colours(shot, OCTAVE_LABEL)["cyan"] > 10, "octave label: %s" % owner_colours(shot, OCTAVE_LABEL)

        app.key("x")
        shot = wait_for(app, "octave-up.png", lambda s: owner_colours(s, OCTAVE_LABEL)["green"] > 10)
        colours = owner_colours(shot, OCTAVE_LABEL)
        assert colours["green"] > 10 and colours["cyan"] == 0, "after X the octave label shows %s" % colours
        octave_up = shot

        app.key("z")
        shot = wait_for(app, "octave-back.png", lambda s: owner_colours(s, OCTAVE_LABEL)["cyan"] > 10)
        colours = owner_colours(shot, OCTAVE_LABEL)
        assert colours["cyan"] > 10 and colours["green"] == 0, "after Z the octave label shows %s" % colours
        assert shot.crop(OCTAVE_LABEL) != octave_up.crop(OCTAVE_LABEL), "the octave label's text did not change"

        # Resting on a control shows its tooltip: the tooltip window follows the mouse at the screen's refresh.
        app.xdotool("mousemove", "--window", app.window, OCTAVE_LABEL[0] + 16, OCTAVE_LABEL[1] + 20)
        assert app.find_words("Shifts the on-screen keyboard", app.window, timeout=6.0), \
            "resting on the octave label shows no tooltip"
        app.xdotool("mousemove", "--window", app.window, *RESTING_POINTER)
        knob_before = shot.crop(CUTOFF_KNOB)

        before = owner_colours(shot, CUTOFF_KNOB)
        assert before["cyan"] > 20 and before["green"] == 0, "cutoff knob before the drag: %s" % before
        app.drag(CUTOFF_DIAL[0], CUTOFF_DIAL[1], CUTOFF_DIAL[0], CUTOFF_DIAL[1] - 60)
        app.xdotool("mousemove", "--window", app.window, *RESTING_POINTER)  # no tooltip over the knobs
        shot = wait_for(app, "knob-dragged.png", lambda s: owner_colours(s, CUTOFF_KNOB)["green"] > 20)
        dragged = owner_colours(shot, CUTOFF_KNOB)
        assert dragged["green"] > 20 and dragged["cyan"] == 0, "cutoff knob after the drag: %s" % dragged

        app.key("ctrl+z")
        shot = wait_for(app, "knob-undone.png", lambda s: owner_colours(s, CUTOFF_KNOB)["green"] == 0)
        undone = owner_colours(shot, CUTOFF_KNOB)
        assert undone["cyan"] > 20 and undone["green"] == 0, "cutoff knob after Ctrl+Z: %s" % undone
        assert shot.crop(CUTOFF_KNOB) == knob_before, "the knob did not return to its value before the drag"

        code = app.close_window()
        assert code == 0, "the app exited with code %d" % code
