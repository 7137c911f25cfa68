#!/usr/bin/env python3
"""End-to-end: a chat message typed into the real app reaches a local model server and its reply is applied.

The app starts as a user would run it, with settings that choose the local (Ollama) provider and say the first
start is over. A scripted stand-in for Ollama listens on 127.0.0.1:11434. The message is typed with xdotool and
sent with Return; the session log must then hold the prompt and the reply with its parameter changes, and the
window must show the assistant's bubble.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from model_server_process import ModelServerProcess  # noqa: E402
from app_harness import AppSession, Screenshot, main_arguments, reported_failure, session_events, wait_for  # noqa: E402

OLLAMA_PORT = 11434
PROMPT_BOX = (1050, 572)  # inside the chat panel's prompt box at the window's starting size
PROMPT_LINE = (946, 550, 230, 20)  # the box's first line, where the typed text and its caret are
CHAT_AREA = (940, 140, 305, 370)  # the conversation, between the logo and the menus
VIOLET, GREEN = 0x8A7CFF, 0x00E676  # the assistant's bubble stripe and name; the user's bubble

REPLY = {
    "parameters": {"filter_cutoff": 1200, "filter_resonance": 0.45, "osc1_waveform": "square"},
    "explanation": "A warm bass keeps the filter low so only the body of the square wave comes through.",
    "keyboard_octave": 2,
    "demo_sequence": "bass_sub_groove",
}


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "chat_reply")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("a chat message answered by the local model", artefacts):
    with ModelServerProcess(artefacts, port=OLLAMA_PORT) as server:
        server.script("GET", "/api/tags", {"models": [{"name": "gemma3:4b"}]})
        server.script("POST", "/api/chat", {"model": "gemma3:4b", "done": True,
                                            "message": {"role": "assistant", "content": json.dumps(REPLY)}})

        with AppSession(args.app, artefacts) as app:
            app.focus()
            app.click(*PROMPT_BOX)
            time.sleep(0.3)
            app.xdotool("type", "--delay", 30, "make a warm bass")

            # The focused box's caret blinks (it runs at the window's refresh, not on a timer of its own): over two
            # seconds of screenshots, the typed line is seen both with and without it.
            looks = set()
            started = time.monotonic()
            while time.monotonic() - started < 2.0:
                looks.add(tuple(Screenshot(app.screenshot("caret.png")).crop(PROMPT_LINE)))
            assert len(looks) >= 2, "the caret in the focused prompt box does not blink"
            app.key("Return")

            replied = wait_for(lambda: [e for e in session_events(app) if e.get("type") == "ai_response"], 30,
                               "the reply in the session log")
            prompts = [e for e in session_events(app) if e.get("type") == "prompt_sent"]
            assert prompts and prompts[0].get("prompt") == "make a warm bass", "prompt_sent: %s" % prompts
            changed = {change["param"] for change in replied[-1].get("changes", [])}
            assert {"filter_cutoff", "filter_resonance", "osc1_waveform"} <= changed, \
                "the reply's changes: %s" % replied[-1].get("changes")

            chats = server.requests(path="/api/chat")
            assert chats and "make a warm bass" in chats[-1]["body"], "the model never saw the message"

            def bubble_shown():
                shot = Screenshot(app.screenshot("reply.png"))
                return shot if shot.count_hue(VIOLET, CHAT_AREA) > 40 else None

            shot = wait_for(bubble_shown, 5, "the assistant's bubble on screen")
            assert shot.count_hue(GREEN, CHAT_AREA) > 40, "the user's bubble is missing"
