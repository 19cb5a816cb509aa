#!/usr/bin/env bash
# Builds the genuine 32-bit Windows program, build-windows/Vantorel.exe, with
# Debian's MinGW-w64 through CMake.
#
#   tools/build-windows.sh          the program (and the scene program)
#   tools/build-windows.sh --zip    also build-windows/Vantorel-<version>-win32.zip for players
#   tools/build-windows.sh --win64  a 64-bit build of the same sources in build-windows64,
#                                   for machines whose Wine can run only 64-bit programs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zip=0
prefix=i686-w64-mingw32
build="$root/build-windows"
for argument in "$@"; do
  case "$argument" in
    --zip) zip=1 ;;
    --win64) prefix=x86_64-w64-mingw32 build="$root/build-windows64" ;;
    *) echo "usage: $0 [--zip] [--win64]" >&2; exit 2 ;;
  esac
done

for tool in "$prefix-g++" "$prefix-windres"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian packages g++-mingw-w64-${prefix%%-*} and binutils-mingw-w64-${prefix%%-*})" >&2
    exit 1
  fi
done
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi

# The scene comparison runs the same scenes through our layer; tell the tests
# where the Linux build keeps that program.
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DVANTOREL_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DVANTOREL_HOST_BUILD="$root/build" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "Built $build/Vantorel.exe"

if [[ $zip -eq 1 ]]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  name="Vantorel-$version-win32"
  [[ $prefix == x86_64-* ]] && name="Vantorel-$version-win64"
  "$root/packaging/windows/make-zip.sh" "$build/Vantorel.exe" "$version" "$build/$name.zip"
  echo "Built $build/$name.zip"
fi
