#!/usr/bin/env bash
# Packs the Windows program for players: one folder, Vantorel-<version>,
# holding the program, its music, README.txt and the licence with the notices
# it points to, all text with Windows' CRLF line ends.
#
#   packaging/windows/make-zip.sh <Vantorel.exe> <version> <output .zip>
set -euo pipefail
(($# == 3)) || { echo "usage: packaging/windows/make-zip.sh <Vantorel.exe> <version> <output .zip>" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath -e "$1")
version=$2
zip=$(realpath -m "$3")
[[ $version =~ ^[0-9A-Za-z.+~-]+$ ]] || { echo "make-zip: odd version '$version'" >&2; exit 2; }

# Everything sits in one folder, so unpacking never scatters files.
folder="Vantorel-$version"
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
staging="$work/$folder"
mkdir -p "$staging"
cp "$program" "$staging/Vantorel.exe"
cp "$root/resources/Music.mid" "$staging/"
# Windows' own editors expect CRLF line ends.
sed 's/$/\r/' "$root/packaging/windows/README.txt" >"$staging/README.txt"
for paper in LICENSE NOTICES; do
  sed 's/$/\r/' "$root/$paper" >"$staging/$paper.txt"
done
rm -f "$zip"
(cd "$work" && /usr/bin/python3 -m zipfile -c "$zip" "$folder")
