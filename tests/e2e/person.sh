# Sourced by the end-to-end scripts: what a person does with the program under Xvfb, after
# xsession_start. The caller sets work (a temporary folder) and pid (the program's).

fail() {
  echo "e2e: $*" >&2
  import -window root "$work/../norvale-e2e-failure.png" 2>/dev/null || true
  exit 1
}

# Waits until the active window is named $1 and, when given, is not window $2 (a dialog
# and the prompt after it may share a title); up to half a minute, as a start on a busy
# machine can take that long.
wait_active() {
  for _ in $(seq 1200); do
    local id name
    id=$(xdotool getactivewindow 2>/dev/null || true)
    name=$(xdotool getwindowname "$id" 2>/dev/null || true)
    [ "$name" = "$1" ] && [ "$id" != "${2:-}" ] && return 0
    sleep 0.025
  done
  fail "no active window named '$1' (active: $(xdotool getactivewindow getwindowname 2>/dev/null || echo none))"
}

# Waits for the main window of the program just started and sets win to it, once it has
# the focus.
main_window_up() {
  win=$(timeout 20 xdotool search --sync --onlyvisible --name 'TEXT→HTML' | head -n1) ||
    fail "the main window did not appear"
  wait_active 'TEXT→HTMLの変換をしてみます'
}

# Writes $2 (for head -c: 1G) of a text that takes seconds to convert, at $1: lines of
# ISO-2022-JP, whose escape sequences keep the reading to one thread and one character at
# a time, so that a person has time to act while it runs.
long_text() {
  head -c "$2" <(yes $'\e$BF|K\\8l$N%F%-%9%H$G$9!#\e(B The quick brown fox.') >"$1"
}

# Clicks at twips (x, y) inside window $1's client area, at 96 dpi, once the pointer is
# there. The program takes its input in order: what is typed next reaches it after the click.
click_twips() {
  xdotool mousemove --sync --window "$1" $(($2 / 15)) $(($3 / 15)) click 1
}

# Presses 変換を開始します in window $1, replaces the old page with Yes and waits for the
# progress dialog of a long conversion; progress is then that dialog's window.
convert_over_the_old_page() {
  click_twips "$1" 1300 5880
  wait_active 'どうする？'
  xdotool key y
  wait_active 'norvale'
  progress=$(xdotool getactivewindow)
}

# Answers the quit question that $@ (keys or a click) brings with Yes, and waits for the
# program to end well.
quit_with_yes() {
  "$@"
  wait_active '終了する？'
  xdotool key y
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after Yes"
  wait "$pid" || fail "the program ended with a failure"
  pid=""
}
