#!/usr/bin/env bash
# Builds the Debian package: build-deb/vantorel_<version>_<arch>.deb, and
# build-deb/vantorel-scores_<version>_<arch>.deb when the build has the server.
#
#   tools/package-deb.sh [--build-dir DIR] [--output DIR]
#   tools/package-deb.sh --from-build DIR [--output DIR]
#   tools/package-deb.sh --flags-cache FILE
#
# The game is built in Release, with Debian's hardening flags from
# dpkg-buildflags, in build-deb/build or the tree --build-dir names (the tests
# keep theirs between runs, so only what changed is built again). That tree is
# the package's own: it is configured with these flags every time, so never
# point --build-dir at a tree used for anything else.
#
# --flags-cache writes those flags as a CMake initial cache (cmake -C FILE)
# for a tree of another kind, such as the test command's build; --from-build
# then packages what that tree built, once it has checked that the tree was
# built with exactly Debian's flags of this machine, so the objects the tests
# ran are the ones packaged.
#
# The version is the project's own, from CMake, and packaging/changelog must
# open with it; the dependencies are the libraries the program links, as
# dpkg-shlibdeps finds them, and a General MIDI soundfont for the music.
set -euo pipefail
umask 022
root=$(cd "$(dirname "$0")/.." && pwd)
build=""
from=""
cache=""
output="$root/build-deb"
while (($# > 0)); do
  case "$1" in
    --build-dir) build=$(realpath -m "$2"); shift ;;
    --from-build) from=$(realpath -m "$2"); shift ;;
    --flags-cache) cache=$(realpath -m "$2"); shift ;;
    --output) output=$(realpath -m "$2"); shift ;;
    *) echo "usage: tools/package-deb.sh [--build-dir DIR | --from-build DIR | --flags-cache FILE] [--output DIR]" >&2
       exit 2 ;;
  esac
  shift
done

# From the top of the tree, whose path the flags map to "." in the debug
# information. hardening=+all adds bindnow to Debian's defaults.
cd "$root"
flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cppflags=$(flag CPPFLAGS)
ldflags=$(flag LDFLAGS)
c_flags="$cppflags $(flag CFLAGS)"
cxx_flags="$cppflags $(flag CXXFLAGS)"

if [[ -n "$cache" ]]; then
  mkdir -p "$(dirname "$cache")"
  cat >"$cache" <<EOF
# Debian's build flags (tools/package-deb.sh --flags-cache), for cmake -C.
set(CMAKE_C_FLAGS "$c_flags" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS "$cxx_flags" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS "$ldflags" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS "$ldflags" CACHE STRING "" FORCE)
set(VANTOREL_DEBIAN_FLAGS ON CACHE BOOL "Built with Debian's flags, so packaged from this tree" FORCE)
EOF
  exit 0
fi

if [[ -n "$from" ]]; then
  build=$from
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  [[ -f "$build/CMakeCache.txt" ]] || { echo "package-deb: $build is not a configured build" >&2; exit 1; }
  if [[ "$(cached CMAKE_CXX_FLAGS)" != "$cxx_flags" || "$(cached CMAKE_C_FLAGS)" != "$c_flags" ||
        "$(cached CMAKE_EXE_LINKER_FLAGS)" != "$ldflags" ]]; then
    echo "package-deb: $build was not built with Debian's flags (configure it with" \
         "cmake -C FILE, FILE written by tools/package-deb.sh --flags-cache FILE)" >&2
    exit 1
  fi
else
  [[ -n "$build" ]] || build="$output/build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF \
    -DCMAKE_C_FLAGS="$c_flags" -DCMAKE_CXX_FLAGS="$cxx_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
fi
cmake --build "$build" --target vantorel -j"$(nproc)" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "package-deb: no project version in $build" >&2; exit 1; }
changelog="$root/packaging/changelog"
logged=$(dpkg-parsechangelog -l "$changelog" -S Version)
if [[ "$logged" != "$version" ]]; then
  echo "package-deb: packaging/changelog opens with $logged, not the project's version $version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
mkdir -p "$output"
work=$(mktemp -d "$output/package.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/root"
mkdir -p "$stage/DEBIAN"
chmod 755 "$stage"

DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
# Also the sections a plain strip keeps, as Debian's own tools do.
find "$stage/usr" -type f -print0 | while IFS= read -r -d '' file; do
  if [[ $(head -c4 "$file" | od -An -c | tr -d ' ') == '177ELF' ]]; then
    strip --remove-section=.comment --remove-section=.note "$file"
  fi
done

# Debian's own places for the licence, the man page and the changelog.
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
gzip -9n <"$changelog" >"$doc/changelog.gz"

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
# The score table's own package, when the build has the server; its path goes
# to stderr, so stdout keeps naming the game's package alone.
if grep -q '^VANTOREL_SERVER:BOOL=ON' "$build/CMakeCache.txt"; then
  "$root/packaging/scores/package-deb.sh" "$build" "$output" >&2
fi
