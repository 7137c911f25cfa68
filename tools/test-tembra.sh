#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-dependencies.sh"
"$root/tools/build.sh"
cd "${TEMBRA_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "${TEMBRA_JOBS:-$(nproc)}"
