#!/usr/bin/env python3
"""End-to-end: Tembra's plugin window inside a plugin host, closed and reopened, and its state restored elsewhere.

tembra-plugin-host loads the built VST3 bundle with the framework's hosting and shows the plugin's window in a
desktop window titled "Tembra"; it takes commands (open, close, save FILE, quit) on standard input. On the window a
user asks the assistant (a scripted stand-in for Ollama on 127.0.0.1:11434) for a sound, drags the cutoff knob and
locks it. The window is closed and opened again: the conversation is still on screen and the saved state is the
same. That state, handed to a fresh instance, comes back byte for byte; so does one saved by the LV2 plugin.
"""

import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from model_server_process import ModelServerProcess  # noqa: E402
from app_harness import AppSession, Screenshot, main_arguments, reported_failure, session_events, wait_for  # noqa: E402

OLLAMA_PORT = 11434
# Places in the 1250 x 700 plugin window (the same view as the app's window).
PROMPT_BOX = (1050, 572)
CHAT_AREA = (940, 140, 305, 370)
CUTOFF_DIAL = (41, 270)
RESTING_POINTER = (600, 690)
VIOLET, GREEN = 0x8A7CFF, 0x00E676  # the assistant's bubble stripe and name; the user's bubble

REPLY = {
    "parameters": {"filter_cutoff": 1200, "filter_resonance": 0.45, "osc1_waveform": "square"},
    "explanation": "A warm bass keeps the filter low so only the body of the square wave comes through.",
}


def read_state(path):
    """The patch text the plugin saved; the VST3 wrapper adds its own trailer after a NUL."""
    with open(path, "rb") as handle:
        return json.loads(handle.read().split(b"\0", 1)[0].decode("utf-8"))


args = main_arguments(__doc__)
build = os.path.dirname(os.path.abspath(args.app))
host = os.path.join(build, "tembra-plugin-host")
bundles = {"vst3": os.path.join(build, "plugins", "VST3", "Tembra.vst3"),
           "lv2": os.path.join(build, "plugins", "LV2", "Tembra.lv2")}
artefacts = os.path.join(args.artefacts, "plugin_editor")
os.makedirs(artefacts, exist_ok=True)
first_state = os.path.join(artefacts, "host-state-first.bin")
reopened_state = os.path.join(artefacts, "host-state-reopened.bin")
plugin_state = os.path.join(artefacts, "plugin-state.json")

with reported_failure("the plugin window in a host, closed and reopened", artefacts):
    with ModelServerProcess(artefacts, port=OLLAMA_PORT) as server:
        server.script("GET", "/api/tags", {"models": [{"name": "gemma3:4b"}]})
        server.script("POST", "/api/chat", {"model": "gemma3:4b", "done": True,
                                            "message": {"role": "assistant", "content": json.dumps(REPLY)}})

        with AppSession(host, artefacts, app_args=["editor", "--plugin", bundles["vst3"]], commands=True) as app:
            app.focus()
            app.click(*PROMPT_BOX)
            time.sleep(0.3)
            app.xdotool("type", "--delay", 30, "make a warm bass")
            app.key("Return")
            wait_for(lambda: [e for e in session_events(app) if e.get("type") == "ai_response"], 30,
                     "the reply in the session log")

            # The user takes the cutoff over, then locks it from the knob's menu (its last items: Lock, Ask).
            app.drag(CUTOFF_DIAL[0], CUTOFF_DIAL[1], CUTOFF_DIAL[0], CUTOFF_DIAL[1] - 40)
            time.sleep(0.3)
            app.click(*CUTOFF_DIAL, button=3)
            time.sleep(0.5)
            app.key("Up", "Up", "Return")
            app.xdotool("mousemove", "--window", app.window, *RESTING_POINTER)
            time.sleep(0.5)
            app.screenshot("plugin-window.png")

            app.command("save " + first_state)
            app.command("save-plugin-state " + plugin_state)
            state = read_state(plugin_state)
            assert "filter_cutoff" in state.get("_locked", []), "the lock is not in the state: %s" % state.get("_locked")
            owners = state.get("_ownership", {})
            assert owners.get("filter_cutoff") == "user" and owners.get("filter_resonance") == "ai", \
                "owners in the state: %s" % owners
            texts = [m.get("text", "") for m in state.get("chat_history", [])]
            assert "make a warm bass" in texts and any("warm bass keeps the filter low" in t for t in texts), \
                "the conversation in the state: %s" % texts

            app.command("close")
            wait_for(app.window_is_gone, 10, "the plugin window to close")
            app.command("open")
            app.find_window_again()
            app.focus()
            app.xdotool("mousemove", "--window", app.window, *RESTING_POINTER)

            def conversation_shown():
                shot = Screenshot(app.screenshot("plugin-window-reopened.png"))
                return shot if shot.count_hue(VIOLET, CHAT_AREA) > 40 else None

            shot = wait_for(conversation_shown, 10, "the assistant's bubble in the reopened window")
            assert shot.count_hue(GREEN, CHAT_AREA) > 40, "the user's bubble is missing after reopening"
            assert (shot.width, shot.height) == (1250, 700), \
                "the reopened window is %d x %d, not the full 1250 x 700" % (shot.width, shot.height)

            app.command("save " + reopened_state)
            with open(first_state, "rb") as a, open(reopened_state, "rb") as b:
                assert a.read() == b.read(), "closing and reopening the window changed the saved state"
            app.command("quit")

    # The VST3 state the window saved, and for LV2 one its host made, each restored by a fresh instance.
    for name, bundle in bundles.items():
        given = ["--state", first_state] if name == "vst3" else []
        run = subprocess.run([host, "state", "--plugin", bundle] + given, capture_output=True,
                             text=True, timeout=120, env=dict(os.environ, HOME=tempfile.mkdtemp(prefix="tembra-state-")))
        report = next((json.loads(l) for l in run.stdout.splitlines() if l.startswith("{")), None)
        assert run.returncode == 0 and report and not report["failures"], \
            "%s: a fresh instance did not give the state back: %s" % (name, run.stdout[-2000:] + run.stderr[-2000:])

print("PASS the plugin window in a host keeps its sound, owners, lock and conversation")
