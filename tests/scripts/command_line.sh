#!/usr/bin/env bash
# The program's command line without any display: help and version print and exit 0, a
# wrong option prints the usage to standard error and exits 2, and a start without a
# display, or with one that cannot be used (no server, no compositor, no plugin for it),
# says so in one line and exits 1 (no abort of Qt's); under a headless Wayland compositor
# the window comes up; no library is taken from the current folder; a conversion loads
# nothing of Qt's GUI, and the window's library is taken from its place next to the
# executable only.
#   command_line.sh PATH_TO_NORVALE
set -euo pipefail
program=$1
fail() { echo "command_line: $*" >&2; exit 1; }
bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 LC_ALL= "$@"; }

out=$(bare "$program" --help) || fail "--help failed"
[[ $out == "Usage: norvale [FILE]"* ]] || fail "--help printed: $out"
out=$(LANG=ja_JP.UTF-8 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL= "$program" --help) ||
  fail "--help in Japanese failed"
[[ $out == "使い方: norvale [ファイル]"* ]] || fail "--help in Japanese printed: $out"
[ "$(bare "$program" --version)" = "norvale 1.1" ] || fail "--version"
set +e
err=$(bare "$program" --frobnicate 2>&1 >/dev/null); code=$?
set -e
[ "$code" -eq 2 ] || fail "an unknown option exits $code"
[[ $err == *"Usage: norvale"* ]] || fail "an unknown option printed: $err"
set +e
err=$(bare "$program" 2>&1); code=$?
set -e
[ "$code" -eq 1 ] || fail "a start without a display exits $code"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "a start without a display printed: $err"
[[ $err == *"display"* ]] || fail "a start without a display printed: $err"
[[ $(LANG=ja_JP.UTF-8 env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL= "$program" --frobnicate 2>&1) == \
  "norvale: 「frobnicate」というオプションはありません。"$'\n'"使い方: norvale [ファイル]"* ]] ||
  fail "an unknown option under a Japanese locale is not told in Japanese"

# A display that is named but cannot be used: the line names it.
runtime=$(mktemp -d)
unusable() {  # expected line, then environment assignments
  local expected=$1 err code
  shift
  set +e
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 LC_ALL= \
    XDG_RUNTIME_DIR="$runtime" "$@" "$program" 2>&1)
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "with $* it exits $code: $err"
  [ "$err" = "$expected" ] || fail "with $* it printed: $err"
}
unusable "norvale: the X11 display :99 (DISPLAY) cannot be reached." DISPLAY=:99
unusable "norvale: the Wayland display wayland-9 (WAYLAND_DISPLAY) cannot be reached." \
  WAYLAND_DISPLAY=wayland-9
# Without Qt's Wayland plugin: a private mount hides it from this one start.
platforms=$(dirname "$(find /usr/lib/*/qt6/plugins/platforms -name libqxcb.so | head -n 1)")
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  no_wayland=$(mktemp -d)
  cp "$platforms/libqxcb.so" "$no_wayland/"
  set +e
  err=$(unshare -m sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$no_wayland" \
    "$platforms" env -u DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 LC_ALL= WAYLAND_DISPLAY=wayland-9 \
    XDG_RUNTIME_DIR="$runtime" "$program" 2>&1)
  code=$?
  set -e
  rm -rf "$no_wayland"
  [ "$code" -eq 1 ] || fail "without the Wayland plugin it exits $code: $err"
  [ "$err" = "norvale: the Wayland display wayland-9 (WAYLAND_DISPLAY) cannot be used: Qt's Wayland plugin (package qt6-wayland) is not installed." ] ||
    fail "without the Wayland plugin it printed: $err"
else
  echo "command_line: the start without the Wayland plugin needs root and a mount namespace; not tried"
fi

# A Wayland start, under a compositor without any screen: the window asks for its title.
chmod 0700 "$runtime"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=norvale-test --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
weston_pid=$!
cleanup() { kill "$weston_pid" "${norvale_pid:-}" 2>/dev/null || true; wait 2>/dev/null; rm -rf "$runtime"; }
trap cleanup EXIT
for _ in $(seq 200); do [ -S "$runtime/norvale-test" ] && break; sleep 0.05; done
[ -S "$runtime/norvale-test" ] || fail "weston did not start: $(cat "$runtime/weston.log")"
mkfifo "$runtime/said"
env -u DISPLAY -u QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME= LANG=C.UTF-8 LC_ALL= HOME="$runtime" \
  XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=norvale-test WAYLAND_DEBUG=1 "$program" \
  2>"$runtime/said" &
norvale_pid=$!
timeout 20 grep -q -m 1 'xdg_toplevel@[0-9]*\.set_title("TEXT→HTMLの変換をしてみます")' \
  <"$runtime/said" || fail "no window under Wayland"
kill "$norvale_pid" 2>/dev/null || true

# Qt comes from the system, never from the folder the program is started in.
planted=$(mktemp -d)
: >"$planted/libQt6Core.so.6"
(cd "$planted" && bare "$program" --version >/dev/null 2>&1) ||
  fail "started in a folder with a libQt6Core.so.6, it loaded that one"
rm -rf "$planted"

# A conversion, help and the version load QtCore alone: no library of Qt's GUI, no window.
gui_loaded() {  # what of the GUI the given start loaded
  LD_DEBUG=files LD_DEBUG_OUTPUT="$runtime/loaded" bare "$@" >/dev/null 2>&1 || true
  grep -ho 'file=[^ ]*\(Qt6Gui\|Qt6Widgets\|Qt6XcbQpa\|norvale-window\)[^ ]*' "$runtime"/loaded.* | sort -u
  rm -f "$runtime"/loaded.*
}
printf 'tiny\n' >"$runtime/tiny.txt"
for start in "--convert -q $runtime/tiny.txt" --help --version; do
  # shellcheck disable=SC2086  # the start's words
  loaded=$(gui_loaded "$program" $start)
  [ -z "$loaded" ] || fail "norvale $start loaded: $loaded"
done
[ -s "$runtime/tiny.htm" ] || fail "the tiny text has no page"

# A copy of the executable without the window's library says so in one line, and takes no
# library of that name from the library path or the current folder; a broken one is told.
alone=$(mktemp -d)
mkdir -p "$alone/bin" "$alone/path"
cp "$program" "$alone/bin/norvale"
source "$(dirname "$0")/../../tools/xsession"
window_at=$(realpath -m "$alone/bin/$(realpath --relative-to="$(dirname "$program")" \
  "$(window_library "$program")")")
: >"$alone/path/norvale-window.so"
without_window() {  # the line expected
  local err code
  set +e
  err=$(cd "$alone/path" && env -u WAYLAND_DISPLAY LANG=C.UTF-8 LC_ALL= DISPLAY=:99 \
    LD_LIBRARY_PATH="$alone/path" "$alone/bin/norvale" 2>&1)
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "without the window's library it exits $code: $err"
  [ "$(wc -l <<<"$err")" -eq 1 ] || fail "without the window's library it printed: $err"
  [[ $err == $1 ]] || fail "without the window's library it printed: $err"
}
without_window "norvale: the window's library cannot be loaded ($window_at: no such file)"
mkdir -p "$(dirname "$window_at")"
printf 'not a library' >"$window_at"
without_window "norvale: the window's library cannot be loaded (Cannot load library $window_at: "*
rm -rf "$alone"
echo "command_line: help, version, a wrong option, no display and displays that cannot be used behave; a Wayland start opens the window; no library comes from the current folder; a conversion loads nothing of the GUI; the window library comes from its own place"
