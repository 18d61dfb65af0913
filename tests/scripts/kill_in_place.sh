#!/usr/bin/env bash
# Kills the writer (SIGKILL) at random moments while it writes a 200 MiB page over an old
# one in a folder that refuses new files. Every trial must end with the old page, the new
# page, or the old bytes in the named backup: never with neither. Where the backup holds
# them, putting them back is killed at a random moment too: the page is then the old one,
# or the old one is still in the backup, and a putting back to the end brings it whole.
#   kill_in_place.sh PATH_TO_WRITE_PROBE [TRIALS]
set -euo pipefail
probe=$1
trials=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/as_user.sh"
work=$(mktemp -d /tmp/norvale-kill-XXXXXX)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 0755 "$work"
probe=$(reachable "$probe" "$work/bin")

fail() { echo "kill_in_place: $*" >&2; exit 1; }
sum() { sha256sum "$1" | cut -d' ' -f1; }

mkdir "$work/shared" "$work/state" "$work/tmp" "$work/plain"
head -c 200M <(yes 'The quick brown fox jumps over the lazy dog, again and again.') >"$work/in.txt"
# The old page: 8 MiB of its own lines, so that any mix of old and new shows.
seq 1 400000 | sed 's/^/old page line /' >"$work/old.htm"
cp "$work/old.htm" "$work/shared/out.htm"
chmod 0666 "$work/shared/out.htm"
give_to_user "$work/shared" "$work/state" "$work/tmp" "$work/plain"
refusing_folder "$work/shared"
export XDG_STATE_HOME="$work/state" TMPDIR="$work/tmp"
backups="$work/state/norvale/backup"

# The new page, and how long writing it in place takes.
as_user "$probe" page "$work/in.txt" "$work/plain/out.htm" >/dev/null || fail "no reference page"
new=$(sum "$work/plain/out.htm")
old=$(sum "$work/old.htm")
rm -f "$work/plain/out.htm"
start=$(date +%s%N)
as_user "$probe" page "$work/in.txt" "$work/shared/out.htm" >/dev/null || fail "in place failed"
span_ms=$((($(date +%s%N) - start) / 1000000))
[ "$(sum "$work/shared/out.htm")" = "$new" ] || fail "the page written in place is wrong"

# The page that was left half written is put back, killed at some moment of it.
put_back_killed() {
  "${user_prefix[@]}" "$probe" put-back >/dev/null &
  local pid=$! at_ms=$((RANDOM % (span_ms + 1)))
  sleep "$(awk -v ms="$at_ms" 'BEGIN { print ms / 1000 }')"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$(sum "$work/shared/out.htm")" = "$old" ]; then
    put_back["put back whole"]=$((${put_back["put back whole"]:-0} + 1))
  else
    local first
    first=$(ls -tr "$backups" | grep -v '\.page$' | head -n 1)
    [ -n "$first" ] && [ -f "$backups/$first.page" ] && [ "$(sum "$backups/$first")" = "$old" ] ||
      fail "trial $trial: putting back killed left neither the old page nor its backup"
    put_back["old bytes still in the backup"]=$((${put_back["old bytes still in the backup"]:-0} + 1))
  fi
  as_user "$probe" put-back >/dev/null || fail "trial $trial: putting back failed"
  [ "$(sum "$work/shared/out.htm")" = "$old" ] || fail "trial $trial: the page put back is not the old one"
  [ -z "$(ls -A "$backups")" ] || fail "trial $trial: backups left after putting back: $(ls -A "$backups")"
}

declare -A seen=() put_back=()
for trial in $(seq "$trials"); do
  cat "$work/old.htm" >"$work/shared/out.htm"
  rm -f "$backups"/*
  "${user_prefix[@]}" "$probe" page "$work/in.txt" "$work/shared/out.htm" >/dev/null &
  pid=$!  # the writer itself: setpriv becomes it
  # Every other kill lands in the last half, where the backup is made and the page copied.
  at_ms=$((RANDOM % (span_ms + span_ms / 10 + 1)))
  [ $((trial % 2)) -eq 0 ] && at_ms=$((span_ms / 2 + RANDOM % (span_ms / 2 + 1)))
  sleep "$(awk -v ms="$at_ms" 'BEGIN { print ms / 1000 }')"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  now=$(sum "$work/shared/out.htm")
  if [ "$now" = "$old" ]; then
    outcome="old page"
  elif [ "$now" = "$new" ]; then
    outcome="new page"
  else
    kept=$(ls "$backups" 2>/dev/null | head -n 1)
    [ -n "$kept" ] || fail "trial $trial: the page ($(stat -c %s "$work/shared/out.htm") bytes) is neither old nor new, and there is no backup"
    [ "$(sum "$backups/$kept")" = "$old" ] || fail "trial $trial: the backup is not the old page"
    case "$kept" in out.htm.norvale-backup-*) ;; *) fail "trial $trial: backup named $kept" ;; esac
    outcome="old bytes in the backup"
    put_back_killed
  fi
  seen[$outcome]=$((${seen[$outcome]:-0} + 1))
  [ "$(ls -A "$work/shared")" = "out.htm" ] || fail "trial $trial: left beside: $(ls -A "$work/shared")"
done
summary=""
for k in "${!seen[@]}"; do summary+="$k ${seen[$k]}, "; done
echo "kill_in_place: $trials kills over ${span_ms} ms: ${summary%, }"
summary=""
for k in "${!put_back[@]}"; do summary+="$k ${put_back[$k]}, "; done
echo "kill_in_place: kills while putting back: ${summary:-none needed, }" | sed 's/, $//'
