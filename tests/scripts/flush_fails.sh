#!/usr/bin/env bash
# Every flush to disk fails (LD_PRELOAD of a shim whose fsync gives EIO): no page and no
# settings file may be reported as saved, and each old file must stay as it was.
#   flush_fails.sh PATH_TO_WRITE_PROBE PATH_TO_SHIM
set -euo pipefail
probe=$1
shim=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/as_user.sh"
work=$(mktemp -d /tmp/norvale-flush-XXXXXX)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 0755 "$work"
probe=$(reachable "$probe" "$work/bin")
shim=$(reachable "$shim" "$work/bin")

fail() { echo "flush_fails: $*" >&2; exit 1; }

# expect_failure NAME FILE OLD CMD...: CMD fails with the I/O text and FILE keeps OLD.
expect_failure() {
  local name=$1 file=$2 old=$3 said
  shift 3
  if said=$("$@"); then fail "$name: reported success"; fi
  case "$said" in
    *ディスクの読み書きでエラーが起きたようです。*元のファイルはそのまま残っています。*) ;;
    *) fail "$name: unexpected text: $said" ;;
  esac
  [ "$(cat "$file")" = "$old" ] || fail "$name: the old file was changed"
  echo "flush_fails: $name: refused, old file kept"
}

mkdir "$work/normal" "$work/shared" "$work/state" "$work/tmp"
printf 'new text\r\n' >"$work/in.txt"
printf 'old page' >"$work/normal/out.htm"
printf 'old settings' >"$work/normal/norvale.ini"
printf 'old page' >"$work/shared/out.htm"
chmod 0666 "$work/shared/out.htm"
give_to_user "$work/normal" "$work/state" "$work/tmp"
refusing_folder "$work/shared"
export XDG_STATE_HOME="$work/state" TMPDIR="$work/tmp"

expect_failure "page" "$work/normal/out.htm" "old page" \
  as_user env LD_PRELOAD="$shim" "$probe" page "$work/in.txt" "$work/normal/out.htm"
expect_failure "settings file" "$work/normal/norvale.ini" "old settings" \
  as_user env LD_PRELOAD="$shim" "$probe" settings "$work/normal/norvale.ini"
expect_failure "page written in place" "$work/shared/out.htm" "old page" \
  as_user env LD_PRELOAD="$shim" "$probe" page "$work/in.txt" "$work/shared/out.htm"
[ "$(ls -A "$work/normal")" = $'norvale.ini\nout.htm' ] || fail "left behind: $(ls -A "$work/normal")"
[ -z "$(ls -A "$work/state/norvale/backup" 2>/dev/null)" ] || fail "a backup was left"

# Without the shim the same writes succeed, in both modes.
as_user "$probe" page "$work/in.txt" "$work/normal/out.htm" >/dev/null || fail "page not written"
as_user "$probe" page "$work/in.txt" "$work/shared/out.htm" >/dev/null || fail "page not written in place"
grep -q 'new text<br>' "$work/shared/out.htm" || fail "the page in place is wrong"
echo "flush_fails: 3 failed flushes refused, and the same writes succeed without them"
