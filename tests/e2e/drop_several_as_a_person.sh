#!/usr/bin/env bash
# Drags three texts at once from a stand-in file manager onto the program's window under
# Xvfb with openbox (a real XDND drop), answers はい to the one question with the keyboard,
# closes the final prompt, and checks that each text has its page beside it.
#   drop_several_as_a_person.sh PATH_TO_NORVALE PATH_TO_DRAG_SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
drag_source=$2
source "$here/tests/e2e/session.sh"

mkdir -p "$work/bin" "$work/docs"
copy_program "$program" "$work/bin/norvale"
printf 'one\r\n' >"$work/docs/ch1.txt"
printf 'two\r\n' >"$work/docs/ch2.txt"
printf 'three\r\n' >"$work/docs/ch3.txt"
printf 'old page' >"$work/docs/ch2.htm"
"$work/bin/norvale" &
pid=$!
main_window_up

"$drag_source" "$work/docs/ch1.txt" "$work/docs/ch2.txt" "$work/docs/ch3.txt" >"$work/drag.log" &
source_pid=$!
trap 'kill $source_pid 2>/dev/null || true; session_stop' EXIT
wait_said() {
  for _ in $(seq 400); do
    grep -qx "$1" "$work/drag.log" && return 0
    sleep 0.025
  done
  fail "the drag source never said '$1' (it said: $(tr '\n' ' ' <"$work/drag.log"))"
}
from=$(timeout 20 xdotool search --sync --onlyvisible --name '^drag source$' | head -n1) ||
  fail "the drag source did not appear"
wait_said shown
xdotool mousemove --sync --window "$from" 40 40 mousedown 1
wait_said dragging
for step in 1 2 3 4 5; do
  xdotool mousemove --sync --window "$win" $((200 + step)) 20   # beside the title, no box
done
wait_said accepted
xdotool mouseup 1
wait_said dropped
wait_active 'どうする？'
xdotool key y
wait_active 'norvale'   # the prompt at the end
xdotool key Return
wait_active 'TEXT→HTMLの変換をしてみます'
for n in 1 2 3; do
  grep -q '<html' "$work/docs/ch$n.htm" || fail "ch$n.txt has no page: $(ls "$work/docs")"
done
echo "e2e: three texts dropped at once became the three pages beside them"
