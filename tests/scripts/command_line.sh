#!/usr/bin/env bash
# The program's command line without any display: help and version print and exit 0, a
# wrong option prints the usage to standard error and exits 2, and a start without a
# display says so in one line and exits 1 (no abort of Qt's); no library is taken from
# the current folder.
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
# Qt comes from the system, never from the folder the program is started in.
planted=$(mktemp -d)
: >"$planted/libQt6Core.so.6"
(cd "$planted" && bare "$program" --version >/dev/null 2>&1) ||
  fail "started in a folder with a libQt6Core.so.6, it loaded that one"
rm -rf "$planted"
echo "command_line: help, version, a wrong option and no display behave without a display; no library comes from the current folder"
