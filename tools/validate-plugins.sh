#!/usr/bin/env bash
# Runs the validators a plugin developer runs on Tembra's built VST3 and LV2 bundles and prints one PASS/FAIL line
# per check. A by-hand check: the validators are public repositories, not Debian packages, so their sources are
# given here and built (once, into the work folder) outside this repository.
#
#   tools/validate-plugins.sh --pluginval DIR --vst3sdk DIR --lv2lint DIR [--build DIR] [--work DIR]
#
#   --pluginval DIR  a checkout of github.com/Tracktion/pluginval at b107dd2 (the last one on JUCE 7)
#   --vst3sdk DIR    a checkout of github.com/steinbergmedia/vst3sdk with its base, cmake, pluginterfaces and
#                    public.sdk submodules in place
#   --lv2lint DIR    a checkout of github.com/OpenMusicKontrollers/lv2lint
#   --build DIR      Tembra's build folder (default: build); the bundles are in DIR/plugins
#   --work DIR       where the validators are built and the logs kept (default: ~/.cache/tembra-validators)
#
# Needs meson, liblilv-dev, libelf-dev, ladspa-sdk, libgtkmm-3.0-dev, lv2-dev and sordi (Debian), xvfb-run for
# pluginval's window tests, and Tembra built.
# Exit status: 0 when every check passed, 1 when one failed, 2 on bad arguments or a validator that will not build.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
work="${XDG_CACHE_HOME:-$HOME/.cache}/tembra-validators"
pluginval_src="" vst3sdk_src="" lv2lint_src=""

while [ $# -gt 0 ]; do
    case "$1" in
        --pluginval) pluginval_src="$(realpath "$2")"; shift 2 ;;
        --vst3sdk) vst3sdk_src="$(realpath "$2")"; shift 2 ;;
        --lv2lint) lv2lint_src="$(realpath "$2")"; shift 2 ;;
        --build) build="$(realpath "$2")"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        *) sed -n '2,17p' "$0" >&2; exit 2 ;;
    esac
done
for folder in "$pluginval_src" "$vst3sdk_src" "$lv2lint_src"; do
    if [ -z "$folder" ] || [ ! -d "$folder" ]; then
        sed -n '2,17p' "$0" >&2
        exit 2
    fi
done

vst3="$build/plugins/VST3/Tembra.vst3"
lv2="$build/plugins/LV2/Tembra.lv2"
uri="https://tembra.app/plugins/tembra"
if [ ! -d "$vst3" ] || [ ! -d "$lv2" ]; then
    echo "validate-plugins: build Tembra first (no bundles in $build/plugins)" >&2
    exit 2
fi
mkdir -p "$work/logs"
work="$(realpath "$work")"
jobs="${TEMBRA_JOBS:-$(nproc)}"

built() { echo "validate-plugins: building $1 (log: $work/logs/build-$1.log)" >&2; }
give_up() { echo "validate-plugins: $1 did not build; see $work/logs/build-$1.log" >&2; exit 2; }

# pluginval, against the system's JUCE 7. Its command line takes any --validate argument holding a "." for a file
# path, which would turn an LV2 URI into a path: the copy built here leaves URIs alone.
pluginval="$work/pluginval-build/pluginval/pluginval_artefacts/Release/pluginval"
if [ ! -x "$pluginval" ]; then
    built pluginval
    {
        rm -rf "$work/pluginval-src" && mkdir -p "$work/pluginval-src" &&
            cp -r "$pluginval_src/." "$work/pluginval-src/pluginval" && rm -rf "$work/pluginval-src/pluginval/.git" &&
            sed -i 's|if (fileOrID.contains ("~") \|\| fileOrID.contains ("."))|if (! fileOrID.contains ("://") \&\& (fileOrID.contains ("~") \|\| fileOrID.contains (".")))|' \
                "$work/pluginval-src/pluginval/Source/CommandLine.cpp" &&
            grep -q 'contains ("://")' "$work/pluginval-src/pluginval/Source/CommandLine.cpp" &&
            cat > "$work/pluginval-src/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.22)
project(pluginval_on_system_juce LANGUAGES C CXX)
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEM_CODECS REQUIRED IMPORTED_TARGET zlib libpng libjpeg flac vorbisenc vorbisfile vorbis ogg)
set(PLUGINVAL_FETCH_JUCE OFF)
add_subdirectory(pluginval)
target_link_libraries(pluginval PRIVATE PkgConfig::SYSTEM_CODECS)
EOF
        cmake -S "$work/pluginval-src" -B "$work/pluginval-build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
            nice -n 10 cmake --build "$work/pluginval-build" -j "$jobs" --target pluginval
    } > "$work/logs/build-pluginval.log" 2>&1 || give_up pluginval
fi

# Steinberg's validator, from the SDK's hosting examples, without VSTGUI.
validator="$work/vst3sdk-build/bin/Release/validator"
if [ ! -x "$validator" ]; then
    built vst3-validator
    {
        cmake -S "$vst3sdk_src" -B "$work/vst3sdk-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF \
            -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=ON -DSMTG_RUN_VST_VALIDATOR=OFF &&
            nice -n 10 cmake --build "$work/vst3sdk-build" -j "$jobs" --target validator
    } > "$work/logs/build-vst3-validator.log" 2>&1 || give_up vst3-validator
    [ -x "$validator" ] || validator="$(find "$work/vst3sdk-build" -type f -name validator -perm -u+x | head -1)"
fi

# lv2lint with its symbol checks (they read the plugin's ELF file).
lv2lint="$work/lv2lint-build/lv2lint"
if [ ! -x "$lv2lint" ]; then
    built lv2lint
    {
        meson setup "$work/lv2lint-build" "$lv2lint_src" -Delf-tests=enabled &&
            nice -n 10 ninja -C "$work/lv2lint-build" -j "$jobs"
    } > "$work/logs/build-lv2lint.log" 2>&1 || give_up lv2lint
fi

# Each run gets a home of its own: the plugin writes its settings and logs there, not into the user's. The LV2
# validators find plugins by folder: a private copy of the bundle in that home's ~/.lv2 (where the framework's LV2
# hosting in pluginval looks) and on LV2_PATH (lv2lint), so nothing installed is read or changed.
scratch_home="$(mktemp -d)"
trap 'rm -rf "$scratch_home"' EXIT
lv2_path="$scratch_home/.lv2"
mkdir -p "$lv2_path" && cp -r "$lv2" "$lv2_path/"

failed=0
check() {
    local name="$1" log="$work/logs/$2.log"
    shift 2
    if (cd "$scratch_home" && HOME="$scratch_home" LV2_PATH="$lv2_path:/usr/lib/lv2" "$@") > "$log" 2>&1; then
        echo "PASS  $name"
    else
        echo "FAIL  $name  (log: $log)"
        failed=1
    fi
}

with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a "$@"; fi
}

check "pluginval strictness 10, VST3, with GUI tests" pluginval-vst3-gui \
    with_display "$pluginval" --strictness-level 10 --validate "$vst3"
check "pluginval strictness 10, VST3, no GUI tests" pluginval-vst3 \
    "$pluginval" --strictness-level 10 --skip-gui-tests --validate "$vst3"
check "pluginval strictness 10, LV2, with GUI tests" pluginval-lv2-gui \
    with_display "$pluginval" --strictness-level 10 --validate "$uri"
check "pluginval strictness 10, LV2, no GUI tests" pluginval-lv2 \
    "$pluginval" --strictness-level 10 --skip-gui-tests --validate "$uri"
check "Steinberg validator -e, VST3" vst3-validator "$validator" -e "$vst3"
check "lv2lint, LV2" lv2lint "$lv2lint" -S all "$uri"
check "lv2_validate, LV2" lv2_validate \
    bash -c 'lv2_validate "$0"/*.ttl 2>&1 | tee /dev/stderr | grep -qiE "\b(error|warning)\b" && exit 1 || exit 0' \
    "$lv2_path/Tembra.lv2"
exit $failed
