#!/usr/bin/env bash
# Starts the built program under Xvfb with openbox, the accessibility bus and the Orca
# screen reader, and checks with orca_listens.py what Orca says as a person uses it by
# keyboard. Skipped (exit 77) where Orca is not installed.
#   orca_as_a_person.sh PATH_TO_NORVALE PATH_TO_SLOW_FSYNC_MODULE [--record]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
slow_fsync=$2
if ! command -v orca >/dev/null 2>&1; then
  echo "e2e: skipped: the Orca screen reader is not installed (tools/setup installs it)"
  exit 77
fi
source "$here/tests/e2e/accessible_session.sh"

# Orca and the speech server it starts keep their settings and sockets in the work
# folder; the speech server speaks through its dummy module, nowhere.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_RUNTIME_DIR" "$work/bin" "$work/docs"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n' \
  >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
orca_log="$work/orca.log"
orca_pid=""
orca_stop() {
  if [ -n "$orca_pid" ]; then
    kill "$orca_pid" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$orca_pid" 2>/dev/null || true
    wait "$orca_pid" 2>/dev/null || true
  fi
  # Kept for a look afterwards when asked for.
  [ -n "${NORVALE_KEEP_ORCA_LOG:-}" ] && cp "$orca_log" "$NORVALE_KEEP_ORCA_LOG" || true
  local speech="$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid"
  [ -s "$speech" ] && kill "$(cat "$speech")" 2>/dev/null || true
  accessible_session_stop
}
trap orca_stop EXIT
/usr/bin/python3 "$here/tests/e2e/run_orca.py" -u "$work/orca-settings" --debug-file "$orca_log" >"$work/orca.out" 2>&1 &
orca_pid=$!
for _ in $(seq 300); do grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$orca_log" 2>/dev/null && break; sleep 0.1; done
grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$orca_log" || fail "Orca did not start: $(tail -3 "$work/orca.out")"

copy_program "$program" "$work/bin/norvale"
# Long enough for the progress dialog to show, short enough to end in a few seconds; whole
# lines, so that all of it can be read.
long_text "$work/docs/big.txt" 400M
sed -i '$d' "$work/docs/big.txt"
# A slow disk: the page is being saved long enough for that stage to be said.
LD_PRELOAD="$slow_fsync" "$work/bin/norvale" &
pid=$!
main_window_up
/usr/bin/python3 "$here/tests/e2e/orca_listens.py" "$orca_log" "$work/docs/big.txt" \
  "$work/docs/big.htm" "${@:3}" || fail "Orca does not say what it should"
kill -0 "$pid" || fail "the program ended"
echo "e2e: Orca says every step of the main window, the progress and the end of a conversion"
