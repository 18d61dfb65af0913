#!/usr/bin/env bash
# Starts the built program under Xvfb and uses it as a person would: types the input
# and output paths, picks a background colour from the palette, converts, answers the
# prompts from the keyboard and quits with Yes. Then checks the page's bytes and the
# settings file left beside the program.
#   convert_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/session.sh"

mkdir -p "$work/bin" "$work/docs"
copy_program "$program" "$work/bin/norvale"
printf 'First line\r\n\r\nA & B <i>x</i>\r\n' >"$work/docs/memo.txt"

"$work/bin/norvale" &
pid=$!
main_window_up

# The input path, then the output path, typed into their boxes.
click_twips "$win" 1000 4680
xdotool type --delay 15 "$work/docs/memo.txt"
click_twips "$win" 1000 5280
xdotool type --delay 15 "$work/docs/page.htm"

# The background preview opens the palette; white is the last swatch, bottom right.
click_twips "$win" 3600 1320
wait_active '色選択しましょう'
dialog=$(xdotool getactivewindow)
click_twips "$dialog" 4800 3120
click_twips "$dialog" 1500 3720
wait_active 'TEXT→HTMLの変換をしてみます'

# A bad text colour: leaving the box for the Convert button asks first, and that
# click goes to the prompt, not to the button. Yes brings the old code back.
click_twips "$win" 2200 1680
xdotool key ctrl+a
xdotool type --delay 15 "12345"
click_twips "$win" 1300 5880
wait_active '色ダメ'
xdotool key y
wait_active 'TEXT→HTMLの変換をしてみます'
[ -e "$work/docs/page.htm" ] && fail "the click that left the bad box converted as well"

click_twips "$win" 1300 5880
wait_active 'norvale'
xdotool key Return
wait_active 'TEXT→HTMLの変換をしてみます'

quit_with_yes click_twips "$win" 3200 5880

printf '%s\r\n' \
  '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">' \
  '<html lang="ja">' \
  '<head><meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">' \
  '<title></title>' \
  '<meta name="GENERATOR" content="velmarch">' \
  '</head>' \
  '<body bgcolor="#FFFFFF" text="#330033" link="#003333" vlink="#336666" alink="#99FFFF">' \
  'First line<br>' '<br>' 'A & B <i>x</i><br>' \
  '</body>' '</html>' >"$work/expected.htm"
cmp "$work/docs/page.htm" "$work/expected.htm" || fail "the page differs from the expected bytes"

[ -f "$work/bin/norvale.ini" ] || fail "no settings file beside the program"
grep -q "$(printf '%s' "$work/docs/")" "$work/bin/norvale.ini" || fail "the settings file lacks the folder"
echo "e2e: page and settings as expected"
