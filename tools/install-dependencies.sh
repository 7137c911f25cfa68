#!/usr/bin/env bash
# Installs what Tembra needs to build, run and test on Debian 12 (with --checks also what the sanitizer and fuzz
# builds need, with --package what making and testing the Debian package needs). Safe to run again: it only
# installs what is missing. Needs root or sudo the first time.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache python3 curl
    juce-modules-source libgtest-dev
    libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    xvfb xauth x11-utils xdotool imagemagick openbox sox jackd2 libasound2-plugins tesseract-ocr tesseract-ocr-eng
    lilv-utils jalv lv2-dev sordi
)

# The checked builds (tools/sanitize.sh, tools/fuzz.sh) need clang and its sanitizer runtimes: --checks adds them.
# The Debian package (tools/package-tembra.sh, tools/test-package.sh) needs dpkg-shlibdeps, the checkers and
# debootstrap: --package adds them.
for option in "$@"; do
    case "$option" in
        --checks) packages+=(clang-14 libclang-rt-14-dev llvm-14) ;;
        --package) packages+=(dpkg-dev lintian desktop-file-utils appstream debootstrap debian-archive-keyring) ;;
        *) echo "install-dependencies: unknown option $option" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Either flavour of libcurl's development files will do; they cannot be installed side by side.
if ! dpkg-query -W -f='${Status}' libcurl4-gnutls-dev 2>/dev/null | grep -q "install ok installed" &&
   ! dpkg-query -W -f='${Status}' libcurl4-openssl-dev 2>/dev/null | grep -q "install ok installed"; then
    missing+=(libcurl4-gnutls-dev)
fi

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
