#!/bin/sh
# Builds the Debian packages of a build tree (dosinstall and dosinstall-dev),
# checks them with lintian (no error), unpacks them into a temporary root,
# and builds and runs applications of its own against the library found
# there: winlib(3)'s example, and one with pkg-config and with the CMake
# package.
#   debian_package.sh BUILD_DIR CXX [EXTRA_FLAGS]
set -eu
build=$1
cxx=$2
extra=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/deb-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/dosinstall_*.deb) || fail "no dosinstall package"
dev=$(ls "$work"/out/dosinstall-dev_*.deb) || fail "no dosinstall-dev package"
echo "packages: $(basename "$deb") $(basename "$dev")"
dpkg-deb --info "$deb" | grep -q "Depends: .*libc6" || fail "no Depends field"
# The library's package depends on what its pkg-config file requires.
dpkg-deb --info "$dev" | grep -q "^ Depends: .*libncurses-dev" || fail "dosinstall-dev: no ncursesw"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh test)"
lintian --fail-on error --tag-display-limit 0 "$deb" "$dev" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian"; }
grep -v "running with root privileges" "$work/lintian.log" || true
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$dev" "$work/root"
root=$work/root

# The disk programs are payload; only the author tools are on the PATH.
for f in usr/lib/dosinstall/disk/install usr/lib/dosinstall/disk/docmenu \
         usr/lib/dosinstall/disk/tindera.exe \
         usr/bin/check-install-sys usr/bin/mkscreen usr/share/man/man5/install.sys.5.gz \
         usr/share/man/man7/dosinstall.7.gz usr/share/man/man1/check-install-sys.1.gz \
         usr/bin/make-disk usr/share/man/man1/make-disk.1.gz usr/share/man/man3/winlib.3.gz \
         usr/share/doc/dosinstall/copyright usr/share/doc/dosinstall/changelog.gz; do
  [ -e "$root/$f" ] || fail "missing $f"
done
# Of the platform the faces of its floors are shipped (and what they
# include), never a floor's internal headers.
inc=$root/usr/include/dosinstall/platform
for f in base/base.h console/console.h terminal/terminal_backend.h dos/dos_files.h \
         shell/command_interpreter.h devices/devices.h machine/machine.h; do
  [ -e "$inc/$f" ] || fail "face platform/$f not installed"
done
for f in dos/dos_inside.h dos/dos_beneath.h shell/internal_commands.h terminal/key_decoder.h \
         terminal/terminal_frame.h machine/device_links.h; do
  [ ! -e "$inc/$f" ] || fail "internal header platform/$f installed"
done
[ ! -e "$root/usr/bin/install" ] || fail "install is on the PATH"
[ ! -e "$root/usr/bin/docmenu" ] || fail "docmenu is on the PATH"
"$root/usr/bin/check-install-sys" --version | grep -q "check-install-sys (dosinstall)" ||
  fail "check-install-sys --version"

# The packaged make-disk finds the packaged programs by itself, and the
# installer it puts on the disk installs the sample package from a copy.
"$root/usr/bin/make-disk" "$here/../../examples/disk" "$work/made" >"$work/make-disk.log" 2>&1 ||
  { cat "$work/make-disk.log" >&2; fail "make-disk of the package"; }
cp -R "$work/made/disk" "$work/A"
mkdir "$work/C"
printf 'C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space\n' >"$work/install-keys"
(cd "$work/A" && WINLIB_SCREEN=headless WINLIB_KEYS="$work/install-keys" \
  WINLIB_SCREEN_DUMP="$work/install-screen.txt" WINLIB_DRIVES="A=$work/A,C=$work/C" ./install) ||
  { status=$?; cat "$work/install-screen.txt" >&2; fail "install from the packaged disk ended with $status"; }
[ -f "$work/C/DEMO/DEMO.EXE" ] || fail "install from the packaged disk installed nothing"

run_headless() {
  printf 'Space\n' >"$work/keys"
  rm -f "$work/screen.txt"
  (cd "$work" && WINLIB_SCREEN=headless WINLIB_KEYS="$work/keys" \
    WINLIB_SCREEN_DUMP="$work/screen.txt" WINLIB_DRIVES="A=$work" "$1") ||
    fail "$1 ended with $?"
  grep -q "Hello from an application" "$work/screen.txt" || fail "$1: no text on the screen"
  grep -q "╔" "$work/screen.txt" || fail "$1: no double frame"
  [ ! -e "$work/win.dat" ] || fail "$1 left its swap file"
}

# pkg-config, with the unpacked root in front of the system's own files.
export PKG_CONFIG_PATH="$root/usr/lib/pkgconfig"
flags=$(pkg-config --cflags --libs winlib) || fail "pkg-config winlib"
case "$flags" in *"$root"*) ;; *) fail "pkg-config points outside the root: $flags" ;; esac
# shellcheck disable=SC2086
"$cxx" -Wall -Wextra -Werror $extra "$here/hello_window.cpp" $flags -o "$work/hello_pc" || fail "build with pkg-config"
run_headless "$work/hello_pc"

# The first program of winlib(3), as its EXAMPLE section builds it, from
# the copy the package installs: no start of its own before init_window.
example=$root/usr/share/doc/dosinstall-dev/examples/first_window.cpp
[ -f "$example" ] || fail "no installed example"
cp "$example" "$work/first_window.cpp"
# shellcheck disable=SC2086
(cd "$work" && "$cxx" $extra first_window.cpp $flags -o first_window) || fail "build of the example"
printf 'N Enter Y Enter\n' >"$work/first-keys"
(cd "$work" && WINLIB_SCREEN=headless WINLIB_KEYS="$work/first-keys" \
  WINLIB_SCREEN_DUMP="$work/first-screen.txt" ./first_window) || fail "the example ended with $?"
grep -q "Hello from a first window" "$work/first-screen.txt" || fail "the example showed no window"
grep -q "Then once more." "$work/first-screen.txt" || fail "the example's question was not asked"
[ ! -e "$work/win.dat" ] || fail "the example left its swap file"

cmake -S "$here/cmake_app" -B "$work/cmake_build" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; fail "configure with the CMake package"; }
cmake --build "$work/cmake_build" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "build with the CMake package"; }
run_headless "$work/cmake_build/hello_window"
echo "ok"
