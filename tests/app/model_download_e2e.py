#!/usr/bin/env python3
"""End-to-end: Ollama runs but lacks the model the settings name, and the first start downloads it.

The app starts with an empty HOME. A stand-in for Ollama on 127.0.0.1:11434 has one other model installed and
answers POST /api/pull with Ollama's streamed progress, slowly enough to watch. Choosing local AI and "Verify"
must list the installed model and offer the download of the suggested one; the download window must show the
progress in megabytes and percent (read by OCR) climbing; once Ollama reports success the model is chosen, saved
and measured like a picked one, and the onboarding completes on it.
"""

import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from model_server_process import ModelServerProcess  # noqa: E402
from app_harness import AppSession, main_arguments, reported_failure, wait_for  # noqa: E402
from dialog_windows import click_in, find_window, wait_for_window  # noqa: E402

OLLAMA_PORT = 11434
PICKER_LOCAL = (250, 176)  # "Local AI (Ollama)" inside the 500 x 340 picker
SUGGESTED = "gemma3:4b"
REPLY = {"parameters": {"filter_cutoff": 900}, "explanation": "Darker: the filter closes."}


def settings_file(app):
    path = os.path.join(app.data_folder, "settings.json")
    try:
        with open(path, encoding="utf-8") as handle:
            return json.load(handle)
    except (OSError, ValueError):
        return {}  # not written yet, or caught mid-write


def window_text(app, window, name):
    """What OCR reads in a window of the dark theme (inverted and enlarged first, which tesseract needs). Cut from
    the whole screen: a grab of the window alone can show what was painted there before it drew itself."""
    shot = app.screenshot(name + ".png", whole_screen=True)
    geometry = dict(line.split("=", 1) for line in app.xdotool("getwindowgeometry", "--shell", window).split())
    crop = "%sx%s+%s+%s" % (geometry["WIDTH"], geometry["HEIGHT"], geometry["X"], geometry["Y"])
    prepared = os.path.join(app.artefact_dir, name + "-prepared.png")
    app._run(["convert", shot, "-crop", crop, "+repage", "-colorspace", "Gray", "-negate", "-resize", "200%",
              "-threshold", "55%", prepared])
    return " ".join(app._run(["tesseract", prepared, "stdout", "--psm", "11"]).stdout.split())


def read_progress(app, window, index):
    """(megabytes, percent) from the line under the bar, "412 MB of 3338 MB (12%)", or None while it reads
    otherwise."""
    try:
        text = window_text(app, window, "download-%d" % index)
    except Exception:  # the window closed while it was read
        return None
    found = re.search(r"(\d+) ?MB of 3338 ?MB \((\d+) ?%", text)
    return (int(found.group(1)), int(found.group(2))) if found else None


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "model_download")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("downloading the suggested model during the first start", artefacts):
    with ModelServerProcess(artefacts, port=OLLAMA_PORT) as server:
        server.script("GET", "/api/tags", {"models": [{"name": "llama3.2:3b"}]})
        server.script_pull(total_bytes=3338000000, steps=150, step_delay_ms=500)
        server.script("POST", "/api/chat", {"model": "any", "done": True,
                                            "message": {"role": "assistant", "content": json.dumps(REPLY)}})

        with AppSession(args.app, artefacts, settings=None) as app:
            wait_for_window(app, "Your sessions stay on this computer")
            app.key("Return")

            picker = wait_for_window(app, "Choose your AI provider")
            click_in(app, picker, *PICKER_LOCAL)
            wait_for_window(app, "Local AI \\(Ollama\\)")
            app.key("2")  # "Verify Ollama is running"

            # The installed model in the list, and the download on offer.
            choice = wait_for_window(app, "Choose a local model", timeout=30)
            app.screenshot("model-choice.png", whole_screen=True)
            assert app.find_words("llama3.2:3b", choice, timeout=10.0), "the list does not show the installed model"
            assert app.find_words("Download " + SUGGESTED, choice), "nothing offers the download"
            # The message names the download too: the button is the one between the other two of the row.
            use, back = app.find_words("Use this model", choice), app.find_words("Back to picker", choice)
            assert use and back, "the alert's buttons could not be read"
            click_in(app, choice, (use[0] + back[0]) // 2, use[1])

            download = wait_for_window(app, "Downloading " + SUGGESTED, timeout=20)
            readings = []
            deadline = time.monotonic() + 90
            attempt = 0
            while time.monotonic() < deadline and find_window(app, "Downloading " + SUGGESTED) and len(readings) < 3:
                attempt += 1
                reading = read_progress(app, download, attempt)
                if reading and (not readings or reading[1] > readings[-1][1]):
                    readings.append(reading)
                time.sleep(0.5)
            print("progress read from the screen: %s" % readings)
            assert len(readings) >= 2, "the bar never showed climbing megabytes and percent (%s)" % readings
            assert all(0 < percent < 100 for _, percent in readings), readings
            assert readings[-1][0] > readings[0][0], "the megabytes did not grow: %s" % readings

            # Done: chosen and measured like a picked model, then the onboarding completes on it.
            wait_for_window(app, "Local AI ready", timeout=120)
            app.screenshot("benchmark-result.png", whole_screen=True)
            app.key("Return")
            wait_for(lambda: settings_file(app).get("first_launch_onboarding_complete"), 10,
                     "the onboarding to be saved as complete")
            saved = settings_file(app)
            assert saved.get("local_model") == SUGGESTED, saved
            assert saved.get("ai_provider") == "local", saved

            pulls = server.requests("POST", "/api/pull")
            assert len(pulls) == 1 and json.loads(pulls[0]["body"])["model"] == SUGGESTED, pulls
            chats = server.requests("POST", "/api/chat")
            assert chats and json.loads(chats[-1]["body"])["model"] == SUGGESTED, "the benchmark measured another model"
