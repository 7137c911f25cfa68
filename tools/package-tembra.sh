#!/usr/bin/env bash
# Builds Tembra's Debian package, build/tembra_VERSION_ARCH.deb, from the same build as the tests (tools/build.sh)
# with CMake's packager, then checks it: lintian must report no error, and the desktop entry and the AppStream data
# must pass their validators. Prints the package's path on the last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TEMBRA_BUILD_DIR:-$root/build}"

"$root/tools/install-dependencies.sh" --package
"$root/tools/build.sh"

rm -f "$build"/tembra_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$build/cpack.log" 2>&1) || {
    cat "$build/cpack.log" >&2
    echo "package-tembra: CPack failed" >&2
    exit 1
}
deb="$(ls "$build"/tembra_*_"$(dpkg --print-architecture)".deb)"

# The validators read the files as the package holds them.
unpacked="$build/package-contents"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
    appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
# Errors fail the package; the warnings it keeps are listed and explained in the README.
lintian --fail-on error --info "$deb" || {
    echo "package-tembra: lintian reports errors" >&2
    exit 1
}
echo "$deb"
