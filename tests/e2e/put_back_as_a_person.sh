#!/usr/bin/env bash
# A page left half written, as a write in place that was killed leaves it (the page torn,
# its old bytes in a backup with the note naming the page): the built program asks at its
# start under Xvfb whether to put the old page back. No leaves both and asks again at the
# next start; Yes brings the old page back whole, says so, and the backup is gone.
#   put_back_as_a_person.sh PATH_TO_NORVALE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
source "$here/tests/e2e/session.sh"

backups="$work/state/norvale/backup"
mkdir -p "$backups" "$work/config"
seq 1 20000 | sed 's/^/old page line /' >"$work/old.htm"
{ head -c 100000 <(yes 'new page line'); tail -c +100001 "$work/old.htm"; } >"$work/out.htm"
cp "$work/old.htm" "$backups/out.htm.norvale-backup-Ab12Cd"
printf '%s\n%s\n' "$work/out.htm" "$(stat -c %s "$work/old.htm")" >"$backups/out.htm.norvale-backup-Ab12Cd.page"

start() {
  XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" "$program" &
  pid=$!
}
start
wait_active '元に戻す？'
xdotool key n
wait_active 'TEXT→HTMLの変換をしてみます'
cmp -s "$work/out.htm" "$work/old.htm" && fail "No put the old page back"
[ "$(ls "$backups" | wc -l)" -eq 2 ] || fail "No did not leave the backup: $(ls "$backups")"
quit_with_yes xdotool key ctrl+q

start
wait_active '元に戻す？'
xdotool key y
wait_active 'norvale'
xdotool key Return
wait_active 'TEXT→HTMLの変換をしてみます'
cmp -s "$work/out.htm" "$work/old.htm" || fail "Yes did not put the old page back"
[ -z "$(ls -A "$backups")" ] || fail "Yes left in the backup folder: $(ls -A "$backups")"
quit_with_yes xdotool key ctrl+q
echo "put_back_as_a_person: asked at the start; No left both and was asked again; Yes put the old page back"
