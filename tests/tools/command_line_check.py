"""Runs each command Tembra installs with --version and --help, on no display, as a user of the package would.

    command_line_check.py --version 1.0.2-beta --command tembra=build/Tembra --command tembra-render=...

Each must answer at once with exit status 0 and without a display: --version with one line ending in the build's
version, --help with a usage text naming the command.
"""

import argparse
import os
import subprocess
import sys

# Generous for a loaded machine: an answer that needs no window takes a fraction of a second.
TIMEOUT_SECONDS = 60


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--command", action="append", required=True, help="NAME=PATH")
    args = parser.parse_args()

    # No display of any kind: the answers must not need one.
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    failures = []
    for entry in args.command:
        name, path = entry.split("=", 1)
        for option in ("--version", "--help"):
            try:
                run = subprocess.run([path, option], env=environment, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
            except subprocess.TimeoutExpired:
                failures.append("%s %s did not finish within %d s" % (name, option, TIMEOUT_SECONDS))
                continue
            shown = run.stdout.strip()
            if run.returncode != 0:
                failures.append("%s %s exited with %d: %s" % (name, option, run.returncode, run.stderr.strip()))
            elif option == "--version" and (len(shown.splitlines()) != 1 or not shown.endswith(" " + args.version)):
                failures.append("%s --version printed %r, not its version %s" % (name, shown, args.version))
            elif option == "--help" and not shown.startswith("Usage: " + name):
                failures.append("%s --help printed no usage: %r" % (name, shown[:200]))
            else:
                print("%s %s: %s" % (name, option, shown.splitlines()[0]))
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
