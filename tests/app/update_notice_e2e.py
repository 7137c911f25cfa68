#!/usr/bin/env python3
"""End-to-end: the update notice and the final session upload of the real app, against a local diagnostics server.

The app starts with settings that point its diagnostics endpoint at a scriptable server on 127.0.0.1 and give it
an access token. The server names a newer version, so the notice must appear across the top of the window; its
close button must take it away again. When the window closes, the finished session log must have reached the
server, gzip-compressed, with the token in its header, before the app has exited, and the token must appear
neither in the app's output nor in its session log.
"""

import base64
import glob
import gzip
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from model_server_process import ModelServerProcess  # noqa: E402
from app_harness import SETTLED_SETTINGS, AppSession, main_arguments, reported_failure, wait_for  # noqa: E402

TOKEN = "5f0c1d2e-e2e0-4b7a-9c3d-0123456789ab"
BANNER_BACKGROUND = (0x1E, 0x2A, 0x2E)
BANNER_ACCENT = (0x00, 0xE5, 0xFF)


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return tuple(out[:3])


def near(colour, reference, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, reference))


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "update_notice")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("the update notice and the final session upload", artefacts):
    with ModelServerProcess(artefacts, name="diagnostics-server") as server:
        server.script("GET", "/version", {"latest": "1.0.3", "download_url": "https://tembra.example.com/download"})
        server.script("POST", "/", {})
        settings = dict(SETTLED_SETTINGS, legacy_backfill_done=True, share_sessions_for_bug_reports=True,
                        bug_report_endpoint=server.base_url + "/", bug_report_auth_token=TOKEN)

        with AppSession(args.app, artefacts, settings=settings) as app:
            width = app.window_info()["width"]

            def banner_shown():
                shot = app.screenshot("notice.png")
                return shot if near(pixel(shot, 1, 15), BANNER_ACCENT) and near(pixel(shot, width // 2, 3),
                                                                                 BANNER_BACKGROUND) else None

            try:
                wait_for(banner_shown, 60, "the update notice across the top of the window")
            except AssertionError:
                asked = bool(server.requests("GET", "/version"))
                raise AssertionError("no update notice across the top of the window; the app %s" % (
                    "asked for the newest version, so the notice was not drawn" if asked else
                    "never asked for the newest version"))
            assert server.requests("GET", "/version"), "the app never asked for the newest version"

            app.click(width - 15, 15)  # the notice's close button

            def banner_gone():
                shot = app.screenshot("notice-closed.png")
                return shot if not near(pixel(shot, 1, 15), BANNER_ACCENT) else None

            wait_for(banner_gone, 30, "the notice to go after its close button was clicked")

            sessions = glob.glob(os.path.join(app.data_folder, "sessions", "session_*.jsonl"))
            assert len(sessions) == 1, "session logs: %s" % sessions
            label = os.path.splitext(os.path.basename(sessions[0]))[0]
            mode = os.stat(sessions[0]).st_mode & 0o777
            assert mode == 0o600, "the session log is readable by others (mode %o)" % mode

            code = app.close_window()
            assert code == 0, "the app exited with code %d" % code
            uploads = server.requests("POST", "/")  # asked right after the exit: nothing may still be on its way
            assert len(uploads) == 1, "uploads at exit: %d" % len(uploads)
            headers = {name.lower(): value for name, value in uploads[0]["headers"]}
            assert headers.get("x-tembra-session") == label, headers
            assert headers.get("x-tembra-auth") == TOKEN, "the token header is missing"
            assert headers.get("content-encoding") == "gzip", headers
            sent = gzip.decompress(base64.b64decode(uploads[0]["bodyBase64"])).decode("utf-8")
            with open(sessions[0], encoding="utf-8") as log:
                on_disk = log.read()
            assert on_disk.startswith(sent), "the upload is not the session log"
            assert '"type": "session_end"' in sent, "the upload at exit did not hold the finished session"

            assert TOKEN not in app.app_log(), "the token appeared in the app's output"
            assert TOKEN not in on_disk, "the token appeared in the session log"
