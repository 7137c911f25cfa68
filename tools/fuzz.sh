#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds:  tools/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of: reply, patch, state, settings, params, midi, stream (the files fuzz/TARGET_fuzzer.cpp).
#
# The target is built with AddressSanitizer + UndefinedBehaviorSanitizer into build-sanitize/ (shared with
# tools/sanitize.sh). Its corpus lives in build-sanitize/fuzz/corpus/TARGET and starts from Tembra's own files
# (the factory patches, settings as Tembra saves them, replies built from the factory patches). A crash leaves
# its input in build-sanitize/fuzz/artifacts/TARGET/ and fails the run; turn it into a test under tests/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 2 ]; then
    echo "usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
    exit 2
fi
target="$1"
seconds="$2"
shift 2
if [ ! -f "$root/fuzz/${target}_fuzzer.cpp" ]; then
    echo "tools/fuzz.sh: unknown target \"$target\"; the targets are:" \
        $(cd "$root/fuzz" && ls *_fuzzer.cpp | sed 's/_fuzzer\.cpp//') >&2
    exit 2
fi

export CC="${CC:-clang-14}" CXX="${CXX:-clang++-14}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
build="${TEMBRA_SANITIZE_DIR:-$root/build-sanitize}"
# TEMBRA_FUZZ_CXXFLAGS replaces the optimisation and debug flags, e.g. "-O1 -gline-tables-only" for a build that
# only has to fuzz for a short while (use its own TEMBRA_SANITIZE_DIR then).
flags=()
[ -n "${TEMBRA_FUZZ_CXXFLAGS:-}" ] && flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$TEMBRA_FUZZ_CXXFLAGS -DNDEBUG")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
    -DTEMBRA_SANITIZE=address,undefined -DTEMBRA_FUZZ=ON >/dev/null
cmake --build "$build" -j "${TEMBRA_JOBS:-$(nproc)}" --target "fuzz-$target"

binary="$build/fuzz/fuzz-$target"
corpus="$build/fuzz/corpus/$target"
artifacts="$build/fuzz/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
if [ -z "$(ls -A "$corpus")" ]; then
    TEMBRA_FUZZ_SEEDS="$corpus" "$binary"
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Tembra's own log lines go to stderr on every input; closing the target's output keeps the run fast, while
# libFuzzer and the sanitizers still report on their own copy of stderr.
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus"
