#!/usr/bin/env python3
"""Checks the built LV2 bundle with Debian's own LV2 tools, the way a Linux user's host would see it.

    lv2_tools_check.py lv2info --bundle build/plugins/LV2/Tembra.lv2 --uri URI --artefacts DIR
    lv2_tools_check.py jalv    --bundle build/plugins/LV2/Tembra.lv2 --uri URI --artefacts DIR
    lv2_tools_check.py lv2_validate --bundle build/plugins/LV2/Tembra.lv2 --uri URI --artefacts DIR

lv2info: lv2ls lists the plugin, and lv2info shows its audio outputs and an atom input that takes MIDI, with no
error from the Turtle reader. jalv: the plugin runs for a few seconds as a client of a JACK server with the dummy
driver (a server of this run's own name), shows its ports there, and stops on SIGTERM without an error.
lv2_validate: the bundle's Turtle files pass Debian's lv2_validate (sord_validate against the installed LV2
specifications) without an error or a warning.

The JACK server is always stopped with SIGTERM and given time to go: a killed server leaves its entry in JACK's
shared-memory table in /dev/shm, and enough of those stop new servers from starting.

Python 3 standard library only. Exit status 0 when the check passed; otherwise the reason is printed.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

JALV_SECONDS = 4.0
ERROR_WORDS = re.compile(r"\berror\b|\bfailed\b|\bcannot\b|\bunable\b", re.IGNORECASE)


class CheckFailed(Exception):
    pass


def environment(bundle, home):
    env = {key: value for key, value in os.environ.items() if not key.startswith(("JACK_", "LV2_"))}
    env["HOME"] = home
    # Only the folder that holds the built bundle: a Tembra installed in ~/.lv2 must not stand in for it.
    env["LV2_PATH"] = os.path.dirname(os.path.abspath(bundle))
    return env


def run(arguments, env, timeout=60):
    return subprocess.run(arguments, env=env, capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def save(artefacts, name, text):
    with open(os.path.join(artefacts, name), "w") as handle:
        handle.write(text)


def parse_ports(info):
    """The ports lv2info prints, each as {"classes": set of class URIs, "supports": set of URIs, "symbol": str}."""
    ports = []
    current = None
    last_key = None
    for line in info.splitlines():
        if re.match(r"^\tPort \d+:", line):
            current = {"classes": set(), "supports": set(), "symbol": ""}
            ports.append(current)
            last_key = None
            continue
        if current is None or not line.startswith("\t\t"):
            continue
        body = line.strip()
        match = re.match(r"^(\w[\w ]*):\s*(.*)$", body)
        if match and not body.startswith("http"):
            last_key, value = match.group(1), match.group(2).strip()
        else:
            value = body
        if last_key == "Type" and value:
            current["classes"].add(value)
        elif last_key == "Supports" and value:
            current["supports"].add(value)
        elif last_key == "Symbol" and value:
            current["symbol"] = value
    return ports


LV2 = "http://lv2plug.in/ns/lv2core#"
ATOM_PORT = "http://lv2plug.in/ns/ext/atom#AtomPort"
MIDI_EVENT = "http://lv2plug.in/ns/ext/midi#MidiEvent"


def supports_midi(bundle, port):
    """Whether an atom port takes MIDI. lv2info does not print atom:supports, so the port's own description in the
    bundle's dsp.ttl (the bracketed block that names its symbol) is read instead."""
    if MIDI_EVENT in port["supports"]:
        return True
    with open(os.path.join(bundle, "dsp.ttl")) as handle:
        turtle = handle.read()
    for block in re.split(r"\]\s*[,.;]\s*\[?", turtle):
        if re.search(r'lv2:symbol\s+"%s"' % re.escape(port["symbol"]), block):
            return re.search(r"atom:supports[^;]*midi:MidiEvent", block) is not None
    return False


def check_lv2info(bundle, uri, artefacts, env):
    listed = run(["lv2ls"], env)
    save(artefacts, "lv2ls.txt", listed.stdout + listed.stderr)
    if uri not in listed.stdout.split():
        raise CheckFailed("lv2ls does not list %s:\n%s%s" % (uri, listed.stdout, listed.stderr))

    info = run(["lv2info", uri], env)
    save(artefacts, "lv2info.txt", info.stdout + info.stderr)
    if info.returncode != 0:
        raise CheckFailed("lv2info exited with %d:\n%s" % (info.returncode, info.stderr))
    if ERROR_WORDS.search(info.stderr):
        raise CheckFailed("lv2info reported problems with the bundle:\n%s" % info.stderr)

    ports = parse_ports(info.stdout)
    audio_outputs = [p for p in ports if {LV2 + "OutputPort", LV2 + "AudioPort"} <= p["classes"]]
    midi_inputs = [p for p in ports
                   if {LV2 + "InputPort", ATOM_PORT} <= p["classes"] and supports_midi(bundle, p)]
    if len(audio_outputs) != 2:
        raise CheckFailed("expected 2 audio outputs (stereo), lv2info shows %d:\n%s"
                          % (len(audio_outputs), info.stdout))
    if not midi_inputs:
        raise CheckFailed("no atom input port that supports MIDI events:\n%s" % info.stdout)
    print("lv2info: %s with %d ports, audio outputs %s, MIDI input %s"
          % (uri, len(ports), [p["symbol"] for p in audio_outputs], midi_inputs[0]["symbol"]))
    return ports


class JackServer:
    """A JACK server with the dummy driver under a name of its own, stopped with SIGTERM only."""

    def __init__(self, env, artefacts):
        self.name = "tembra-lv2-check-%d" % os.getpid()
        self.env = dict(env, JACK_DEFAULT_SERVER=self.name, JACK_NO_AUDIO_RESERVATION="1")
        self.log = open(os.path.join(artefacts, "jackd.log"), "w")
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(
            ["jackd", "--no-realtime", "-n", self.name, "-d", "dummy", "-r", "48000", "-p", "256"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        if run(["jack_wait", "-s", self.name, "-w", "-t", "10"], self.env).returncode != 0:
            self.stop()
            raise CheckFailed("the JACK server did not start; see jackd.log")
        return self

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            print("warning: jackd %d did not stop within 30 s of SIGTERM; left running" % self.process.pid)

    def __exit__(self, *exc):
        self.stop()
        self.log.close()
        return False


def client_ports(jack, client):
    """The JACK ports of one client with their types, from jack_lsp -t (a port, then its type indented below)."""
    listing = run(["jack_lsp", "-s", jack.name, "-t"], jack.env, timeout=10).stdout
    ports, current = {}, None
    for line in listing.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            current = line.strip() if line.startswith(client + ":") else None
            if current:
                ports[current] = ""
        elif current:
            ports[current] = line.strip().lower()
    return ports


def check_jalv(bundle, uri, artefacts, env):
    client = "tembra-jalv"
    with JackServer(env, artefacts) as jack:
        output_path = os.path.join(artefacts, "jalv.log")
        with open(output_path, "w") as output:
            # jalv's console reads commands from standard input; an open pipe keeps it waiting, as at a terminal.
            jalv = subprocess.Popen(["jalv", "-x", "-n", client, uri], env=jack.env, stdout=output,
                                    stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
            try:
                deadline = time.monotonic() + JALV_SECONDS
                ports = {}
                while time.monotonic() < deadline and jalv.poll() is None:
                    time.sleep(0.25)
                    ports = client_ports(jack, client) or ports
                exited_early = jalv.poll()
            finally:
                if jalv.poll() is None:
                    jalv.send_signal(signal.SIGTERM)
                try:
                    jalv.wait(15)
                except subprocess.TimeoutExpired:
                    jalv.send_signal(signal.SIGTERM)
                    jalv.wait(15)
                jalv.stdin.close()
        with open(output_path) as handle:
            text = handle.read()

    if exited_early is not None:
        raise CheckFailed("jalv exited after less than %.0f s with status %s:\n%s" % (JALV_SECONDS, exited_early, text))
    if jalv.returncode not in (0, -signal.SIGTERM):
        raise CheckFailed("jalv ended with status %s after SIGTERM:\n%s" % (jalv.returncode, text))
    problems = [line for line in text.splitlines() if ERROR_WORDS.search(line)]
    if problems:
        raise CheckFailed("jalv reported errors:\n%s" % "\n".join(problems))
    audio = [port for port, kind in ports.items() if "audio" in kind]
    midi = [port for port, kind in ports.items() if "midi" in kind]
    if len(audio) != 2 or not midi:
        raise CheckFailed("jalv's JACK client should show two audio ports and a MIDI port, it shows %s\n%s"
                          % (ports, text))
    print("jalv: ran %.0f s on the JACK dummy driver with ports %s" % (JALV_SECONDS, sorted(ports)))


def check_lv2_validate(bundle, artefacts, env):
    turtle = sorted(os.path.join(bundle, name) for name in os.listdir(bundle) if name.endswith(".ttl"))
    result = run(["lv2_validate"] + turtle, env)
    text = result.stdout + result.stderr
    save(artefacts, "lv2_validate.txt", text)
    problems = [line for line in text.splitlines() if re.search(r"\berror\b|\bwarning\b", line, re.IGNORECASE)]
    if result.returncode != 0 or problems:
        raise CheckFailed("lv2_validate found problems (exit status %d):\n%s"
                          % (result.returncode, "\n".join(problems[:40]) or text))
    print("lv2_validate: %s pass" % ", ".join(os.path.basename(path) for path in turtle))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("check", choices=["lv2info", "jalv", "lv2_validate"])
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--uri", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    for tool in ("lv2ls", "lv2info", "jalv", "jackd", "jack_wait", "jack_lsp", "lv2_validate", "sordi"):
        if shutil.which(tool) is None:
            print("missing tool %s: tools/install-dependencies.sh installs it" % tool)
            return 1
    if not os.path.isfile(os.path.join(args.bundle, "manifest.ttl")):
        print("no manifest.ttl in %s: was the LV2 bundle built?" % args.bundle)
        return 1

    artefacts = os.path.join(args.artefacts, args.check)
    os.makedirs(artefacts, exist_ok=True)
    home = tempfile.mkdtemp(prefix="tembra-lv2-check-")
    try:
        env = environment(args.bundle, home)
        if args.check == "lv2info":
            check_lv2info(args.bundle, args.uri, artefacts, env)
        elif args.check == "lv2_validate":
            check_lv2_validate(args.bundle, artefacts, env)
        else:
            check_jalv(args.bundle, args.uri, artefacts, env)
    except CheckFailed as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
