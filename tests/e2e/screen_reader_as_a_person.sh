#!/usr/bin/env bash
# Starts the built program under Xvfb with openbox and the accessibility bus, and checks
# with screen_reader.py what a screen reader is told as a person uses it by keyboard.
#   screen_reader_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/accessible_session.sh"

mkdir -p "$work/bin"
copy_program "$program" "$work/bin/norvale"
"$work/bin/norvale" &
pid=$!
main_window_up
/usr/bin/python3 "$here/tests/e2e/screen_reader.py" || fail "a screen reader is not told what it should be"
echo "e2e: a screen reader hears the roles, every Tab stop, the palette's marker and the leave prompt right"
