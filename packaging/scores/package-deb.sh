#!/usr/bin/env bash
# Builds the score table's package from a build tree:
# OUTPUT/vantorel-scores_<version>_<arch>.deb with the server, the replay tool
# it verifies with, a systemd unit, a man page, an nginx site to put in front,
# and the web game where the server looks for it (/usr/share/vantorel/web),
# taken from WEB_DIR (default build-web/, made by tools/web.sh build) when it
# holds one; without it the package serves the table and the API only.
#
#   packaging/scores/package-deb.sh BUILD_DIR OUTPUT_DIR [WEB_DIR]
set -euo pipefail
umask 022
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
output=$(realpath -m "$2")
web=$(realpath -m "${3:-$here/../../build-web}")
cmake --build "$build" --target vantorel-scores vantorel-replay -j"$(nproc)" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
date=$(sed -n 's/^set(VANTOREL_RELEASE_DATE \(.*\))$/\1/p' "$here/../../CMakeLists.txt")
arch=$(dpkg --print-architecture)
mkdir -p "$output"
work=$(mktemp -d "$output/scores-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/root"
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/libexec/vantorel-scores" "$stage/lib/systemd/system" \
  "$stage/usr/share/man/man1" "$stage/usr/share/doc/vantorel-scores"
chmod 755 "$stage"

# The server finds the replay tool beside its own program.
libexec="$stage/usr/libexec/vantorel-scores"
install -m 755 -s "$build/programs/vantorel-scores/vantorel-scores" "$build/programs/vantorel-replay/vantorel-replay" "$libexec/"
ln -s ../libexec/vantorel-scores/vantorel-scores "$stage/usr/bin/vantorel-scores"
install -m 644 "$here/vantorel-scores.service" "$stage/lib/systemd/system/"
install -m 644 -D "$here/nginx-vantorel-scores.conf" "$stage/usr/share/doc/vantorel-scores/examples/nginx-vantorel-scores.conf"
if [[ -f "$web/index.html" ]]; then
  # The page and its files, without the replay tool built for node; each
  # text-like file also as a ready-made .gz the server sends to browsers that take gzip.
  site="$stage/usr/share/vantorel/web"
  mkdir -p "$site"
  (cd "$web" && find . -path ./replay -prune -o -type f ! -name '.*' ! -name '*.gz' -print) | while read -r file; do
    install -m 644 -D "$web/$file" "$site/$file"
    case "$file" in
      *.html | *.js | *.wasm | *.webmanifest | *.sf2 | *.mid | *.txt | *.ico) gzip -9nk "$site/$file" ;;
    esac
  done
else
  echo "package-deb: no web game in $web (tools/web.sh build makes one); packaging without it" >&2
fi
sed -e "s/@PROJECT_VERSION@/$version/" -e "s/@VANTOREL_RELEASE_DATE@/$date/" "$here/vantorel-scores.1.in" |
  gzip -9n >"$stage/usr/share/man/man1/vantorel-scores.1.gz"
chmod 644 "$stage/usr/share/man/man1/vantorel-scores.1.gz"
{
  echo "Vantorel score table"
  echo
  cat "$here/../../LICENSE"
  echo
  cat "$here/../../NOTICES"
} >"$stage/usr/share/doc/vantorel-scores/copyright"

# A native package's changelog, as Debian wants one.
{
  echo "vantorel-scores ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- The Vantorel developers <developers@vantorel.invalid>  $(date -u -d "$date 12:00" -R)"
} | gzip -9n >"$stage/usr/share/doc/vantorel-scores/changelog.gz"
chmod 644 "$stage/usr/share/doc/vantorel-scores/changelog.gz"

mkdir -p "$work/source/debian"
printf 'Source: vantorel\n\nPackage: vantorel-scores\nArchitecture: any\n' >"$work/source/debian/control"
libraries=$(cd "$work/source" && dpkg-shlibdeps -O -e"$libexec/vantorel-scores" -e"$libexec/vantorel-replay" \
  2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[[ -n "$libraries" ]] || { echo "package-deb: dpkg-shlibdeps found no libraries" >&2; exit 1; }

cat >"$stage/DEBIAN/control" <<END
Package: vantorel-scores
Version: $version
Architecture: $arch
Maintainer: The Vantorel developers <developers@vantorel.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $libraries
Section: net
Priority: optional
Description: online score table for Vantorel that verifies every game
 Serves a score table, its API and the web game. Every submitted demo is
 replayed with the game's own code in a sandboxed child process, and only
 the score the replay reaches is recorded. SQLite by default; any number of
 servers can share one PostgreSQL database.
END
(cd "$stage" && find usr lib -type f -printf '%p\n' | sort | xargs -d '\n' md5sum >DEBIAN/md5sums)

package="$output/vantorel-scores_${version}_${arch}.deb"
dpkg-deb --build --root-owner-group "$stage" "$package" >/dev/null
echo "$package"
