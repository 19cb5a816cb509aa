#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need.
# Only missing packages are installed; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3
  libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libboost-dev nlohmann-json3-dev libsqlite3-dev libpqxx-dev libssl-dev zlib1g-dev
)
# The web page: Emscripten, and npm for the synthesizer (a node that is not
# Debian's may bring its own npm).
web_packages=(emscripten)
command -v npm >/dev/null || web_packages+=(npm)
case "${1:-}" in
  --test)
    packages+=(xvfb xdotool imagemagick x11-utils evilwm xfonts-base clang libclang-rt-14-dev desktop-file-utils appstream
               g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386
               chromium lintian postgresql wrk nginx ssl-cert "${web_packages[@]}")
    ;;
  --web) packages+=("${web_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
# Wine's 32-bit side comes from Debian's i386 architecture.
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
