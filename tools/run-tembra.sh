#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tembra.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-dependencies.sh"
"$root/tools/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tembra is built at ${TEMBRA_BUILD_DIR:-$root/build}/Tembra, but there is no display to show its window."
    echo "On a machine without a screen, run it under a virtual one:"
    echo "    xvfb-run -a -s '-screen 0 1400x900x24' ${TEMBRA_BUILD_DIR:-$root/build}/Tembra"
    exit 1
fi
exec "${TEMBRA_BUILD_DIR:-$root/build}/Tembra"
