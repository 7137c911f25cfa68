#!/usr/bin/env python3
"""End-to-end: a new user with no model gets sounds and answers from Tembra's built-in assistant.

The app starts with an empty HOME, as on a new computer with no Ollama server and no cloud key. The sharing notice
is accepted, the provider picker skipped ("Skip for now"), and the skip warning must say that the built-in
assistant is active (read off the screen by OCR). Then "warm pad", "brighter" and "what does resonance do?" are
typed into the chat: three replies labelled as the built-in assistant's, the sound changed by the first two, the
measured line under "brighter" says it got brighter, and the session log says the built-in assistant answered and
why.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import AppSession, main_arguments, reported_failure, session_events, wait_for  # noqa: E402
from dialog_windows import click_in, wait_for_window  # noqa: E402

PICKER_SKIP = (250, 268)  # "Skip for now" inside the 500 x 340 picker
PROMPT_BOX = (1050, 572)  # the chat's prompt box at the window's starting size


def events_of(app, kind):
    return [e for e in session_events(app) if e.get("type") == kind]


def send_chat(app, text):
    app.focus()
    app.click(*PROMPT_BOX)
    time.sleep(0.3)
    app.xdotool("type", "--delay", 30, text)
    app.key("Return")


def read_or_fail(app, words, window, what, shot):
    if app.find_words(words, window, timeout=10.0) is None:
        app.screenshot(shot, whole_screen=True)
        raise AssertionError("%s does not read %r (see %s and ocr-prepared.png)" % (what, words, shot))


args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "builtin_assistant")
os.makedirs(artefacts, exist_ok=True)
with reported_failure("the built-in assistant on a first start without a model", artefacts):
    with AppSession(args.app, artefacts, settings=None) as app:
        wait_for_window(app, "Your sessions stay on this computer")
        app.key("Return")

        picker = wait_for_window(app, "Choose your AI provider")
        click_in(app, picker, *PICKER_SKIP)
        warning = wait_for_window(app, "Skip for now\\?")
        read_or_fail(app, "built-in assistant is active", warning, "the skip warning", "skip-warning.png")
        app.key("1")  # "OK, skip for now"

        replies = []
        for number, text in enumerate(["warm pad", "brighter", "what does resonance do?"], start=1):
            send_chat(app, text)
            answered = wait_for(lambda: events_of(app, "ai_response")[number - 1:], 60, "the reply to %r" % text)
            replies.append(answered[0])
            assert answered[0].get("prompt") == text, answered[0]
            assert answered[0].get("model") == "built-in assistant", "not the built-in assistant: %s" % answered[0]
            time.sleep(0.5)

        assert replies[0].get("changes"), "the warm pad changed nothing"
        assert replies[1].get("changes"), "brighter changed nothing"
        assert not replies[2].get("changes"), "the question changed the sound: %s" % replies[2].get("changes")

        reasons = [e.get("reason") for e in events_of(app, "builtin_assistant")]
        assert len(reasons) == 3 and all(r in ("no model set up", "provider unreachable") for r in reasons), reasons

        measured = wait_for(lambda: [e for e in events_of(app, "reply_measured") if e.get("prompt") == "brighter"],
                            30, "the measured line under brighter")
        line = measured[0]["line"]
        assert "brighter" in line and "did not get" not in line, "measured: %s" % line

        app.focus()
        read_or_fail(app, "Built-in assistant", app.window, "the reply bubbles", "replies.png")
        app.screenshot("replies.png")
