#!/usr/bin/env python3
"""End-to-end: a recorded sound handed to the real app is matched, shown while it runs, and applied as one undo step.

The target is a note rendered with Tembra's own offline renderer (tembra-render, built beside the app) from a sound
far from the init patch. The app starts with no model set up, so the measured line stands alone. "Match a Sound…"
in the patch bar's ▾ menu opens the file chooser; the path is typed into it. The chat must then show the progress
bubble ("Matching target.wav: N % · S s"), the session log must record the match by the file's name, the knob panel
must look different afterwards, and one Ctrl+Z must bring the knobs back exactly as they were.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import AppSession, Screenshot, main_arguments, reported_failure, session_events, wait_for  # noqa: E402
from dialog_windows import click_in, wait_for_window  # noqa: E402

SAVE_MENU_BUTTON = (1049, 685)  # the patch bar's ▾ at the window's starting size
KNOB_PANEL = (10, 40, 900, 560)  # the knobs, above the keyboard strip
CHAT_AREA = (940, 140, 305, 370)
# No key for the cloud: no model is set up, so nothing but the match talks in the chat.
NO_MODEL = {"ai_provider": "cloud", "seen_sharing_consent_modal": True,
            "first_launch_onboarding_complete": True}
# A square-wave pluck with a slow attack and an open filter, far from the init patch's saw.
TARGET_SOUND = ["osc1_waveform=square", "filter_cutoff=2500", "env_attack=0.12", "env_release=0.4",
                "filter_resonance=0.5"]


def render_target(app_path, folder):
    renderer = os.path.join(os.path.dirname(os.path.abspath(app_path)), "tembra-render")
    assert os.access(renderer, os.X_OK), "no tembra-render beside the app at %s" % renderer
    target = os.path.join(folder, "target.wav")
    command = [renderer, "--notes", "57", "--hold", "1.0", "--tail", "1.0", "--rate", "48000", "-o", target]
    for assignment in TARGET_SOUND:
        command[1:1] = ["--param", assignment]
    subprocess.run(command, check=True, capture_output=True, timeout=60)
    return target


def knobs(app, name):
    return Screenshot(app.screenshot(name)).crop(KNOB_PANEL)


def differing(one, other):
    """Pixels that differ visibly (antialiased edges of a knob drawn at the same value may differ by a shade)."""
    def channels(rgb):
        return (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255

    return sum(1 for a, b in zip(one, other)
               if a != b and max(abs(x - y) for x, y in zip(channels(a), channels(b))) > 24)


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "sound_match")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("a sound handed to the window is matched as one undo step", artefacts):
    target = render_target(args.app, artefacts)
    with AppSession(args.app, artefacts, settings=NO_MODEL) as app:
        app.focus()
        # The panel as it has settled after the start: two looks in a row agree.
        looks = [knobs(app, "before.png")]
        wait_for(lambda: looks.append(knobs(app, "before.png")) or not differing(looks[-1], looks[-2]), 10,
                 "the knobs to settle")
        before = looks[-1]

        main_window = str(app.window)
        app.click(*SAVE_MENU_BUTTON)
        menus = wait_for(lambda: [w for w in app.visible_windows() if w != main_window], 10, "the \u25be menu")
        item = wait_for(lambda: app.find_words("Match", menus[0], timeout=1.0), 10, "\"Match a Sound\u2026\" in it")
        app.xdotool("mousemove", "--window", menus[0], *item)
        app.xdotool("click", 1)

        chooser = wait_for_window(app, "Match a Sound.*")
        # The framework's own chooser: its "file:" field runs along the bottom, above Cancel and Open. A typed path
        # takes two steps there: the first picks the file, the second opens it.
        size = app.xdotool("getwindowgeometry", chooser).split("Geometry:")[1].split()[0].split("x")
        click_in(app, chooser, int(size[0]) // 2, int(size[1]) - 62)
        app.xdotool("type", "--delay", 20, target)
        app.key("Return")
        time.sleep(1.5)
        app.key("Return")
        app.screenshot("chosen.png", whole_screen=True)

        app.focus()
        assert app.find_words("Matching", app.window, timeout=30.0), "no progress bubble in the chat"
        app.screenshot("progress.png")

        matched = wait_for(lambda: [e for e in session_events(app) if e.get("type") == "sound_matched"], 180,
                           "the match in the session log")[-1]
        assert matched.get("target") == "target.wav", "the log names %r" % matched.get("target")
        assert matched.get("changed", 0) > 0, "the match changed no knob: %s" % matched
        assert os.path.dirname(target) not in str(matched), "the log holds the file's folder"

        wait_for(lambda: differing(knobs(app, "matched.png"), before) > 1000, 10, "the knobs to show the matched sound")
        assert app.find_words("Matched", app.window, timeout=10.0), "no measured line under the match"

        app.focus()
        app.key("ctrl+z")
        wait_for(lambda: not differing(knobs(app, "undone.png"), before), 10, "one undo to bring every knob back")
