#!/usr/bin/env python3
"""End-to-end: what a new user reads on a first start on a computer without a sound card.

The app starts with an empty HOME and no audio device. The notice about session data comes first and, with no
diagnostics service set up, says that nothing is shared (read off the screen by OCR). After skipping the provider
onboarding, the main window says that there is no audio output, with the way to Settings, again read by OCR.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import AppSession, main_arguments, reported_failure  # noqa: E402
from dialog_windows import click_in, wait_for_window  # noqa: E402

PICKER_SKIP = (250, 268)  # "Skip for now" inside the 500 x 340 picker


def read_or_fail(app, words, window, what, shot):
    if app.find_words(words, window, timeout=10.0) is None:
        app.screenshot(shot, whole_screen=True)
        raise AssertionError("%s does not read %r (see %s and ocr-prepared.png)" % (what, words, shot))


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "first_start_notices")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("first-start notices on a computer without a sound card", artefacts):
    with AppSession(args.app, artefacts, settings=None) as app:
        notice = wait_for_window(app, "Your sessions stay on this computer")
        read_or_fail(app, "nothing is shared", notice, "the sharing notice", "sharing-notice.png")
        app.key("Return")

        picker = wait_for_window(app, "Choose your AI provider")
        click_in(app, picker, *PICKER_SKIP)
        wait_for_window(app, "Skip for now\\?")
        app.key("1")  # "OK, skip for now"

        app.focus()
        read_or_fail(app, "No audio output", app.window, "the main window", "no-audio.png")
        read_or_fail(app, "Audio Settings", app.window, "the notice's button", "no-audio.png")
        app.screenshot("main-window-without-audio.png")
