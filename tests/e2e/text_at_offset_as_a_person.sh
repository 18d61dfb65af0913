#!/usr/bin/env bash
# Starts the built program under Xvfb with openbox and the accessibility bus, and asks each
# of its text boxes with text_at_offset.py for the text at every offset and boundary, as a
# screen reader does.
#   text_at_offset_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/accessible_session.sh"

mkdir -p "$work/bin"
copy_program "$program" "$work/bin/norvale"
"$work/bin/norvale" &
pid=$!
main_window_up
/usr/bin/python3 "$here/tests/e2e/text_at_offset.py" || fail "a text box answers a screen reader wrong"
kill -0 "$pid" || fail "the program ended"
echo "e2e: every text box answers the text at every offset and boundary at once"
