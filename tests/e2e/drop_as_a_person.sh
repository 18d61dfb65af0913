#!/usr/bin/env bash
# Drags a file from a stand-in file manager onto the program's 読み込みファイル box under
# Xvfb with openbox (a real XDND drop), then another onto 書き出しファイル, and checks
# through the accessibility bus that the boxes hold plain local paths.
#   drop_as_a_person.sh PATH_TO_NORVALE PATH_TO_DRAG_SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
drag_source=$2
source "$here/tests/e2e/accessible_session.sh"
atspi() { /usr/bin/python3 "$here/tests/e2e/atspi.py" "$@"; }
sources=()
stop_sources() {
  for s in "${sources[@]}"; do kill "$s" 2>/dev/null || true; done
  sources=()
}

mkdir -p "$work/bin" "$work/my docs"
copy_program "$program" "$work/bin/norvale"
printf 'memo\r\n' >"$work/my docs/memo.txt"
"$work/bin/norvale" &
pid=$!
main_window_up

# Waits until the drag source has said $1 (a line of its own) in its log.
wait_said() {
  for _ in $(seq 400); do
    grep -qx "$1" "$work/drag.log" && return 0
    sleep 0.025
  done
  stop_sources
  fail "the drag source never said '$1' (it said: $(tr '\n' ' ' <"$work/drag.log"))"
}

# drag FILE TWIPS_X TWIPS_Y: from the stand-in onto the program's window at that place.
# Each step waits for the source to tell it happened: the drag begun, the program taking
# the drop it is offered, the drop sent. The source stays until the box it lands in has
# changed: the program fetches the dropped data from it.
drag() {
  "$drag_source" "$1" >"$work/drag.log" &
  sources+=($!)
  local from
  from=$(timeout 20 xdotool search --sync --onlyvisible --name '^drag source$' | head -n1) ||
    { stop_sources; fail "the drag source did not appear"; }
  wait_said shown
  xdotool mousemove --sync --window "$from" 40 40 mousedown 1
  wait_said dragging
  for step in 1 2 3 4 5; do
    xdotool mousemove --sync --window "$win" $(($2 / 15 + step)) $(($3 / 15))
  done
  wait_said accepted
  xdotool mouseup 1
  wait_said dropped
}

drag "$work/my docs/memo.txt" 1000 4680   # onto 読み込みファイル
[ "$(atspi text '読み込みファイル' "$work/my docs/memo.txt")" = "$work/my docs/memo.txt" ] ||
  fail "after the drop the input box holds: $(atspi text '読み込みファイル')"
stop_sources
[ "$(atspi text '書き出しファイル')" = "$work/my docs/memo.htm" ] ||
  fail "after the drop the output box holds: $(atspi text '書き出しファイル')"
drag "$work/my docs/page.htm" 1000 5280   # onto 書き出しファイル
[ "$(atspi text '書き出しファイル' "$work/my docs/page.htm")" = "$work/my docs/page.htm" ] ||
  fail "after the second drop the output box holds: $(atspi text '書き出しファイル')"
stop_sources
[ "$(atspi text '読み込みファイル')" = "$work/my docs/memo.txt" ] ||
  fail "the drop on the output box changed the input box"
echo "e2e: files dropped from a file manager became plain local paths in the boxes"
