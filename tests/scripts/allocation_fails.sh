#!/usr/bin/env bash
# One large allocation fails (LD_PRELOAD of a shim whose malloc refuses it), on one of the
# conversion's own threads or on any: in every encoding and markup mode the page is then
# reported as too large for the memory and the old page stays as it was; never does the
# program end. A conversion whose threads happen to need no large block writes its page.
#   allocation_fails.sh PATH_TO_WRITE_PROBE PATH_TO_SHIM
set -euo pipefail
probe=$1
shim=$2
work=$(mktemp -d /tmp/norvale-alloc-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() { echo "allocation_fails: $*" >&2; exit 1; }

# Eight MiB of lines with markup, so that the text takes more than one chunk and slice.
python3 - "$work" <<'PY'
import sys
line = "<b>テキスト</b> & 文章の行です。" * 2 + "\r\n"
text = line * (8 * 1024 * 1024 // len(line.encode("utf-8")))
open(sys.argv[1] + "/cp932.txt", "wb").write(text.encode("cp932"))
open(sys.argv[1] + "/utf8.txt", "wb").write(text.encode("utf-8"))
PY

# convert NAME ON SIZE INPUT [as-text]: the conversion with allocations of SIZE bytes or
# more refused on ON (helper or any) threads; on any thread a refusal has to happen.
convert() {
  local name="$1 ($2 thread, $3 bytes)" on=$2 size=$3 input=$4 mode=${5:-} said status=0
  printf 'old page' >"$work/out.htm"
  said=$(NORVALE_FAIL_MALLOC_ON=$on NORVALE_FAIL_MALLOC_SIZE=$size LD_PRELOAD="$shim" \
         "$probe" page "$input" "$work/out.htm" $mode 2>"$work/err") || status=$?
  if ! grep -q 'fail_malloc: refused' "$work/err"; then
    [ "$on" = helper ] || fail "$name: no allocation was refused"
    [ "$status" -eq 0 ] && [ "$said" = ok ] || fail "$name: exit $status: $said $(cat "$work/err")"
    echo "allocation_fails: $name: no large block on a helper, page written"
    return
  fi
  [ "$status" -eq 1 ] || fail "$name: exit status $status: $(cat "$work/err")"
  case "$said" in
    *ファイルが大きすぎて、メモリに入りきらないようです。*) ;;
    *) fail "$name: unexpected text: $said" ;;
  esac
  [ "$(cat "$work/out.htm")" = "old page" ] || fail "$name: the old page was changed"
  echo "allocation_fails: $name: reported as too large"
}

for on_size in "helper 1048576" "any 2097152"; do
  # shellcheck disable=SC2086  # the thread and the size
  set -- $on_size
  convert "code page 932, markup as text" "$1" "$2" "$work/cp932.txt" as-text
  convert "code page 932" "$1" "$2" "$work/cp932.txt"
  convert "UTF-8, markup as text" "$1" "$2" "$work/utf8.txt" as-text
  convert "UTF-8" "$1" "$2" "$work/utf8.txt"
done

# Without the shim the same conversions succeed.
"$probe" page "$work/cp932.txt" "$work/out.htm" as-text >/dev/null || fail "cp932 page not written"
grep -q '&lt;b&gt;' "$work/out.htm" || fail "the markup was not shown as text"
"$probe" page "$work/utf8.txt" "$work/out.htm" >/dev/null || fail "UTF-8 page not written"
echo "allocation_fails: every refused allocation was reported, and nothing ended the program"
