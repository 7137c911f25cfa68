#!/usr/bin/env python3
"""End-to-end: a slow local model keeps "Local (Ollama)" after the benchmark in Settings, and after OK.

The app starts set up for a local model. A stand-in for Ollama on 127.0.0.1:11434 has the model but takes 11 s to
answer, slower than a reply a user would call pleasant. In Settings the benchmark is run again: the verdict offers
"Switch to Cloud API" as a button, the local choice stays selected, and OK keeps the local provider (and the
measured time) in the settings file; a chat message then still reaches the local model.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from model_server_process import ModelServerProcess  # noqa: E402
from app_harness import AppSession, main_arguments, reported_failure, wait_for  # noqa: E402
from dialog_windows import click_in, wait_for_window  # noqa: E402

OLLAMA_PORT = 11434
PROMPT_BOX = (1050, 572)       # the chat's prompt box at the window's starting size
SETTINGS_BUTTON = (1215, 685)  # the bottom bar's Settings button
REPLY = {"parameters": {"filter_cutoff": 900}, "explanation": "Darker: the filter closes."}
SETTINGS_OK_FROM_BOTTOM_RIGHT = (150, 35)  # OK sits left of Cancel in the dialog's bottom row
SLOW_MS = 11000


def settings_file(app):
    path = os.path.join(app.data_folder, "settings.json")
    try:
        with open(path, encoding="utf-8") as handle:
            return json.load(handle)
    except (OSError, ValueError):
        return {}  # not written yet, or caught mid-write


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "slow_local_benchmark")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("a slow local model keeps its set-up after the benchmark", artefacts):
    with ModelServerProcess(artefacts, port=OLLAMA_PORT) as server:
        server.script("GET", "/api/tags", {"models": [{"name": "gemma3:4b"}]})
        server.control("/__control/reply", {
            "method": "POST", "path": "/api/chat", "status": 200, "delayMs": SLOW_MS,
            "body": json.dumps({"model": "gemma3:4b", "done": True,
                                "message": {"role": "assistant", "content": json.dumps(REPLY)}})})

        settings = {"ai_provider": "local", "local_model": "gemma3:4b", "seen_sharing_consent_modal": True,
                    "first_launch_onboarding_complete": True}
        with AppSession(args.app, artefacts, settings=settings) as app:
            app.focus()
            app.click(*SETTINGS_BUTTON)
            dialog = wait_for_window(app, "Tembra Settings")
            button = app.find_words("Re-run Ollama Benchmark", dialog, timeout=10.0)
            assert button, "Settings shows no \"Re-run Ollama Benchmark\""
            click_in(app, dialog, *button)

            offer = app.find_words("Switch to Cloud API", dialog, timeout=60.0)
            app.screenshot("benchmark-verdict.png", whole_screen=True)
            assert offer, "a slow reply offers no \"Switch to Cloud API\""

            size = app.xdotool("getwindowgeometry", "--shell", dialog)
            geometry = dict(line.split("=", 1) for line in size.split())
            click_in(app, dialog, int(geometry["WIDTH"]) - SETTINGS_OK_FROM_BOTTOM_RIGHT[0],
                     int(geometry["HEIGHT"]) - SETTINGS_OK_FROM_BOTTOM_RIGHT[1])
            wait_for(lambda: settings_file(app).get("benchmark_run") is True, 10, "the benchmark in the settings")
            time.sleep(1.0)  # the closed dialog's settings are saved on the next message-loop turn
            saved = settings_file(app)
            assert saved.get("ai_provider") == "local", "OK saved provider %r" % saved.get("ai_provider")
            assert saved.get("local_model") == "gemma3:4b", saved
            assert saved.get("benchmark_time", 0) >= SLOW_MS / 1000.0, "the benchmark measured %r s" % \
                saved.get("benchmark_time")

            before = len(server.requests(path="/api/chat"))
            app.focus()
            app.click(*PROMPT_BOX)
            time.sleep(0.3)
            app.xdotool("type", "--delay", 30, "darker please")
            app.key("Return")
            chats = wait_for(lambda: server.requests(path="/api/chat")[before:], 20,
                             "the next message to reach the local model")
            assert json.loads(chats[-1]["body"])["model"] == "gemma3:4b"
