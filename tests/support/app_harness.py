"""Runs the real Tembra app for end-to-end tests, on a machine without a screen or sound card.

    with AppSession(app_path, artefacts, audio=True) as app:
        app.focus()
        app.hold_key("a", seconds=1.5)
        app.screenshot("keyboard.png")
        app.close_window()
        samples = app.recording()

A session starts, in order: a virtual X display (Xvfb) with a window manager (openbox), a JACK server with a
dummy driver when audio is wanted, and the app with HOME pointed at a fresh temporary folder. Unless told
otherwise, that HOME holds settings that mark the first-run notice and onboarding as done, so no start-up dialog
covers the window (pass settings=None for a first start, or a dict of settings keys of your own). The temporary
HOME's .asoundrc makes ALSA's default device a plug onto JACK, with a file tap in the chain that records
everything the app plays to a WAV file. Everything started is stopped again on exit, on failure, on Ctrl+C, and
even when the test runner kills the harness (the children are told to die with their parent).

Only one session runs at a time on the machine: the app holds a machine-wide single-instance lock, so sessions
queue on a lock of their own and wait for any earlier instance of the app to let go of its lock.

Python 3 standard library only.
"""

import cmath
import colorsys
import contextlib
import ctypes
import fcntl
import glob
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from display_refresh import set_refresh_rate

APP_LOCK = "/var/tmp/juceAppLock_Tembra"
# How long one start-up step (display, window manager, sound server) may take before the session fails with that
# step as the reason: far longer than any step takes, so only a step that is stuck runs into it on a busy machine.
STEP_TIMEOUT = 60.0
SESSION_LOCK = "/var/tmp/tembra-e2e-session.lock"
WINDOW_TITLE = "Tembra"
# Settings of an installation whose first start is over.
SETTLED_SETTINGS = {"ai_provider": "local", "seen_sharing_consent_modal": True,
                    "first_launch_onboarding_complete": True}


class HarnessError(RuntimeError):
    """The environment could not be set up; the message says which part failed."""


def _die_with_parent():
    # Runs in the child between fork and exec: if the harness is killed outright, its children go too.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _wait_until(condition, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(interval)
    return condition()


def wait_for(condition, timeout, what):
    """Polls `condition` until it returns something true and returns that; fails the check after `timeout` s."""
    result = _wait_until(condition, timeout, interval=0.2)
    if result:
        return result
    raise AssertionError("timed out waiting for " + what)


def _lock_is_free(path):
    if not os.path.exists(path):
        return True
    with open(path, "r+") as handle:
        try:
            fcntl.lockf(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            return False
        fcntl.lockf(handle, fcntl.LOCK_UN)
        return True


ASOUNDRC = """\
# Default device: whatever the app opens is converted to 16-bit, recorded, then played into JACK.
pcm.!default {{
    type plug
    slave {{
        pcm "tembra_recorder"
        format S16_LE
    }}
}}
pcm.tembra_recorder {{
    type file
    slave.pcm "tembra_to_jack"
    file "{recording}"
    format "wav"
}}
pcm.tembra_to_jack {{
    type plug
    slave.pcm "tembra_jack"
}}
pcm.tembra_jack {{
    type jack
    playback_ports {{
        0 system:playback_1
        1 system:playback_2
    }}
}}
"""


class AppSession:
    def __init__(self, app_path, artefact_dir, audio=False, screen="1400x900x24", sample_rate=48000,
                 period=512, start_timeout=90.0, key_repeat=False, settings=SETTLED_SETTINGS, app_args=(),
                 commands=False, refresh_hz=None):
        self.app_path = os.path.abspath(app_path)
        self.app_args = [str(a) for a in app_args]
        self.commands = commands  # the program reads commands on standard input (see command())
        self.artefact_dir = os.path.abspath(artefact_dir)
        self.audio = audio
        self.screen = screen
        self.sample_rate = sample_rate
        self.period = period
        self.start_timeout = start_timeout
        self.key_repeat = key_repeat
        self.refresh_hz = refresh_hz  # None keeps Xvfb's display, which reports no refresh rate
        self.settings = settings
        self.home = None
        self.recording_path = None
        self.display = None
        self.window = None
        self.env = None
        self._processes = []  # (name, Popen), in start order
        self._app = None
        self._session_lock = None
        self._previous_handlers = {}
        self.window_sizes_seen = set()  # (width, height) of every visible window with the app's title while starting

    # ---------------------------------------------------------------- lifecycle
    def __enter__(self):
        self._install_signal_handlers()
        try:
            self._take_session_lock()
            os.makedirs(self.artefact_dir, exist_ok=True)
            self.home = tempfile.mkdtemp(prefix="tembra-e2e-home-")
            self._write_settings()
            self.env = self._base_environment()
            self._start_display()
            if self.audio:
                self._start_audio()
            self._start_app()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, *exc):
        try:
            self._stop_app()
            for name, process in reversed(self._processes):
                self._stop(process)
            self._processes.clear()
            if self.home:
                shutil.rmtree(self.home, ignore_errors=True)
                self.home = None
        finally:
            self._release_session_lock()
            self._restore_signal_handlers()
        return False

    def _install_signal_handlers(self):
        def stop(signum, _frame):
            raise SystemExit(128 + signum)  # unwinds through __exit__

        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            self._previous_handlers[signum] = signal.signal(signum, stop)

    def _restore_signal_handlers(self):
        for signum, handler in self._previous_handlers.items():
            signal.signal(signum, handler)
        self._previous_handlers.clear()

    def _take_session_lock(self):
        self._session_lock = open(SESSION_LOCK, "a+")
        deadline = time.monotonic() + 600
        while True:
            try:
                fcntl.flock(self._session_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise HarnessError("another end-to-end session has held the machine for ten minutes")
                time.sleep(0.5)
        if not _wait_until(lambda: _lock_is_free(APP_LOCK), 30, 0.2):
            raise HarnessError("a Tembra instance is still running (its lock " + APP_LOCK + " is held); "
                               "close it before running end-to-end tests")

    def _release_session_lock(self):
        if self._session_lock:
            fcntl.flock(self._session_lock, fcntl.LOCK_UN)
            self._session_lock.close()
            self._session_lock = None

    @property
    def data_folder(self):
        """Tembra's data folder inside the temporary HOME (settings, patches, session logs)."""
        return os.path.join(self.home, ".config", "Tembra")

    def _write_settings(self):
        if self.settings is None:
            return
        os.makedirs(self.data_folder, exist_ok=True)
        with open(os.path.join(self.data_folder, "settings.json"), "w") as handle:
            json.dump(self.settings, handle)

    def _base_environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "JACK_", "ALSA_", "WAYLAND_"))}
        env["HOME"] = self.home
        env.pop("DISPLAY", None)
        return env

    def _spawn(self, name, arguments, **kwargs):
        log = open(os.path.join(self.artefact_dir, name + ".log"), "wb")
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(arguments, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                   preexec_fn=_die_with_parent, **kwargs)
        log.close()
        return process

    @staticmethod
    def _stop(process, grace=5.0):
        if process.poll() is not None:
            return
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    # ---------------------------------------------------------------- display
    def _start_display(self):
        read_end, write_end = os.pipe()
        try:
            arguments = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp"]
            if not self.key_repeat:
                arguments += ["-ardelay", "600000"]  # a held key stays one key press, as the test meant it
            xvfb = self._spawn("xvfb", arguments, pass_fds=(write_end,))
        finally:
            os.close(write_end)
        self._processes.append(("xvfb", xvfb))
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise HarnessError("Xvfb did not start (it named no display); see xvfb.log")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display

        # Xvfb names its display once it listens; on a busy machine a first client may still be turned away, so
        # wait until one is served before anything else connects.
        serving = _wait_until(lambda: xvfb.poll() is not None or self._run(["xprop", "-root"], check=False)
                              .returncode == 0, STEP_TIMEOUT)
        if xvfb.poll() is not None:
            raise HarnessError("the virtual display %s exited with code %d; see xvfb.log" % (self.display,
                                                                                            xvfb.returncode))
        if not serving:
            raise HarnessError("the virtual display %s accepted no client within %.0f s" % (self.display,
                                                                                           STEP_TIMEOUT))
        self._start_window_manager()
        if self.refresh_hz:
            set_refresh_rate(self.display, self.refresh_hz)
            # The framework reads the display's rate only where the window manager has published the work area.
            if not _wait_until(lambda: "_NET_WORKAREA(CARDINAL)" in self._run(
                    ["xprop", "-root", "_NET_WORKAREA"], check=False).stdout, STEP_TIMEOUT):
                raise HarnessError("the window manager published no work area within %.0f s; see openbox.log"
                                   % STEP_TIMEOUT)

    def _start_window_manager(self, attempts=3):
        # A window manager that gives up (it could not open the display, or another one held it for a moment) is
        # started again; its reason is kept for the failure message.
        reasons = []
        for attempt in range(attempts):
            name = "openbox" if attempt == 0 else "openbox-%d" % (attempt + 1)
            wm = self._spawn(name, ["openbox", "--sm-disable"])
            self._processes.append((name, wm))
            managed = _wait_until(lambda: wm.poll() is not None or self._run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
                .stdout.startswith("_NET_SUPPORTING_WM_CHECK(WINDOW)"), STEP_TIMEOUT)
            if managed and wm.poll() is None:
                return
            if wm.poll() is None:
                reasons.append("%s ran for %.0f s without managing the display" % (name, STEP_TIMEOUT))
                self._stop(wm)
            else:
                reasons.append("%s exited with code %d (%s)" % (name, wm.returncode, self._last_log_line(name)))
        raise HarnessError("the window manager did not start on %s: %s" % (self.display, "; ".join(reasons)))

    def _last_log_line(self, name):
        try:
            with open(os.path.join(self.artefact_dir, name + ".log"), errors="replace") as log:
                lines = [line.strip() for line in log if line.strip()]
        except OSError:
            return "no log"
        return lines[-1] if lines else "nothing logged"

    # ---------------------------------------------------------------- audio
    def _start_audio(self):
        server = "tembra-e2e-%d" % os.getpid()
        self.env["JACK_DEFAULT_SERVER"] = server
        self.env["JACK_NO_AUDIO_RESERVATION"] = "1"
        jackd = self._spawn("jackd", ["jackd", "--no-realtime", "-n", server, "-d", "dummy",
                                      "-r", str(self.sample_rate), "-p", str(self.period)])
        self._processes.append(("jackd", jackd))
        waited = self._run(["jack_wait", "-s", server, "-w", "-t", str(int(STEP_TIMEOUT))], check=False,
                           timeout=STEP_TIMEOUT + 30)
        if waited.returncode != 0:
            state = ("exited with code %d (%s)" % (jackd.returncode, self._last_log_line("jackd"))
                     if jackd.poll() is not None else "accepted no client within %.0f s" % STEP_TIMEOUT)
            raise HarnessError("the JACK server %s %s; see jackd.log" % (server, state))

        self.recording_path = os.path.join(self.artefact_dir, "recording.wav")
        if os.path.exists(self.recording_path):
            os.remove(self.recording_path)
        with open(os.path.join(self.home, ".asoundrc"), "w") as asoundrc:
            asoundrc.write(ASOUNDRC.format(recording=self.recording_path))

    # ---------------------------------------------------------------- app
    def _start_app(self):
        self._app = self._spawn("app", [self.app_path] + self.app_args,
                                stdin=subprocess.PIPE if self.commands else subprocess.DEVNULL)
        found = _wait_until(self._find_settled_window, self.start_timeout, 0.2)
        if not found:
            state = "exited with code %s" % self._app.poll() if self._app.poll() is not None else "is running"
            raise HarnessError("no window titled %r appeared within %.0f s (the app %s); see app.log"
                               % (WINDOW_TITLE, self.start_timeout, state))
        self.window = found

    def _find_settled_window(self):
        # The framework may replace its native window while it sets the window up; only a window that stays
        # the same for half a second is the one to talk to.
        first = self._find_window()
        if not first:
            return None
        for _ in range(3):
            time.sleep(0.15)
            if self._find_window() != first:
                return None
        return first

    def _find_window(self):
        if self._app.poll() is not None:
            raise HarnessError("the app exited with code %d before showing its window; see app.log"
                               % self._app.returncode)
        result = self._run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self._app.pid),
                            "--name", "^" + WINDOW_TITLE + "$"], check=False)
        ids = result.stdout.split()
        for window_id in ids:
            size = self._window_size(window_id)
            if size:
                self.window_sizes_seen.add(size)
        return ids[0] if ids else None

    def _window_size(self, window_id):
        text = self._run(["xwininfo", "-id", window_id], check=False).stdout
        sizes = dict(line.strip().split(":", 1) for line in text.splitlines()
                     if line.strip().startswith(("Width:", "Height:")))
        if "Width" not in sizes or "Height" not in sizes:
            return None
        return int(sizes["Width"]), int(sizes["Height"])

    def _stop_app(self):
        if self._app is None:
            return
        self._stop(self._app, grace=10.0)
        self._app = None

    @property
    def app_process(self):
        return self._app

    def command(self, line, timeout=20.0):
        """Sends one line to a program that reads commands on standard input and answers each in its log with
        "ok LINE" or "failed LINE: why"; waits for the answer."""
        log_path = os.path.join(self.artefact_dir, "app.log")

        def answers():
            with open(log_path, encoding="utf-8", errors="replace") as log:
                return [l for l in log.read().splitlines() if l == "ok " + line or l.startswith("failed " + line)]

        before = len(answers())
        self._app.stdin.write((line + "\n").encode())
        self._app.stdin.flush()
        answer = wait_for(lambda: answers()[before:], timeout, "the answer to %r" % line)[0]
        if answer.startswith("failed"):
            raise HarnessError(answer)

    def find_window_again(self, timeout=20.0):
        """After the program replaced its window (closed it and opened a new one): talk to the new one."""
        found = _wait_until(self._find_settled_window, timeout, 0.2)
        if not found:
            raise HarnessError("no window titled %r came back within %.0f s" % (WINDOW_TITLE, timeout))
        self.window = found

    def window_is_gone(self):
        return self._find_window() is None

    def close_window(self, timeout=15.0):
        """Closes the window the way a user does (the window manager's close) and waits for the app to quit.
        Returns the app's exit code."""
        # On a busy machine the window manager now and then drops the shortcut (the app sits idle, its window
        # still open); a user would press it again, and so does the harness. An app that ignores both still fails.
        deadline = time.monotonic() + timeout
        self.focus()
        self._run(["xdotool", "key", "--clearmodifiers", "alt+F4"])
        try:
            code = self._app.wait(min(5.0, timeout))
        except subprocess.TimeoutExpired:
            try:
                if self._run(["xwininfo", "-id", self.window], check=False).returncode == 0:
                    self.focus()
                    self._run(["xdotool", "key", "--clearmodifiers", "alt+F4"])
            except HarnessError:
                pass  # the window went away meanwhile: the app is on its way out
            try:
                code = self._app.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                raise HarnessError("the app did not quit within %.0f s of closing its window" % timeout)
        self._app = None
        return code

    # ---------------------------------------------------------------- interaction
    def _run(self, arguments, check=True, timeout=30):
        result = subprocess.run(arguments, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (arguments[0], result.returncode, result.stderr.strip()))
        return result

    def xdotool(self, *arguments):
        return self._run(["xdotool"] + [str(argument) for argument in arguments]).stdout

    def window_info(self):
        """Title, size and position of the app's window, from xwininfo."""
        text = self._run(["xwininfo", "-id", self.window]).stdout
        info = {}
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("xwininfo: Window id:"):
                info["title"] = line.split('"', 1)[1].rsplit('"', 1)[0] if '"' in line else ""
            elif ":" in line:
                key, _, value = line.partition(":")
                info[key.strip()] = value.strip()
        return {"title": info.get("title", ""), "width": int(info["Width"]), "height": int(info["Height"]),
                "x": int(info["Absolute upper-left X"]), "y": int(info["Absolute upper-left Y"]),
                "map_state": info.get("Map State", "")}

    def focus(self):
        self.xdotool("windowactivate", "--sync", self.window)
        self.xdotool("windowfocus", "--sync", self.window)
        # Keys go where the display's focus is: wait until it is on the window (or inside it) rather than for a
        # fixed time. A modal dialog of the app may keep the focus for itself, so this waits but does not fail;
        # whatever the keys were meant to do is checked by the caller.
        _wait_until(self._focus_is_on_window, 10.0)

    def _focus_is_on_window(self):
        focused = self._run(["xdotool", "getwindowfocus", "-f"], check=False).stdout.strip()
        if not focused.isdigit():
            return False
        if int(focused) == int(self.window):
            return True
        tree = self._run(["xwininfo", "-tree", "-id", self.window], check=False).stdout
        return ("0x%x " % int(focused)) in tree

    def visible_windows(self):
        """Ids of the app's visible top-level windows (its main window, an open menu, a dialog): the framework gives
        each of them the app's process id and its name as window class."""
        return set(self._run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self._app.pid),
                              "--class", "^" + WINDOW_TITLE + "$"], check=False).stdout.split())

    def recorded_seconds(self):
        """How much sound the app has played so far (16-bit stereo at the session's rate), from the size of the
        recording; 0 before the device streams."""
        try:
            size = os.path.getsize(self.recording_path)
        except (OSError, TypeError):
            return 0.0
        return max(0, size - 44) / (4.0 * self.sample_rate)

    def recorded_level(self, from_seconds):
        """RMS level of channel 0 of what was recorded from `from_seconds` on (the recording is still being
        written; its header's sizes are not filled in yet)."""
        rate, samples = self.recording()
        return rms(samples[int(from_seconds * rate):])

    def key(self, *keys):
        """Taps keys in xdotool's names ("a", "ctrl+z", "ctrl+shift+z")."""
        self.xdotool("key", "--clearmodifiers", "--delay", 80, *keys)

    def hold_key(self, key, seconds):
        self.xdotool("keydown", key)
        time.sleep(seconds)
        self.xdotool("keyup", key)

    def click(self, x, y, button=1):
        """Clicks at a point given in the window's own coordinates."""
        self.xdotool("mousemove", "--window", self.window, x, y)
        self.xdotool("click", button)

    def drag(self, x1, y1, x2, y2, steps=10):
        self.xdotool("mousemove", "--window", self.window, x1, y1)
        self.xdotool("mousedown", 1)
        for step in range(1, steps + 1):
            self.xdotool("mousemove", "--window", self.window,
                         x1 + (x2 - x1) * step // steps, y1 + (y2 - y1) * step // steps)
            time.sleep(0.02)
        self.xdotool("mouseup", 1)

    def screenshot(self, name, whole_screen=False):
        """Saves a PNG of the window (or the screen) into the artefact folder and returns its path."""
        path = os.path.join(self.artefact_dir, name)
        target = "root" if whole_screen else self.window
        self._run(["import", "-window", target, path])
        return path

    def find_words(self, words, window, timeout=5.0):
        """Where the words (e.g. "Don't Save") read in a row inside a window, found by OCR (tesseract): the centre
        of the first word, in that window's coordinates, or None. For buttons whose place the framework decides,
        such as the row of an alert box. The dark theme is inverted and enlarged first, which tesseract needs."""
        def plain(word):  # OCR reads an apostrophe straight, curly or not at all
            return "".join(c for c in word.lower() if c.isalnum())

        wanted = [plain(w) for w in words.split()]
        shot = os.path.join(self.artefact_dir, "ocr-source.png")
        prepared = os.path.join(self.artefact_dir, "ocr-prepared.png")

        def attempt():
            self._run(["import", "-window", str(window), shot])
            self._run(["convert", shot, "-colorspace", "Gray", "-negate", "-resize", "200%", "-threshold", "55%",
                       prepared])
            table = self._run(["tesseract", prepared, "stdout", "--psm", "11", "tsv"]).stdout.splitlines()
            rows = [line.split("\t") for line in table[1:]]
            found = [(plain(r[11]), int(r[6]), int(r[7]), int(r[8]), int(r[9]))
                     for r in rows if len(r) == 12 and plain(r[11])]
            for i in range(len(found) - len(wanted) + 1):
                run = found[i:i + len(wanted)]
                if [text for text, *_ in run] == wanted and all(abs(b[2] - run[0][2]) < 20 for b in run):
                    _, left, top, width, height = run[0]
                    return ((left + width // 2) // 2, (top + height // 2) // 2)
            return None

        return _wait_until(attempt, timeout, interval=0.3)

    def app_log(self):
        with open(os.path.join(self.artefact_dir, "app.log"), "rb") as log:
            return log.read().decode("utf-8", "replace")

    # ---------------------------------------------------------------- recording
    def recording(self):
        """The recorded output as (sample_rate, channels, list of float frames of channel 0)."""
        if not self.recording_path or not os.path.exists(self.recording_path):
            raise HarnessError("nothing was recorded; is audio=True and did the app open its device?")
        return read_wav_mono(self.recording_path)


def read_wav_mono(path):
    """Reads a 16-bit WAV file, tolerating a header whose sizes were never filled in (a recording cut short).
    Returns (sample_rate, channel 0 as floats in -1..1)."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise HarnessError("%s is not a WAV file" % path)
    position, channels, rate, bits, payload = 12, None, None, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = position + 8
        if chunk == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", data[body:body + 16])
        elif chunk == b"data":
            end = body + size if 0 < size <= len(data) - body else len(data)
            payload = data[body:end]
            break
        position = body + size + (size & 1)
    if payload is None or channels is None:
        raise HarnessError("%s has no audio data" % path)
    if bits != 16:
        raise HarnessError("%s holds %d-bit samples; the recorder should force 16-bit" % (path, bits))
    frame = 2 * channels
    count = len(payload) // frame
    samples = struct.unpack("<%dh" % (count * channels), payload[:count * frame])
    return rate, [samples[i * channels] / 32768.0 for i in range(count)]


def rms(samples):
    return (sum(s * s for s in samples) / len(samples)) ** 0.5 if samples else 0.0


def loudest_stretch(samples, rate, seconds=0.25):
    """The window of the given length with the highest level, for measuring a held note."""
    window = int(rate * seconds)
    if len(samples) <= window:
        return samples
    hop = window // 4
    best_start = max(range(0, len(samples) - window, hop), key=lambda start: rms(samples[start:start + window:8]))
    return samples[best_start:best_start + window]


def _fft(values):
    """Radix-2 FFT of a list of complex numbers whose length is a power of two."""
    n = len(values)
    if n == 1:
        return values
    even, odd = _fft(values[0::2]), _fft(values[1::2])
    twiddles = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + twiddles[k] for k in range(n // 2)] + [even[k] - twiddles[k] for k in range(n // 2)]


def spectral_peaks(samples, rate, lowest=40.0, highest=5000.0, threshold=0.1, size=32768):
    """Frequencies of the partials in a stretch of sound: local maxima of its Hann-windowed, zero-padded magnitude
    spectrum that reach `threshold` of the strongest, refined by parabolic interpolation. Lowest first."""
    count = min(len(samples), size)
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / (count - 1)) for i in range(count)]
    padded = [complex(samples[i] * window[i]) for i in range(count)] + [0j] * (size - count)
    magnitude = [abs(v) for v in _fft(padded)[:size // 2]]
    first, last = max(1, int(lowest * size / rate)), min(size // 2 - 2, int(highest * size / rate))
    strongest = max(magnitude[first:last + 1])
    peaks = []
    for k in range(first, last + 1):
        here = magnitude[k]
        if here >= threshold * strongest and here > magnitude[k - 1] and here >= magnitude[k + 1]:
            left, right = magnitude[k - 1], magnitude[k + 1]
            denominator = left - 2 * here + right
            shift = 0.5 * (left - right) / denominator if denominator != 0 else 0.0
            peaks.append((k + shift) * rate / size)
    return peaks


class Screenshot:
    """A PNG read into memory: pixels, hue counts and crops of areas given in its own coordinates."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
        self.width, self.height = (int(v) for v in size.stdout.split())
        self.rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return (self.rgb[i] << 16) | (self.rgb[i + 1] << 8) | self.rgb[i + 2]

    def count_hue(self, reference, area, step=1):
        """Clearly coloured pixels in the area whose hue is within 15 degrees of the reference colour's (every
        step-th pixel of every step-th row)."""
        def hue(rgb):
            return colorsys.rgb_to_hsv((rgb >> 16) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0)

        reference_hue = hue(reference)[0]
        x0, y0, w, h = area
        count = 0
        for y in range(y0, y0 + h, step):
            for x in range(x0, x0 + w, step):
                h_, s, v = hue(self.pixel(x, y))
                if s >= 0.35 and v >= 0.25 and min(abs(h_ - reference_hue), 1 - abs(h_ - reference_hue)) < 0.04:
                    count += 1
        return count

    def share(self, colour, area, step=2):
        x0, y0, w, h = area
        points = [(x, y) for y in range(y0, y0 + h, step) for x in range(x0, x0 + w, step)]
        return sum(1 for x, y in points if self.pixel(x, y) == colour) / float(len(points))

    def crop(self, area):
        x0, y0, w, h = area
        return [self.pixel(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)]


def session_events(app):
    """Every event of every session log in the app's data folder, in file order."""
    events = []
    for path in glob.glob(os.path.join(app.data_folder, "sessions", "session_*.jsonl")):
        with open(path, encoding="utf-8") as log:
            events += [json.loads(line) for line in log if line.strip()]
    return events


def main_arguments(description):
    """Common command line of the end-to-end scripts: --app PATH --artefacts DIR."""
    import argparse
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--app", required=True, help="the built Tembra executable")
    parser.add_argument("--artefacts", required=True, help="folder for screenshots, recordings and logs")
    return parser.parse_args()


@contextlib.contextmanager
def reported_failure(name, artefacts=None):
    """Turns a failed check into one clear line and a non-zero exit, which is what CTest reads. With the session's
    artefact folder, the end of every log in it follows, so a failure on a CI machine can be read from its output."""
    try:
        yield
    except (AssertionError, HarnessError) as failure:
        print("FAIL %s: %s" % (name, failure), file=sys.stderr)
        for log in sorted(glob.glob(os.path.join(artefacts, "**", "*.log"), recursive=True)) if artefacts else []:
            with open(log, errors="replace") as handle:
                tail = handle.readlines()[-15:]
            print("--- last lines of %s ---\n%s" % (log, "".join(tail)), file=sys.stderr)
        sys.exit(1)
    print("PASS %s" % name)
