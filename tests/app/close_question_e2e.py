"""Closing the window with unsaved changes asks first: after the octave moves (a parameter of the patch), the
window manager's close opens the "Unsaved Changes" question and the window stays; Escape (Cancel) keeps the app
running with its window, and the same close answered with "Don't Save" quits."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import AppSession, main_arguments, reported_failure  # noqa: E402


def find_question(app, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = app._run(["xdotool", "search", "--onlyvisible", "--name", "^Unsaved Changes$"], check=False)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    return None


def question_is_gone(app, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not app._run(["xdotool", "search", "--onlyvisible", "--name", "^Unsaved Changes$"], check=False).stdout:
            return True
        time.sleep(0.2)
    return False


def ask_to_close(app):
    app.focus()
    app.xdotool("key", "--clearmodifiers", "alt+F4")
    return find_question(app)


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "close_question")
with reported_failure("closing with unsaved changes asks first", artefacts):
    with AppSession(args.app, artefacts) as app:
        app.focus()
        app.key("x")  # one octave up: the patch now differs from what was loaded
        time.sleep(0.5)

        question = ask_to_close(app)
        assert question, "no \"Unsaved Changes\" question appeared after closing a changed patch"
        app.screenshot("question.png", whole_screen=True)
        assert app.app_process.poll() is None, "the app quit without asking"

        app.xdotool("windowactivate", "--sync", question)
        app.xdotool("key", "Escape")
        assert question_is_gone(app), "Escape did not close the question"
        time.sleep(0.5)
        assert app.app_process.poll() is None, "Cancel quit the app"
        assert app.window_info()["map_state"] == "IsViewable", "the window is no longer shown after Cancel"

        question = ask_to_close(app)
        assert question, "the question did not come back on the second close"
        # The framework decides where the alert's buttons go: read the button's words off the screen.
        dont_save = app.find_words("Don't Save", question)
        if dont_save is None:
            app.screenshot("question-unread.png", whole_screen=True)
            raise AssertionError("could not find the \"Don't Save\" button on the question (see ocr-prepared.png)")
        app.xdotool("mousemove", "--window", question, *dont_save)
        app.xdotool("click", 1)
        try:
            code = app.app_process.wait(10)
        except subprocess.TimeoutExpired:
            app.screenshot("after-dont-save.png", whole_screen=True)
            raise AssertionError("\"Don't Save\" did not quit the app")
        app._app = None
        assert code == 0, "the app exited with code %d" % code
