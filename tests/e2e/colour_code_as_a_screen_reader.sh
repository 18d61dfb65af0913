#!/usr/bin/env bash
# Types markup into the background colour box and presses 変換を開始します as a screen
# reader's activate command does, the focus left in the box (so the box's own check on
# leaving never runs): the colour error prompt must come and no page be written.
#   colour_code_as_a_screen_reader.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/accessible_session.sh"
atspi() { /usr/bin/python3 "$here/tests/e2e/atspi.py" "$@"; }

mkdir -p "$work/bin" "$work/docs"
copy_program "$program" "$work/bin/norvale"
printf 'text\r\n' >"$work/docs/memo.txt"

"$work/bin/norvale" "$work/docs/memo.txt" &
pid=$!
main_window_up

# Into 背景色's box (txt_color(0)), replacing its code.
click_twips "$win" 2280 1335
xdotool key ctrl+a
xdotool type --delay 10 'FFFF" onload="alert(1)" x="FF'
[ "$(atspi text '背景色' 'FFFF" onload="alert(1)" x="FF')" = 'FFFF" onload="alert(1)" x="FF' ] ||
  fail "the colour box holds: $(atspi text '背景色')"
[ "$(atspi press '変換を開始します')" = pressed ] || fail "the press was refused"
wait_active 'norvale'
xdotool key Return
wait_active 'TEXT→HTMLの変換をしてみます'
[ ! -e "$work/docs/memo.htm" ] || fail "a page was written: $(head -c 400 "$work/docs/memo.htm")"
quit_with_yes xdotool key ctrl+q
echo "e2e: markup in a colour code, pressed by a screen reader, was refused and wrote nothing"
