#!/usr/bin/env bash
# Compiles every source above platform/ with MinGW-w64's 32-bit compiler
# against the real Windows headers (compile only), so nothing Linux-only
# creeps into the game or its framework.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
compiler=i686-w64-mingw32-g++
if ! command -v "$compiler" >/dev/null; then
  echo "$compiler is missing (Debian package g++-mingw-w64-i686)" >&2
  exit 1
fi
status=0
count=0
while IFS= read -r source; do
  count=$((count + 1))
  "$compiler" -std=c++20 -Wall -Wextra -fsyntax-only -I"$root" "$source" || status=1
done < <(cd "$root" && find engine graphics sprites game -name '*.cpp' | sort | sed "s|^|$root/|")
[[ $status -eq 0 ]] && echo "Windows compile check: $count files compile against the Windows headers."
exit $status
