#!/usr/bin/env bash
# Checks the programs as users get them. Packs the two .debs of a build and checks them
# (contents, lintian, the desktop entry, the AppStream metadata, the document type); then, from
# the packages unpacked into a root of their own and from `cmake --install` into a prefix,
# with no options and nothing of the build tree: the shell runs the tour on the installed
# sample with both plug-ins from the plug-in folder, the window opens the sample on a virtual
# display and quits, --help needs no display, the Greeter example, built out of tree against the
# installed SDK, loads by name through KESTRUM_PLUGIN_PATH, and a plug-in made by
# kestrum-new-plugin builds out of tree with warnings as errors and passes its own test.
# As root with CI=true (or --system), the packages are also installed for real, checked from
# the system's folders and removed again.
# Usage: install-check.sh [--system] [BUILD_DIR]   (default build/default, already built)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source=$PWD

system=0
[ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && system=1
build=build/default
for arg in "$@"; do
  case "$arg" in
    --system) system=1 ;;
    -*) echo "usage: $0 [--system] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
build=$(cd "$build" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-install.XXXXXX")
installed_for_real=0
cleanup() {
  if [ "$installed_for_real" -eq 1 ]; then
    echo "install-check: removing the packages again"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y kestrum kestrum-sdk >"$work/remove.log" 2>&1 ||
      { cat "$work/remove.log" >&2; echo "install-check: could not remove the packages" >&2; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step() { echo "install-check: $*"; }
fail() {
  echo "install-check: FAILED: $*" >&2
  exit 1
}
# Runs a command with its output in a log, shown only when it fails.
quietly() {
  local log=$work/last.log
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$*"; }
}

# What a user's session has: their own home, no plug-in path, no library path, no Qt platform.
clean_env=(env -u KESTRUM_PLUGIN_PATH -u LD_LIBRARY_PATH -u QT_QPA_PLATFORM
           HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime")
mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"

# Runs a program from an empty folder, expecting exit status 0 and a balanced ledger.
# run_balanced WHAT COMMAND...
run_balanced() {
  local what=$1
  shift
  local run=$work/run
  rm -rf "$run" && mkdir -p "$run"
  local status=0
  (cd "$run" && "${clean_env[@]}" "$@") >"$work/out.log" 2>"$work/err.log" </dev/null || status=$?
  if [ "$status" -ne 0 ] || ! grep -qx 'ledger: 0 outstanding' "$work/err.log"; then
    cat "$work/out.log" "$work/err.log" >&2
    fail "$what: exit status $status, or no 'ledger: 0 outstanding' on standard error"
  fi
}

# The real paths of the modules a run opened with dlopen, from the loader's own log.
# dlopened LOG_PREFIX
dlopened() {
  sed -n 's/^ *[0-9]*:[[:space:]]*file=\(.*\) \[0\];  dynamically loaded by .*/\1/p' "$1".* |
    xargs -r -n1 realpath
}

# check_tree LABEL PREFIX
check_tree() {
  local label=$1 prefix=$2
  local bin=$prefix/bin plugins=$prefix/lib/kestrum/plugins examples=$prefix/share/kestrum/examples
  local lib host_so=libkestrum-host.so.$major
  lib=$(dirname "$(find "$prefix"/lib* -maxdepth 2 -name "$host_so" | head -n1)")
  [ -n "$lib" ] && [ "$lib" != . ] || fail "$label: no $host_so under $prefix"

  step "$label: files in place under $prefix"
  for file in "$bin/kestrum" "$bin/kestrum-desktop" "$bin/kestrum-resource-merge" \
              "$plugins/corvane.so" "$plugins/greeter.so" "$lib/libkestrum-host.so" \
              "$examples/sample.kdoc" "$examples/tour.ks" \
              "$prefix/share/man/man1/kestrum.1.gz" "$prefix/share/man/man1/kestrum-desktop.1.gz" \
              "$prefix/share/applications/org.kestrum.Kestrum.desktop" \
              "$prefix/share/metainfo/org.kestrum.Kestrum.metainfo.xml" \
              "$prefix/share/icons/hicolor/scalable/apps/kestrum.svg" \
              "$prefix/share/mime/packages/kestrum.xml" "$prefix/include/kestrum/PlugIn.h" \
              "$lib/cmake/KestrumSDK/KestrumSDKConfig.cmake" \
              "$lib/cmake/KestrumSDK/KestrumPlugin.cmake" \
              "$lib/cmake/KestrumSDK/KestrumRunScenario.cmake" "$bin/kestrum-new-plugin" \
              "$prefix/share/doc/kestrum-sdk/writing-plugins.md" \
              "$prefix/share/doc/kestrum-sdk/api/index.html"; do
    [ -e "$file" ] || fail "$label: $file is missing"
  done

  step "$label: run paths are relative, and find the libraries under $prefix"
  local elf
  for elf in "$bin"/kestrum "$bin"/kestrum-desktop "$bin"/kestrum-resource-merge "$plugins"/*.so \
             "$lib"/libkestrum-*.so."$major"; do
    local paths
    paths=$(readelf -d "$elf" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
    case "$paths" in
      *"$build"* | *"$source"*) fail "$label: $elf still searches the build: $paths" ;;
    esac
    local path
    for path in ${paths//:/ }; do
      case "$path" in '$ORIGIN'*) ;; *) fail "$label: $elf searches $path" ;; esac
    done
    local resolved
    resolved=$(ldd "$elf")
    if grep -q 'not found' <<<"$resolved"; then
      fail "$label: $elf: $(grep 'not found' <<<"$resolved")"
    fi
    local host
    host=$(sed -n "s/.*${host_so//./\\.} => \\(.*\\) (0x.*/\\1/p" <<<"$resolved")
    if [ -n "$host" ] && [ "$(realpath "$host")" != "$(realpath "$lib/$host_so")" ]; then
      fail "$label: $elf finds $host_so at '$host', not in $lib"
    fi
  done

  step "$label: kestrum runs the tour on the installed sample, both plug-ins from $plugins"
  run_balanced "the tour" "$bin/kestrum" --script "$examples/tour.ks" "$examples/sample.kdoc"
  printf '%s\n' 'expect-count /panels 2' 'panel Greeter' 'panel "Trap Styles"' \
    'expect /styles/items/2/name "Heavy"' >"$work/panels.ks"
  rm -f "$work"/ld-default.*
  run_balanced "both panels" env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld-default" \
    "$bin/kestrum" --script "$work/panels.ks" "$examples/sample.kdoc"
  local opened
  opened=$(dlopened "$work/ld-default")
  for module in corvane greeter; do
    grep -qx "$(realpath "$plugins/$module.so")" <<<"$opened" ||
      fail "$label: kestrum did not load $plugins/$module.so; it opened: $opened"
  done

  step "$label: --help works without a display"
  for program in kestrum kestrum-desktop; do
    (cd "$work/home" && env -u DISPLAY -u WAYLAND_DISPLAY "${clean_env[@]}" "$bin/$program" --help) \
      >"$work/help.txt" 2>&1 || { cat "$work/help.txt" >&2; fail "$label: $program --help"; }
    grep -q "^usage: $program " "$work/help.txt" || fail "$label: $program --help: no usage"
  done

  step "$label: kestrum-desktop opens the sample on a virtual display and quits"
  run_balanced "the window" xvfb-run -a "$bin/kestrum-desktop" --quit-after-start \
    "$examples/sample.kdoc"

  step "$label: the Greeter example builds out of tree against the installed SDK"
  local example=$prefix/share/doc/kestrum-sdk/examples/greeter greeter=$work/greeter-$label
  local found=()
  # Installed for real, find_package needs no hint.
  [ "$prefix" = /usr ] || found=(-DCMAKE_PREFIX_PATH="$prefix")
  quietly "${clean_env[@]}" cmake -S "$example" -B "$greeter" -G Ninja "${found[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
  if grep -q -e "$build" -e "$source/" "$greeter/CMakeCache.txt"; then
    fail "$label: the example's build refers to the build tree: $(grep -e "$build" -e "$source/" "$greeter/CMakeCache.txt" | head -n3)"
  fi
  quietly cmake --build "$greeter"
  quietly "${clean_env[@]}" ctest --test-dir "$greeter" --output-on-failure --no-tests=error

  step "$label: kestrum-new-plugin makes a plug-in that builds out of tree (-Werror) and passes its test"
  local made=$work/made-$label
  quietly "${clean_env[@]}" "$bin/kestrum-new-plugin" Stamps --prefix 0x20C00 "$made"
  quietly "${clean_env[@]}" cmake -S "$made" -B "$made/build" -G Ninja "${found[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
  quietly cmake --build "$made/build"
  quietly "${clean_env[@]}" ctest --test-dir "$made/build" --output-on-failure --no-tests=error
  grep -q '^stamps-add-rows$' <(cd "$made/build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p') ||
    fail "$label: the made plug-in has no test stamps-add-rows"

  step "$label: kestrum loads it by name through KESTRUM_PLUGIN_PATH"
  rm -f "$work"/ld-named.*
  run_balanced "greeter by name" env KESTRUM_PLUGIN_PATH="$greeter" LD_DEBUG=files \
    LD_DEBUG_OUTPUT="$work/ld-named" "$bin/kestrum" --no-default-plugins --plugin greeter \
    --script "$example/tests/greet-en_US.ks"
  opened=$(dlopened "$work/ld-named")
  [ "$opened" = "$(realpath "$greeter/greeter.so")" ] ||
    fail "$label: --plugin greeter should open only $greeter/greeter.so; it opened: $opened"
}

step "packing the .debs of $build"
quietly bash -c "cd '$build' && cpack -G DEB -B '$work/packages'"
app=$(echo "$work"/packages/kestrum_*.deb)
sdk=$(echo "$work"/packages/kestrum-sdk_*.deb)
[ -f "$app" ] && [ -f "$sdk" ] || fail "cpack made $(ls "$work/packages")"
# The host library goes by its major version, which the package's version starts with.
major=$(dpkg-deb -f "$app" Version | cut -d. -f1)
ls "$work"/packages/*-dbgsym_*.ddeb >/dev/null 2>&1 || fail "no debug symbol packages"

step "what each package holds"
for package in "$app" "$sdk" "$work"/packages/*.ddeb; do
  echo "  $(basename "$package"): $(stat -c %s "$package") bytes packed, $(dpkg-deb -f "$package" Installed-Size) KiB installed, $(dpkg-deb -c "$package" | grep -vc '^d') files"
done
contents_app=$(dpkg-deb -c "$app")
contents_sdk=$(dpkg-deb -c "$sdk")
for file in bin/kestrum bin/kestrum-desktop "lib/libkestrum-host.so.$major" \
            lib/kestrum/plugins/corvane.so lib/kestrum/plugins/greeter.so \
            share/kestrum/examples/sample.kdoc share/kestrum/examples/tour.ks \
            share/doc/kestrum/copyright share/doc/kestrum/changelog.gz; do
  grep -q "\./usr/$file\( ->.*\)\?\$" <<<"$contents_app" || fail "$(basename "$app") lacks /usr/$file"
done
for file in lib/libkestrum-host.so include/kestrum/PlugIn.h bin/kestrum-resource-merge \
            lib/cmake/KestrumSDK/KestrumSDKConfig.cmake lib/cmake/KestrumSDK/KestrumPlugin.cmake \
            share/doc/kestrum-sdk/copyright share/doc/kestrum-sdk/writing-plugins.md \
            share/doc/kestrum-sdk/api/index.html bin/kestrum-new-plugin \
            lib/cmake/KestrumSDK/KestrumRunScenario.cmake; do
  grep -q "\./usr/$file\( ->.*\)\?\$" <<<"$contents_sdk" || fail "$(basename "$sdk") lacks /usr/$file"
done
grep -q 'kestrum (= ' <<<"$(dpkg-deb -f "$sdk" Depends)" ||
  fail "kestrum-sdk does not depend on kestrum of its version"
grep -q 'libc6 (>= ' <<<"$(dpkg-deb -f "$app" Depends)" || fail "kestrum has no versioned Depends"

step "lintian (errors fail, warnings are shown)"
lintian_status=0
lintian --fail-on error "$app" "$sdk" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/  /' || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors (status $lintian_status)"

step "unpacking both packages into a root of their own"
root=$work/root
dpkg-deb -x "$app" "$root"
dpkg-deb -x "$sdk" "$root"
# A root of its own has a plug-in folder whose modules are only ever found by dlopen paths.

step "the desktop entry, the AppStream metadata and the document type"
quietly desktop-file-validate "$root/usr/share/applications/org.kestrum.Kestrum.desktop"
quietly appstreamcli validate --no-net "$root/usr/share/metainfo/org.kestrum.Kestrum.metainfo.xml"
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/kestrum.xml" "$work/mime/packages/"
quietly update-mime-database "$work/mime"
grep -q '^[0-9]*:application/x-kestrum-document:\*\.kdoc$' "$work/mime/globs2" ||
  fail "the document type does not claim *.kdoc"
grep -q '^MimeType=.*application/x-kestrum-document;' \
  "$root/usr/share/applications/org.kestrum.Kestrum.desktop" ||
  fail "the desktop entry does not open documents"

check_tree packages "$root/usr"

step "cmake --install into a prefix of its own"
quietly cmake --install "$build" --prefix "$work/prefix"
check_tree install "$work/prefix"

if [ "$system" -eq 1 ]; then
  if dpkg-query -W -f='${Status}' kestrum kestrum-sdk 2>/dev/null | grep -q 'ok installed'; then
    fail "kestrum or kestrum-sdk is installed already; this check would not leave it as it was"
  fi
  step "installing the packages for real"
  installed_for_real=1
  quietly env DEBIAN_FRONTEND=noninteractive apt-get install -y "$app" "$sdk"
  check_tree system /usr
  step "removing the packages again"
  installed_for_real=0
  quietly env DEBIAN_FRONTEND=noninteractive apt-get purge -y kestrum kestrum-sdk
  [ ! -e /usr/bin/kestrum ] && [ ! -e /usr/lib/kestrum ] || fail "the packages left files behind"
fi

step "passed"
