#!/usr/bin/env python3
"""The onset click of a sine at a synth's shortest attack, measured on a peer LV2 synth as Tembra's own sound test
measures it: notes 48-84, the loudest 5 ms window of the 8 kHz high-passed signal from 2.5 ms before the note to
10 ms after it, against the RMS of the held sine 50-100 ms in; the median over the notes in dBc.

The peer runs in jalv on a JACK server with the dummy driver (no sound card); a JACK client of this script plays
the notes sample-accurately and records the output. Needs jackd, jalv, python3-jack-client, python3-numpy and
the peer's LV2 bundle (synthv1-lv2 for the default).

    bench/peer_onset.py                       synthv1, set to a plain sine with its shortest attack
    bench/peer_onset.py URI SYMBOL=VALUE ...  another LV2 synth, set by its control ports
    bench/peer_onset.py --tembra-render PATH  Tembra itself, each note rendered by tembra-render, measured alike
"""
import math
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import time


import numpy as np

RATE = 44100
NOTE_AT = 1000  # samples of silence before each note, as in the sound test
NOTE_LENGTH = NOTE_AT + 4410

SYNTHV1 = ("http://synthv1.sourceforge.net/lv2", [
    "DCO1_SHAPE1=2", "DCO1_SHAPE2=2", "DCO1_DETUNE=0", "DCF1_ENABLED=0", "LFO1_ENABLED=0",
    "DCA1_ATTACK=0", "DCA1_SUSTAIN=1", "DCA2_VOLUME=0", "OUT2_VOLUME=0", "DCF2_ENABLED=0", "LFO2_ENABLED=0",
    "DYN1_LIMITER=0", "OUT1_FXSEND=0"])


def high_passed(x, cutoff):
    """Fourth-order Butterworth high-pass, two second-order sections run forward once (the sound test's filter)."""
    out = np.asarray(x, dtype=np.float64)
    for q in (0.54119610, 1.30656296):
        n = 1.0 / math.tan(math.pi * cutoff / RATE)
        n2 = n * n
        c1 = 1.0 / (1.0 + n / q + n2)
        b0, b1, b2 = c1 * n2, -2.0 * c1 * n2, c1 * n2
        a1, a2 = c1 * 2.0 * (1.0 - n2), c1 * (1.0 - n / q + n2)
        y = np.zeros_like(out)
        x1 = x2 = y1 = y2 = 0.0
        for i, v in enumerate(out):
            r = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, v, y1, r
            y[i] = r
        out = y
    return out


def rms_db(x):
    return 10.0 * math.log10(max(float(np.mean(np.square(x))), 1e-24))


def onset_dbc(note_audio):
    band = high_passed(note_audio, 8000.0)
    window = round(0.005 * RATE)
    levels = [rms_db(band[s:s + window]) for s in range(NOTE_AT - 110, NOTE_AT + 441 - window + 1, window)]
    return max(levels) - rms_db(note_audio[NOTE_AT + 2205:NOTE_AT + 4410])


def wait_for_port(client, is_midi, is_input):
    """The peer's port: jalv names its JACK client after the plugin, so it is whichever client is not ours."""
    deadline = time.time() + 20
    while time.time() < deadline:
        ports = [p for p in client.get_ports(is_midi=is_midi, is_audio=not is_midi, is_input=is_input,
                                                  is_output=not is_input)
                 if not p.name.startswith(("system:", client.name + ":"))]
        if ports:
            return ports
        time.sleep(0.1)
    sys.exit(f"peer_onset: no {'MIDI' if is_midi else 'audio'} port of jalv appeared")


def connect(client, source, destination):
    """Ports show before jalv has activated its client, and a connection made then is refused: try again."""
    deadline = time.time() + 20
    while True:
        try:
            client.connect(source, destination)
            return
        except Exception:  # jack.JackError; the module is imported late
            if time.time() > deadline:
                raise
            time.sleep(0.2)


def tembra_notes(render):
    """Each note as tembra-render plays it (a sine, its shortest attack, no filter), after NOTE_AT of silence."""
    settings = ["osc1_waveform=sine", "osc_mix=0", "filter_cutoff=20000", "env_attack=0.001", "env_sustain=1"]
    with tempfile.TemporaryDirectory() as folder:
        for note in range(48, 85):
            out = os.path.join(folder, f"{note}.wav")
            command = [render, "--notes", str(note), "--hold", "0.2", "--tail", "0", "--no-limiter", "-o", out]
            subprocess.run(command + [a for p in settings for a in ("--param", p)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(out, "rb") as f:
                data = f.read()
            # A float WAV: the samples follow the "data" chunk's header; take the left channel.
            at = data.index(b"data") + 8
            left = np.frombuffer(data[at:], dtype="<f4")[0::2]
            yield note, np.concatenate([np.zeros(NOTE_AT, dtype=np.float32), left])[:NOTE_LENGTH]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--tembra-render":
        values = sorted((onset_dbc(audio), note) for note, audio in tembra_notes(sys.argv[2]))
        print(f"Tembra: onset at the shortest attack, notes 48-84: median {values[len(values) // 2][0]:.1f} dBc, "
              f"loudest {values[-1][0]:.1f} dBc (note {values[-1][1]})")
        return
    import jack  # only the peer's run needs JACK

    uri, controls = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else SYNTHV1
    for tool in ("jackd", "jalv"):
        if shutil.which(tool) is None:
            sys.exit(f"peer_onset: {tool} is not installed")
    server = f"peer-onset-{os.getpid()}"
    # The peer may start a Qt application even without its window; it needs no display for that.
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1", QT_QPA_PLATFORM="offscreen")
    home = tempfile.mkdtemp()
    env["HOME"] = home
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(RATE), "-p", "256"],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    jalv = None
    try:
        time.sleep(1.0)
        os.environ.update(JACK_DEFAULT_SERVER=server)
        client = jack.Client("peer-onset", servername=server)
        midi_out = client.midi_outports.register("notes")
        audio_in = client.inports.register("audio")
        jobs = queue.Queue()
        done = queue.Queue()
        state = {"job": None, "frame": 0, "audio": None}

        @client.set_process_callback
        def process(frames):
            midi_out.clear_buffer()
            job = state["job"]
            if job is None:
                try:
                    job = state["job"] = jobs.get_nowait()
                    state["frame"], state["audio"] = 0, np.zeros(NOTE_LENGTH + 8820, dtype=np.float32)
                except queue.Empty:
                    return
            start, data = state["frame"], audio_in.get_array()
            take = min(frames, len(state["audio"]) - start)
            state["audio"][start:start + take] = data[:take]
            for at, message in ((NOTE_AT, (0x90, job, 100)), (NOTE_LENGTH, (0x80, job, 0))):
                if start <= at < start + frames:
                    midi_out.write_midi_event(at - start, message)
            state["frame"] = start + frames
            if state["frame"] >= len(state["audio"]):
                done.put((job, state["audio"]))
                state["job"] = None

        client.activate()
        command = ["jalv"] + [a for c in controls for a in ("-c", c)] + [uri]
        jalv = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        midi_in = wait_for_port(client, True, True)
        audio_out = wait_for_port(client, False, False)
        connect(client, midi_out, midi_in[0])
        connect(client, audio_out[0], audio_in)
        time.sleep(0.5)  # let the controls settle before the first note
        results = []
        for note in range(48, 85):
            jobs.put(note)
            played, audio = done.get(timeout=30)
            results.append((played, onset_dbc(audio[:NOTE_LENGTH])))
        values = sorted(v for _, v in results)
        loudest = max(results, key=lambda r: r[1])[0]
        print(f"{uri}: onset at the shortest attack, notes 48-84: median {values[len(values) // 2]:.1f} dBc, "
              f"loudest {values[-1]:.1f} dBc (note {loudest})")
        client.deactivate()
        client.close()
    finally:
        for process in (jalv, jackd):
            if process is not None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
