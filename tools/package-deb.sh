#!/usr/bin/env bash
# Builds the Debian package: build-deb/vantorel_<version>_<arch>.deb, and
# build-deb/vantorel-scores_<version>_<arch>.deb when the build has the server.
#
#   tools/package-deb.sh [--build-dir DIR] [--output DIR]
#
# By default the game is built afresh in Release in build-deb/build; with
# --build-dir an existing build tree is used as it is (the tests reuse theirs).
# The version is the project's own, from CMake; the dependencies are the
# libraries the program links, as dpkg-shlibdeps finds them, and a General
# MIDI soundfont for the music.
set -euo pipefail
umask 022
root=$(cd "$(dirname "$0")/.." && pwd)
build=""
output="$root/build-deb"
while (($# > 0)); do
  case "$1" in
    --build-dir) build=$(realpath -m "$2"); shift ;;
    --output) output=$(realpath -m "$2"); shift ;;
    *) echo "usage: tools/package-deb.sh [--build-dir DIR] [--output DIR]" >&2; exit 2 ;;
  esac
  shift
done

if [[ -z "$build" ]]; then
  build="$output/build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target vantorel -j"$(nproc)" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "package-deb: no project version in $build" >&2; exit 1; }
arch=$(dpkg --print-architecture)
mkdir -p "$output"
work=$(mktemp -d "$output/package.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/root"
mkdir -p "$stage/DEBIAN"
chmod 755 "$stage"

DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null

# Debian's own places for the licence and the man page.
doc="$stage/usr/share/doc/vantorel"
{
  echo "Vantorel"
  echo
  cat "$doc/LICENSE"
  echo
  cat "$doc/NOTICES"
} >"$doc/copyright"
rm "$doc/LICENSE" "$doc/NOTICES"
gzip -9n "$stage/usr/share/man/man6/vantorel.6"

# dpkg-shlibdeps reads the package's name from a debian/control of its own.
mkdir -p "$work/source/debian"
printf 'Source: vantorel\n\nPackage: vantorel\nArchitecture: any\n' >"$work/source/debian/control"
libraries=$(cd "$work/source" && dpkg-shlibdeps -O -e"$stage/usr/libexec/vantorel/vantorel" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[[ -n "$libraries" ]] || { echo "package-deb: dpkg-shlibdeps found no libraries" >&2; exit 1; }

cat >"$stage/DEBIAN/control" <<EOF
Package: vantorel
Version: $version
Architecture: $arch
Maintainer: The Vantorel developers <developers@vantorel.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $libraries, timgm6mb-soundfont | fluid-soundfont-gm | musescore-general-soundfont
Section: games
Priority: optional
Description: 2-D arcade shooter
 Steer a ship along the ground, shoot down three kinds of alien and the
 bombs they drop, and wear down the enemy base that drifts along the top of
 the screen. Keyboard controlled; the five best scores are kept.
EOF
(cd "$stage" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum >DEBIAN/md5sums)

package="$output/vantorel_${version}_${arch}.deb"
dpkg-deb --build --root-owner-group "$stage" "$package" >/dev/null
echo "$package"
# The score table's own package, when the build has the server.
if grep -q '^VANTOREL_SERVER:BOOL=ON' "$build/CMakeCache.txt"; then
  "$root/packaging/scores/package-deb.sh" "$build" "$output"
fi
