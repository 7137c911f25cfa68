"""Key A on the computer keyboard (octave 4) lights middle C on the on-screen keyboard and plays it through the
whole real path: the key event, the MIDI queue, the processor and the audio device. The device is ALSA's default,
routed into a JACK server with a dummy driver, and a file tap in the chain records what the app played."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (AppSession, Screenshot, loudest_stretch, main_arguments, reported_failure,  # noqa: E402
                         rms, spectral_peaks)

MIDDLE_C = 261.63
PRESSED_KEY = 0x00E676  # the on-screen keyboard's colour for a key the user holds
TOLERANCE = 0.01  # far below the 6 % of a semitone, far above the spectrum's resolution

args = main_arguments(__doc__)
artefacts = os.path.join(args.artefacts, "keyboard-note")
with reported_failure("key A plays middle C through the audio device", artefacts):
    with AppSession(args.app, artefacts, audio=True) as app:
        app.focus()
        time.sleep(1.0)  # let the device settle into its stream
        lower_half = lambda shot: (0, shot.height // 2, shot.width, shot.height // 2)  # noqa: E731
        before = Screenshot(app.screenshot("before-key.png"))
        app.xdotool("keydown", "a")
        time.sleep(0.7)
        held = Screenshot(app.screenshot("key-held.png"))
        time.sleep(0.8)
        app.xdotool("keyup", "a")
        time.sleep(0.8)  # the release tail
        app.close_window()  # a clean exit completes the recording's header
        rate, samples = app.recording()

    # The keyboard redraws a key pressed from any thread at the window's next refresh.
    pressed = held.count_hue(PRESSED_KEY, lower_half(held), step=2) - before.count_hue(
        PRESSED_KEY, lower_half(before), step=2)
    assert pressed > 50, "the on-screen keyboard shows no key held (%d more green points)" % pressed

    assert len(samples) > 2 * rate, "only %.2f s were recorded: did the device run?" % (len(samples) / rate)
    note = loudest_stretch(samples, rate, seconds=0.25)
    level = rms(note)
    assert level > 0.005, "the recording is silent (loudest quarter second at RMS %.5f)" % level

    partials = spectral_peaks(note, rate)
    print("recorded %.2f s at %d Hz, RMS %.3f; partials at %s Hz" % (
        len(samples) / rate, rate, level, ", ".join("%.1f" % f for f in partials)))

    for frequency in partials:
        harmonic = round(frequency / MIDDLE_C)
        assert harmonic >= 1 and abs(frequency / (harmonic * MIDDLE_C) - 1) < TOLERANCE, \
            "a partial at %.1f Hz is no harmonic of middle C" % frequency

    lowest = partials[0]
    assert abs(lowest / MIDDLE_C - 1) < TOLERANCE, \
        "the lowest partial is at %.1f Hz: the note is not middle C" % lowest
