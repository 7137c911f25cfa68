"""Finding and clicking the app's dialog windows by title, for the end-to-end runs."""

import subprocess
import time

from app_harness import HarnessError


def find_window(app, title):
    # --all: without it xdotool lists the windows that meet any one condition, so any window of the app would do.
    result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.app_process.pid),
                             "--name", "^" + title + "$"], env=app.env, capture_output=True, text=True)
    ids = result.stdout.split()
    return ids[-1] if ids else None


def wait_for_window(app, title, timeout=20):
    """The dialog's window once it has settled (the framework may map a stand-in first), activated."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        window = find_window(app, title)
        time.sleep(0.5)
        if window and find_window(app, title) == window:
            try:
                app.xdotool("windowactivate", "--sync", window)
                app.xdotool("windowfocus", "--sync", window)
                time.sleep(0.3)
                return window
            except HarnessError:
                pass  # replaced while we looked at it
    raise AssertionError("timed out waiting for the window %r" % title)


def click_in(app, window, x, y):
    app.xdotool("mousemove", "--window", window, x, y)
    app.xdotool("click", 1)
