#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need.
# Only missing packages are installed; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libcpp-httplib-dev libboost-dev libsqlite3-dev libpqxx-dev libssl-dev zlib1g-dev
)
# The generators of the pictures with words (tools/art/make_text_pictures.py):
# pango-view sets the lines in the Persian and the English fonts. A test
# compares what they draw with the committed pictures.
art_packages=(python3-pil pango1.0-tools fonts-dejavu-core fonts-dejavu-extra fonts-farsiweb fonts-noto-core)
# The web page: Emscripten; FluidSynth and LAME render and encode its music;
# npm for the browser driver of its tests (a node that is not Debian's may
# bring its own npm).
web_packages=(emscripten fluidsynth lame)
command -v npm >/dev/null || web_packages+=(npm)
case "${1:-}" in
  --test)
    packages+=(xvfb xdotool imagemagick x11-utils evilwm xfonts-base clang libclang-rt-14-dev desktop-file-utils appstream
               g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386
               chromium lintian postgresql wrk nginx ssl-cert "${web_packages[@]}" "${art_packages[@]}")
    ;;
  --web) packages+=("${web_packages[@]}") ;;
  --art) packages+=("${art_packages[@]}") ;;
esac

# One query for all of them: the test command asks several times a run.
listed=$(dpkg-query -W -f='${Package}:${Architecture} ${db:Status-Abbrev}\n' "${packages[@]%%:*}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  name=${package%%:*}
  arch=${package#"$name"}
  grep -qE "^${name//+/\\+}:${arch:+${arch#:}}[^ ]* ii" <<<"$listed" || missing+=("$package")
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
