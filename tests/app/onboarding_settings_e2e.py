#!/usr/bin/env python3
"""End-to-end: a first start walks through the provider onboarding, then Settings picks another installed model.

The app starts with an empty HOME, as on a new computer. A scripted stand-in for Ollama listens on 127.0.0.1:11434
with two installed models. The data-sharing notice comes first; then the provider picker, where choosing local
AI and "Verify" runs the benchmark against the stand-in, and the fast result completes the onboarding: the
settings file says so and the chat takes messages. Then the Settings button opens the dialog, the other installed
model is typed into the model box, OK; a chat message must then reach the stand-in naming that model.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from model_server_process import ModelServerProcess  # noqa: E402
from app_harness import AppSession, main_arguments, reported_failure, session_events, wait_for  # noqa: E402
from dialog_windows import click_in, wait_for_window  # noqa: E402

OLLAMA_PORT = 11434
PROMPT_BOX = (1050, 572)         # the chat's prompt box at the window's starting size
SETTINGS_BUTTON = (1215, 685)    # the bottom bar's Settings button
PICKER_LOCAL = (250, 176)        # "Local AI (Ollama)" inside the 500 x 340 picker
SETTINGS_MODEL_BOX = (225, 331)  # the local model box inside the 450 x 640 settings dialog
SETTINGS_OK_FROM_BOTTOM_RIGHT = (150, 35)  # OK sits left of Cancel in the dialog's bottom row
REPLY = {"parameters": {"filter_cutoff": 900}, "explanation": "Darker: the filter closes."}


def settings_file(app):
    path = os.path.join(app.data_folder, "settings.json")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as handle:
        try:
            return json.load(handle)
        except ValueError:
            return {}  # caught mid-write


def send_chat(app, text):
    app.focus()
    app.click(*PROMPT_BOX)
    time.sleep(0.3)
    app.xdotool("type", "--delay", 30, text)
    app.key("Return")


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "onboarding_settings")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("first-run onboarding and the settings dialog", artefacts):
    with ModelServerProcess(artefacts, port=OLLAMA_PORT) as server:
        server.script("GET", "/api/tags", {"models": [{"name": "gemma3:4b"}, {"name": "llama3.2:3b"}]})
        server.script("POST", "/api/chat", {"model": "any", "done": True,
                                            "message": {"role": "assistant", "content": json.dumps(REPLY)}})

        with AppSession(args.app, artefacts, settings=None) as app:
            notice = wait_for_window(app, "Your sessions stay on this computer")
            app.key("Return")

            picker = wait_for_window(app, "Choose your AI provider")
            app.screenshot("picker.png", whole_screen=True)
            click_in(app, picker, *PICKER_LOCAL)

            wait_for_window(app, "Local AI \\(Ollama\\)")
            app.key("2")  # "Verify Ollama is running"

            wait_for_window(app, "Local AI ready", timeout=60)
            app.screenshot("benchmark-result.png", whole_screen=True)
            app.key("Return")

            done = wait_for(lambda: settings_file(app).get("first_launch_onboarding_complete"), 10,
                            "the onboarding to be saved as complete")
            saved = settings_file(app)
            assert saved.get("ai_provider") == "local", saved
            assert saved.get("benchmark_run") is True, saved
            benchmark_chats = server.requests(path="/api/chat")
            assert benchmark_chats and json.loads(benchmark_chats[-1]["body"])["model"] == "gemma3:4b", \
                "the benchmark measured another model"

            send_chat(app, "darker please")
            wait_for(lambda: len(server.requests(path="/api/chat")) > len(benchmark_chats), 20,
                     "the chat to reach the model (ready)")
            wait_for(lambda: [e for e in session_events(app) if e.get("type") == "ai_response"], 20,
                     "the first reply in the session log")

            app.focus()
            app.click(*SETTINGS_BUTTON)
            dialog = wait_for_window(app, "Tembra Settings")
            time.sleep(1.0)  # the model list arrives from the stand-in
            app.screenshot("settings.png", whole_screen=True)
            click_in(app, dialog, *SETTINGS_MODEL_BOX)
            time.sleep(0.3)
            app.key("ctrl+a")
            app.xdotool("type", "--delay", 30, "llama3.2:3b")
            app.key("Return")
            time.sleep(0.5)
            app.screenshot("settings-typed.png", whole_screen=True)
            size = app.xdotool("getwindowgeometry", "--shell", dialog)
            geometry = dict(line.split("=", 1) for line in size.split())
            click_in(app, dialog, int(geometry["WIDTH"]) - SETTINGS_OK_FROM_BOTTOM_RIGHT[0],
                     int(geometry["HEIGHT"]) - SETTINGS_OK_FROM_BOTTOM_RIGHT[1])
            wait_for(lambda: settings_file(app).get("local_model") == "llama3.2:3b", 10,
                     "the chosen model in the settings file")
            time.sleep(1.0)  # the closed dialog's settings reach the assistant on the next message-loop turn

            before = len(server.requests(path="/api/chat"))
            send_chat(app, "brighter please")
            chats = wait_for(lambda: server.requests(path="/api/chat")[before:], 20, "the message to reach the model")
            body = json.loads(chats[-1]["body"])
            assert body["model"] == "llama3.2:3b", "answered by %s" % body["model"]
            assert "brighter please" in chats[-1]["body"]
