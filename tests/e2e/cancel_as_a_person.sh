#!/usr/bin/env bash
# Starts the built program under Xvfb, converts a text large enough for the progress
# dialog to show, cancels it from the keyboard as a person would, and checks that the old
# page is untouched and the window still works.
#   cancel_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/session.sh"

mkdir -p "$work/bin" "$work/docs"
copy_program "$program" "$work/bin/norvale"
# Long enough to convert that the progress dialog comes up.
long_text "$work/docs/big.txt" 1G
printf 'old page\r\n' >"$work/docs/page.htm"

"$work/bin/norvale" &
pid=$!
main_window_up
click_twips "$win" 1000 4680
xdotool type --delay 10 "$work/docs/big.txt"
click_twips "$win" 1000 5280
xdotool type --delay 10 "$work/docs/page.htm"

convert_over_the_old_page "$win"
xdotool key Escape
wait_active 'norvale' "$progress"   # the prompt that says the conversion was stopped
xdotool key Return
wait_active 'TEXT→HTMLの変換をしてみます'
[ "$(cat "$work/docs/page.htm")" = $'old page\r' ] || fail "the old page was changed"
[ "$(ls -A "$work/docs")" = $'big.txt\npage.htm' ] || fail "files were left: $(ls -A "$work/docs")"

quit_with_yes click_twips "$win" 3200 5880
echo "e2e: cancelled, the old page is as it was"
