#!/usr/bin/env bash
# Builds the example plug-in as its author would: the SDK installed from a build to a prefix of
# its own, the example configured out of tree against it, built and tested there. Then packs
# the SDK as a .deb and checks that the package holds what the prefix did.
# Usage: sdk-check.sh [BUILD_DIR]   (default build/default, already built)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/default}

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-sdk.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S examples/plugins/greeter -B "$work/greeter" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
cmake --build "$work/greeter"
ctest --test-dir "$work/greeter" --output-on-failure --no-tests=error

(cd "$build" && cpack -G DEB -B "$work/packages" >/dev/null)
deb=$(ls "$work"/packages/*.deb)
contents=$(dpkg-deb -c "$deb")
# The host library by the name the programs load (its major version) and by the name a plug-in
# links; symbolic links are listed with their targets.
major=$(dpkg-deb -f "$deb" Version | cut -d. -f1)
for file in bin/kestrum "lib/libkestrum-host.so.$major" lib/libkestrum-host.so \
            include/kestrum/PlugIn.h \
            lib/cmake/KestrumSDK/KestrumSDKConfig.cmake lib/cmake/KestrumSDK/KestrumPlugin.cmake; do
  grep -Eq "\./usr/${file//./\\.}( -> .*)?\$" <<<"$contents" ||
    { echo "$deb lacks /usr/$file" >&2; exit 1; }
done
echo "SDK check: the example built and passed against the installed SDK; $(basename "$deb") packed"
