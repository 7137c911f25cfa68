"""The app starts under a virtual display and shows one window titled "Tembra" of 1250 x 700 (and no other size
first), which can be photographed and closed, and closing it quits the program."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import AppSession, main_arguments, reported_failure  # noqa: E402


def png_size(path):
    with open(path, "rb") as image:
        header = image.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % path
    return struct.unpack(">II", header[16:24])


args = main_arguments(__doc__)
with reported_failure("the app shows its window", os.path.join(args.artefacts, "window")):
    with AppSession(args.app, os.path.join(args.artefacts, "window")) as app:
        info = app.window_info()
        assert info["title"] == "Tembra", "window title is %r" % info["title"]
        assert (info["width"], info["height"]) == (1250, 700), "window is %dx%d" % (info["width"], info["height"])
        # No placeholder window (it used to flash at 128 x 128 first) is ever on screen.
        assert app.window_sizes_seen == {(1250, 700)}, "windows seen while starting: %r" % app.window_sizes_seen

        shot = app.screenshot("window.png")
        assert png_size(shot) == (1250, 700), "screenshot is %dx%d" % png_size(shot)

        code = app.close_window()
        assert code == 0, "the app exited with code %d after its window was closed" % code
