"""Installs the build into a temporary prefix, as the Debian package does, and checks what a desktop finds there.

    installed_tree_check.py --build BUILD --commands tembra tembra-render

Every command in bin/ with its manual page; the plugin bundles in lib/vst3 and lib/lv2 with their libraries; a
desktop entry whose command and icon are installed; the icons at the sizes their folders claim; AppStream data
that launches that desktop entry and names the installed commands. The desktop and AppStream validators run too
when they are installed (tools/install-dependencies.sh --package).
"""

import argparse
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def png_size(path):
    with open(path, "rb") as handle:
        header = handle.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


def check(prefix, commands, failures):
    def expect(condition, message):
        if not condition:
            failures.append(message)

    for command in commands:
        binary = os.path.join(prefix, "bin", command)
        expect(os.access(binary, os.X_OK), "bin/%s is missing or not executable" % command)
        expect(os.path.isfile(os.path.join(prefix, "share/man/man1", command + ".1.gz")),
               "%s has no manual page" % command)

    expect(os.path.isfile(os.path.join(prefix, "lib/vst3/Tembra.vst3/Contents/x86_64-linux/Tembra.so")),
           "the VST3 bundle has no library")
    for name in ("Tembra.so", "manifest.ttl"):
        expect(os.path.isfile(os.path.join(prefix, "lib/lv2/Tembra.lv2", name)), "the LV2 bundle has no " + name)

    for size in (48, 128, 256):
        icon = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/tembra.png" % (size, size))
        expect(os.path.isfile(icon) and png_size(icon) == (size, size),
               "the %d px icon is missing or another size (%s)" % (size, os.path.isfile(icon) and png_size(icon)))
    expect(os.path.isfile(os.path.join(prefix, "share/icons/hicolor/scalable/apps/tembra.svg")),
           "the scalable icon is missing")

    applications = os.path.join(prefix, "share/applications")
    entries = sorted(os.listdir(applications)) if os.path.isdir(applications) else []
    expect(len(entries) == 1, "expected one desktop entry, found %s" % entries)
    metainfo_folder = os.path.join(prefix, "share/metainfo")
    metainfo = sorted(os.listdir(metainfo_folder)) if os.path.isdir(metainfo_folder) else []
    expect(len(metainfo) == 1, "expected one AppStream file, found %s" % metainfo)
    if len(entries) != 1 or len(metainfo) != 1:
        return

    desktop_path = os.path.join(applications, entries[0])
    desktop = configparser.ConfigParser(interpolation=None)
    desktop.optionxform = str
    desktop.read(desktop_path)
    entry = desktop["Desktop Entry"]
    expect(entry.get("Exec", "").split()[0] in commands, "the desktop entry runs %r" % entry.get("Exec"))
    expect(entry.get("Icon") == "tembra", "the desktop entry shows icon %r" % entry.get("Icon"))

    metainfo_path = os.path.join(metainfo_folder, metainfo[0])
    component = ElementTree.parse(metainfo_path).getroot()
    launchable = component.findtext("launchable")
    expect(launchable == entries[0], "the AppStream data launches %r, not %r" % (launchable, entries[0]))
    expect(metainfo[0] == component.findtext("id") + ".metainfo.xml", "the AppStream file is not named by its id")
    provided = sorted(binary.text for binary in component.iter("binary"))
    expect(provided == sorted(commands), "the AppStream data provides %s, not %s" % (provided, sorted(commands)))
    expect("@" not in open(metainfo_path, encoding="utf-8").read(), "the AppStream data has an unfilled @NAME@")

    validators = [["desktop-file-validate", desktop_path], ["appstreamcli", "validate", "--no-net", metainfo_path]]
    for validator in validators:
        if shutil.which(validator[0]) is None:
            print("%s is not installed: skipped" % validator[0])
            continue
        run = subprocess.run(validator, capture_output=True, text=True)
        expect(run.returncode == 0, "%s failed:\n%s%s" % (validator[0], run.stdout, run.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--commands", nargs="+", required=True)
    args = parser.parse_args()

    failures = []
    with tempfile.TemporaryDirectory(prefix="tembra-install-") as folder:
        prefix = os.path.join(folder, "usr")
        install = subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                                 capture_output=True, text=True)
        if install.returncode != 0:
            sys.exit("cmake --install failed:\n" + install.stdout + install.stderr)
        check(prefix, args.commands, failures)
    if failures:
        sys.exit("\n".join(failures))
    print("the installed tree holds every command, both plugins, the desktop entry, icons and AppStream data")


if __name__ == "__main__":
    main()
