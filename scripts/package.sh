#!/usr/bin/env bash
# Builds the Debian package: a release build in build/package-build with the
# prefix /usr and the program folder /usr/lib/tovra, then cpack, which writes
# build/package/tovra_<version>_<arch>.deb. Prints the package's name.
#   scripts/package.sh   (TOVRA_JOBS: build jobs, default: the processors)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/package-build
mkdir -p build
# Debian's hardening flags (fortified functions, stack protector, a
# read-only GOT), as a Debian build gives them.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
    -DTOVRA_TESTS=OFF -DTOVRA_BENCH=OFF -DTOVRA_FUZZ=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DTOVRA_PROGRAM_DIR=lib/tovra >"$build.log" 2>&1 \
    || { cat "$build.log"; exit 1; }
cmake --build "$build" -j "${TOVRA_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB -B "$PWD/../package") >"$build.log" 2>&1 || { cat "$build.log"; exit 1; }
rm -f "$build.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="build/package/tovra_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "cpack wrote no $deb" >&2; exit 1; }
echo "$deb"
