#!/usr/bin/env bash
# Configures and builds every target into ./build (or $TEMBRA_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TEMBRA_BUILD_DIR:-$root/build}"
jobs="${TEMBRA_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
