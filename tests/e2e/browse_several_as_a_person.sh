#!/usr/bin/env bash
# Chooses two texts at once in the real file dialog of 参照... under Xvfb with openbox (both
# names typed quoted into its file name box), answers はい to the one question with the
# keyboard, closes the final prompt, and checks that each text has its page beside it.
#   browse_several_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/session.sh"

mkdir -p "$work/bin" "$work/docs"
copy_program "$program" "$work/bin/norvale"
printf 'one\r\n' >"$work/docs/ch1.txt"
printf 'two\r\n' >"$work/docs/ch2.txt"
"$work/bin/norvale" &
pid=$!
main_window_up

click_twips "$win" 4260 4680   # 参照...
wait_active 'HTMLにしたいテキストファイルを選んでね'
xdotool type --delay 15 "\"$work/docs/ch1.txt\" \"$work/docs/ch2.txt\""
xdotool key Return
wait_active 'どうする？'
xdotool key y
wait_active 'norvale'   # the prompt at the end
xdotool key Return
wait_active 'TEXT→HTMLの変換をしてみます'
for n in 1 2; do
  grep -q '<html' "$work/docs/ch$n.htm" || fail "ch$n.txt has no page: $(ls "$work/docs")"
done
quit_with_yes xdotool key ctrl+q
echo "e2e: two texts chosen at once through 参照... became the two pages beside them"
