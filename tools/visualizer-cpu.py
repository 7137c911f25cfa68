#!/usr/bin/env python3
"""Measures what the sound displays cost in the running app: the app process's own CPU time (user + system, from
/proc) over a stretch of seconds, as a share of one core, median of several runs. Scenarios: the idle app with the
strip hidden, each display shown while idle, and the spectrum while a demo plays. Then prints the displays' paint
times from tembra-visualizer-bench. A benchmark: it prints numbers and never fails on them.

Run it alone on the machine, inside a private namespace so its display, audio and app lock are its own:
  unshare -m -n bash -c 'ip link set lo up && mount -t tmpfs tmpfs /var/tmp && exec "$0" "$@"' \\
      tools/visualizer-cpu.py --build build [--seconds 60] [--runs 3] [--refresh-hz 60]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from app_harness import SETTLED_SETTINGS, AppSession, HarnessError  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
MODES = ["waveform", "spectrum", "scope", "spectrogram", "stereo"]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of the whole line (utime, stime) are 12 and 13 after the command name.
    return (int(fields[11]) + int(fields[12])) / TICKS


def audio_thread_seconds(pid):
    """CPU time of the threads that carry audio to the device: the framework's ALSA thread and the JACK client
    threads that the ALSA-to-JACK plug-in starts inside the app (the only threads left with the program's own
    name). Under the virtual display that plug-in polls far more than a real sound card's driver would, and with a
    real card the JACK threads do not exist, so the figures are also given without them."""
    def thread_stat(task):
        with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
            name = comm.read().strip()
        with open("/proc/%d/task/%s/stat" % (pid, task)) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return name, (int(fields[11]) + int(fields[12])) / TICKS

    program_name = thread_stat(str(pid))[0]
    total = 0.0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            name, seconds = thread_stat(task)
        except OSError:
            continue  # a thread that ended meanwhile
        if "ALSA" in name or (task != str(pid) and name == program_name):
            total += seconds
    return total


def measure(app_path, artefacts, show, mode, demo, seconds, refresh_hz):
    settings = dict(SETTLED_SETTINGS, show_visualizer=show, visualizer_type=mode)
    with AppSession(app_path, artefacts, audio=True, settings=settings, refresh_hz=refresh_hz) as app:
        app.focus()
        time.sleep(1.0)
        if demo:
            # A fresh start has no demo chosen: pick the first one beside the keyboard and play it.
            app.click(600, 627)
            time.sleep(0.5)
            app.key("Down", "Return")
            time.sleep(0.3)
            app.click(729, 627)
        time.sleep(3)  # start-up work is not what is measured
        pid = app.app_process.pid
        start_cpu, start_audio, start_wall = cpu_seconds(pid), audio_thread_seconds(pid), time.monotonic()
        time.sleep(seconds)
        used = cpu_seconds(pid) - start_cpu
        audio = audio_thread_seconds(pid) - start_audio
        wall = time.monotonic() - start_wall
        app.close_window()
    return 100.0 * used / wall, 100.0 * (used - audio) / wall


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", choices=["hidden", "idle", "demo"], action="append",
                        help="measure only these scenarios (default: all)")
    parser.add_argument("--modes", default=",".join(MODES),
                        help="the displays the idle scenario shows, comma-separated (default: all five)")
    parser.add_argument("--refresh-hz", type=float,
                        help="give the virtual display this refresh rate, as a real display has (default: none, "
                             "and the framework then redraws at 100 Hz)")
    args = parser.parse_args()
    app_path = os.path.join(args.build, "Tembra")
    artefacts = tempfile.mkdtemp(prefix="tembra-cpu-")

    scenarios = []
    if not args.only or "hidden" in args.only:
        scenarios.append(("idle, strip hidden", False, "spectrum", False))
    if not args.only or "idle" in args.only:
        scenarios += [("idle, %s showing" % mode, True, mode, False) for mode in args.modes.split(",")]
    if not args.only or "demo" in args.only:
        scenarios.append(("demo playing, spectrum showing", True, "spectrum", True))

    def measured(*scenario):
        # On a busy machine the virtual display or its window manager now and then fails to come up; try again.
        for attempt in range(3):
            try:
                return measure(app_path, artefacts, *scenario, args.seconds, args.refresh_hz)
            except HarnessError as error:
                print("  (set-up failed, retrying: %s)" % error, flush=True)
        raise SystemExit("the app could not be started three times in a row")

    print("app CPU time as %% of one core over %.0f s, median of %d runs, display refresh %s; then the same"
          " without the audio device threads"
          % (args.seconds, args.runs, "%g Hz" % args.refresh_hz if args.refresh_hz else "unreported"))
    for name, show, mode, demo in scenarios:
        runs = [measured(show, mode, demo) for _ in range(args.runs)]
        shares = [whole for whole, _ in runs]
        without_audio = [rest for _, rest in runs]
        print("  %-34s %5.2f %%   (runs: %s)   without audio threads %5.2f %%"
              % (name, statistics.median(shares), ", ".join("%.2f" % s for s in shares),
                 statistics.median(without_audio)), flush=True)

    bench = os.path.join(args.build, "tembra-visualizer-bench")
    if os.path.exists(bench):
        subprocess.run([bench], check=False)


if __name__ == "__main__":
    main()
