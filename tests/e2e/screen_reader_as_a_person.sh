#!/usr/bin/env bash
# Starts the built program under Xvfb with openbox and the accessibility bus, and checks
# with screen_reader.py what a screen reader is told as a person uses it by keyboard.
#   screen_reader_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# The accessibility bus lives on a session bus of its own.
if [ -z "${NORVALE_IN_SESSION:-}" ]; then
  exec env NORVALE_IN_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
program=$1
source "$here/tools/xsession"
xsession_start
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!

work=$(mktemp -d /tmp/norvale-e2e-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$bus" 2>/dev/null || true
  rm -rf "$work"
  xsession_stop
}
trap cleanup EXIT
source "$here/tests/e2e/person.sh"

mkdir -p "$work/bin"
cp "$program" "$work/bin/norvale"
"$work/bin/norvale" &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --name 'TEXT→HTML' >/dev/null ||
  fail "the main window did not appear"
wait_active 'TEXT→HTMLの変換をしてみます'
/usr/bin/python3 "$here/tests/e2e/screen_reader.py" || fail "a screen reader is not told what it should be"
echo "e2e: a screen reader hears the roles, every Tab stop, the palette's marker and the leave prompt right"
