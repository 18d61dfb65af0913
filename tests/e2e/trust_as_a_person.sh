#!/usr/bin/env bash
# Starts the built program under Xvfb with openbox and the accessibility bus, opened with a
# text as a file manager opens it, starts a long conversion, and while it runs: a screen reader presses 変換を開始します (nothing may start
# twice), then the window manager closes the main window (the work stops, the quit
# question comes). The old page must be untouched.
#   trust_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/accessible_session.sh"
atspi() { /usr/bin/python3 "$here/tests/e2e/atspi.py" "$@"; }

mkdir -p "$work/bin" "$work/docs"
copy_program "$program" "$work/bin/norvale"
long_text "$work/docs/big.txt" 2G
printf 'old page\r\n' >"$work/docs/page.htm"

# Opened with the text, as a file manager opens it (a relative path becomes absolute).
(cd "$work/docs" && exec "$work/bin/norvale" big.txt) &
pid=$!
main_window_up
[ "$(atspi state '変換を開始します')" = enabled ] || fail "変換を開始します is disabled at the start"
[ "$(atspi text '読み込みファイル')" = "$work/docs/big.txt" ] ||
  fail "opened with a file, the input box holds: $(atspi text '読み込みファイル')"
[ "$(atspi text '書き出しファイル')" = "$work/docs/big.htm" ] ||
  fail "opened with a file, the output box holds: $(atspi text '書き出しファイル')"
click_twips "$win" 1000 5280
xdotool key ctrl+a
xdotool type --delay 10 "$work/docs/page.htm"

convert_over_the_old_page "$win"

[ "$(atspi progress -)" = '「big.txt」をHTMLにしています…' ] ||
  fail "the progress bar is not named by what it measures: $(atspi progress -)"

# A screen reader's press while the work runs: the button says it is disabled, and no
# second overwrite question comes.
[ "$(atspi state '変換を開始します')" = disabled ] || fail "変換を開始します is not disabled during the work"
answer=$(atspi press '変換を開始します')
echo "e2e: the screen reader's press during the work was $answer"
# A press that went through clicks as the button lets go; whatever the click started has
# asked for its window by the time the program answers the next question.
atspi released '変換を開始します' >/dev/null
[ "$(atspi state '変換を開始します')" = disabled ] || fail "変換を開始します came back during the work"
[ -z "$(xdotool search --onlyvisible --name 'どうする？' 2>/dev/null)" ] ||
  fail "a second conversion started during the first"
[ "$(xdotool getactivewindow)" = "$progress" ] || fail "the progress dialog lost the focus"

# The window manager's close of the main window: the work stops first, then the quit
# question.
wmctrl -i -c "$win"
wait_active 'norvale' "$progress"   # the prompt that says the conversion was stopped
xdotool key Return
wait_active '終了する？'
[ "$(cat "$work/docs/page.htm")" = $'old page\r' ] || fail "the old page was changed"
[ "$(ls -A "$work/docs")" = $'big.txt\npage.htm' ] || fail "files were left: $(ls -A "$work/docs")"
xdotool key y
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Yes"
wait "$pid" || fail "the program ended with a failure"
pid=""
echo "e2e: a screen reader's press started nothing; the close box stopped the work and asked"
