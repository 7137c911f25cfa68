#!/usr/bin/env bash
# Installs Tembra's Debian package on a clean Debian 12 and uses it there as a new user would:
#
#   tools/test-package.sh [build/tembra_VERSION_amd64.deb]
#
# Without an argument it takes the package in build/ (making it first with tools/package-tembra.sh when there is
# none). It builds a minimal Debian 12 root with debootstrap from the same package registry this machine uses,
# installs the package with apt-get (which must bring every dependency), then checks inside that root: the version,
# a chord rendered by tembra-render in tune, lv2ls listing the plugin from /usr/lib/lv2, the app showing its window
# on a virtual display (screenshot in build/package-test/tembra.png), and that removing the package leaves none of
# its files behind. Needs root (debootstrap, chroot, mounts); everything it starts is stopped on exit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TEMBRA_BUILD_DIR:-$root/build}"
work="$build/package-test"
target="$work/root"
started=$(date +%s)

say() { echo "test-package: $*"; }
fail() { echo "test-package: FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "run it as root (it builds and enters a Debian root)"
"$root/tools/install-dependencies.sh" --package

deb="${1:-}"
if [ -z "$deb" ]; then
    deb="$(ls -t "$build"/tembra_*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n 1 || true)"
    [ -n "$deb" ] || deb="$("$root/tools/package-tembra.sh" | tail -n 1)"
fi
[ -f "$deb" ] || fail "no package at $deb"
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
version="$(dpkg-deb -f "$deb" Version)"

# The Debian archive this machine installs from, so the test needs no other registry.
mirror="${TEMBRA_DEBIAN_MIRROR:-}"
if [ -z "$mirror" ]; then
    mirror="$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v -- '-security' |
        grep -m 1 '/debian/\?$' || true)"
fi
[ -n "$mirror" ] || mirror="$(grep -hs '^deb ' /etc/apt/sources.list | awk '{print $2}' | grep -m 1 '/debian/\?$' || true)"
[ -n "$mirror" ] || mirror="http://deb.debian.org/debian"

mounted=()
xvfb_pid=""
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT
mount_into() { # mount_into TARGET MOUNT-ARGUMENTS...
    mkdir -p "$1"
    mount "${@:2}" "$1"
    mounted+=("$1")
}
inside() { chroot "$target" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

# A fresh root every run: a root left by an earlier run may hold what a package forgot to depend on. A run that was
# killed may have left its mounts (the machine's /dev among them): undo those first, and never let the removal
# cross into another file system.
for leftover in $(grep -o " $target/[^ ]*" /proc/mounts | sort -r || true); do umount -l "$leftover"; done
rm -rf --one-file-system "$target"
mkdir -p "$work"
say "debootstrap --variant=minbase bookworm from $mirror"
debootstrap --variant=minbase bookworm "$target" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed; see $work/debootstrap.log"
# The same suites as this machine (updates and security too): the package was built against their libraries.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$target/etc/apt/sources.list.d/"
    rm -f "$target/etc/apt/sources.list"
fi
mount_into "$target/proc" -t proc proc
mount_into "$target/dev" --rbind /dev
mount_into "$target/tmp" -t tmpfs tmpfs
cp /etc/resolv.conf "$target/etc/resolv.conf"

say "apt-get install ./$(basename "$deb")"
cp "$deb" "$target/tmp/"
inside apt-get update -q >"$work/apt.log" 2>&1 || fail "apt-get update failed; see $work/apt.log"
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 || fail "the package did not install; see $work/apt.log"
inside dpkg -L tembra >"$work/files.txt"

# Nothing below installs anything until the app has run: a test tool must not bring in what the package forgot.
say "tembra --version"
shown="$(inside tembra --version)"
[ "$shown" = "Tembra ${version//\~/-}" ] || fail "tembra --version says \"$shown\", the package is $version"
inside tembra-render --version >/dev/null || fail "tembra-render --version failed"

say "tembra-render: an A major chord on a sine"
inside tembra-render --param osc1_waveform=sine --param osc2_level=0 --notes 57,61,64 --hold 1.5 \
    -o /tmp/chord.wav 2>"$work/render.log" || fail "tembra-render failed; see $work/render.log"
cp "$target/tmp/chord.wav" "$work/chord.wav"
python3 "$root/tools/check-chord-pitch.py" "$work/chord.wav" 57 61 64 || fail "the rendered chord is wrong"

say "the app under a virtual display"
rm -f "$work/tembra.png" "$work/display"
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
for _ in $(seq 1 60); do
    display_number="$(cat "$work/display" 2>/dev/null || true)"
    [ -n "$display_number" ] && break
    sleep 0.5
done
[ -n "$display_number" ] || fail "Xvfb did not start; see $work/xvfb.log"
mount_into "$target/tmp/.X11-unix" --bind /tmp/.X11-unix
chroot "$target" env -i HOME=/root PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY=":$display_number" \
    /usr/bin/tembra >"$work/app.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 1 120); do
    kill -0 "$app_pid" 2>/dev/null || fail "the app exited before it showed a window; see $work/app.log"
    # The framework maps a small placeholder first; the real window is the app's full size.
    for id in $(DISPLAY=":$display_number" xdotool search --onlyvisible --pid "$app_pid" --name '^Tembra$' 2>/dev/null); do
        width="$(DISPLAY=":$display_number" xwininfo -id "$id" | awk '/Width:/ {print $2}')"
        [ "${width:-0}" -gt 400 ] && window="$id"
    done
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || fail "no Tembra window appeared within a minute; see $work/app.log"
# A window is mapped before it is painted: wait for a picture that shows more than one flat colour.
painted=""
for _ in $(seq 1 60); do
    DISPLAY=":$display_number" import -window root "$work/tembra.png"
    spread="$(identify -format '%[fx:standard_deviation]' "$work/tembra.png")"
    if awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then painted=yes; break; fi
    sleep 0.5
done
[ -n "$painted" ] || fail "the window stayed blank; see $work/tembra.png and $work/app.log"
kill -0 "$app_pid" 2>/dev/null || fail "the app quit after showing its window; see $work/app.log"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
say "window shown; screenshot in $work/tembra.png"

say "lv2ls"
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lilv-utils \
    >>"$work/apt.log" 2>&1 || fail "lilv-utils did not install; see $work/apt.log"
inside lv2ls | grep -qx 'https://tembra.app/plugins/tembra' || fail "lv2ls does not list Tembra"

say "apt-get remove tembra"
inside env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q tembra >>"$work/apt.log" 2>&1 ||
    fail "apt-get remove failed; see $work/apt.log"
left=()
while IFS= read -r path; do
    [ -e "$target$path" ] || [ -L "$target$path" ] || continue
    # A folder stays only while another package still owns it.
    if [ -d "$target$path" ] && [ ! -L "$target$path" ] && inside dpkg -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done <"$work/files.txt"
[ ${#left[@]} -eq 0 ] || fail "apt-get remove left files of the package behind: ${left[*]}"

cleanup
mounted=()
rm -rf --one-file-system "$target"
say "passed in $(($(date +%s) - started)) s"
