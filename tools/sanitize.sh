#!/usr/bin/env bash
# Builds Tembra and its tests with sanitizers, each kind in its own build folder, and runs the tests there.
#
#   tools/sanitize.sh                 AddressSanitizer + UndefinedBehaviorSanitizer, every test but the
#                                     end-to-end ones, in build-sanitize/ (the fuzz targets share this build)
#   tools/sanitize.sh thread          ThreadSanitizer, the tests whose code runs on several threads, in build-tsan/
#   tools/sanitize.sh [thread] -R X   extra arguments go to ctest (e.g. one test)
#
# Any sanitizer report fails the test that caused it. Suppressions (tools/sanitizers/*.supp) name only framework
# or C library internals, each with the reason it is not ours to fix. The compiler is clang-14 from Debian
# (apt-get install clang-14 libclang-rt-14-dev); set CXX/CC to use another.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TEMBRA_JOBS:-$(nproc)}"

mode=address
if [ "${1:-}" = "thread" ]; then
    mode=thread
    shift
fi

export CC="${CC:-clang-14}" CXX="${CXX:-clang++-14}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
suppressions="$root/tools/sanitizers"

if [ "$mode" = address ]; then
    build="${TEMBRA_SANITIZE_DIR:-$root/build-sanitize}"
    fuzz=OFF
    [[ "$CXX" == *clang* ]] && fuzz=ON
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTEMBRA_SANITIZE=address,undefined -DTEMBRA_FUZZ="$fuzz" >/dev/null
    cmake --build "$build" -j "$jobs" --target tembra_tests tembra-render
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd "$build"
    # The end-to-end tests start the real app under a virtual display; they are a separate, plain-build check.
    exec ctest --output-on-failure -j "$jobs" -E '^e2e\.' "$@"
fi

build="${TEMBRA_TSAN_DIR:-$root/build-tsan}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRA_SANITIZE=thread >/dev/null
# tembra_tests brings the plugins and tembra-plugin-host with it.
cmake --build "$build" -j "$jobs" --target tembra_tests
export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
cd "$build"
# The code that hands work between threads: the sequence player and the audio processor (audio thread vs. the
# message thread), the parameter state manager, the session logger's writer, the MIDI hand-over queue, the
# provider workers, and both plugins' instances made and ended on a host's worker thread while another plays.
threaded='SequencePlayer|ParameterStateManager|SessionLogger|TembraAudioProcessor|PendingMidiQueue|ProviderWorker|AIService|SurvivesInstancesComingAndGoing'
if [ $# -eq 0 ]; then
    exec ctest --output-on-failure -j "$jobs" -R "$threaded"
fi
exec ctest --output-on-failure -j "$jobs" "$@"
