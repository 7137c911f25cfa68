#!/usr/bin/env bash
# Configures and builds every target into ./build (or $TEMBRA_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TEMBRA_BUILD_DIR:-$root/build}"
jobs="${TEMBRA_JOBS:-$(nproc)}"
# Paths relative to the checkout let a second clone or work tree on this machine reuse the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
