#!/usr/bin/env bash
# norvale --convert against pandoc, txt2html and cp on the same files, side by side in one
# run: 1,000 small texts (2 KiB each) and one large text, then a single tiny text's whole
# run against a bare QtCore program's start and exit (target: within 2x).
#   bench/batch_bench.sh NORVALE BARE_CORE [large MiB, 256]
# pandoc runs as -f markdown+hard_line_breaks -s; the small texts go to pandoc and txt2html
# one process per text, as many at once as there are cores, as xargs -P does in a script.
set -euo pipefail
norvale=$1 bare=$2 mib=${3:-256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
mkdir -p "$work/small" "$work/out"
python3 - "$work" "$mib" <<'PY'
import random, sys, os
work, mib = sys.argv[1], int(sys.argv[2])
random.seed(7)
kana = [chr(c) for c in range(0x3042, 0x3094)] + [chr(c) for c in range(0x4E00, 0x4F00)]
def line():
    return ''.join(random.choice(kana) for _ in range(random.randint(10, 40))) + '\n'
def text(size):
    out, n = [], 0
    while n < size:
        l = line(); out.append(l); n += len(l.encode())
    return ''.join(out)
for i in range(1000):
    open(f'{work}/small/t{i:04}.txt', 'w', encoding='utf-8').write(text(2048))
block = text(1 << 20)
with open(f'{work}/large.txt', 'w', encoding='utf-8') as f:
    for _ in range(mib): f.write(block)
open(f'{work}/tiny.txt', 'w', encoding='utf-8').write('こんにちは\n')
PY

# seconds COMMAND...: the run's time, then its exit status.
seconds() {
  local start=$EPOCHREALTIME status=0
  "$@" >/dev/null 2>&1 || status=$?
  echo "$(echo "$EPOCHREALTIME - $start" | bc) $status"
}
# row NAME "TIME STATUS" "CP_TIME STATUS": a run that failed says so (124: out of time, 137
# or 251: out of its memory).
row() {
  local t=${2% *} status=${2#* } base=${3% *}
  printf '%-34s %8.3f s  %8.2fx cp' "$1" "$t" "$(echo "$t / $base" | bc -l)"
  [ "$status" = 0 ] && echo || echo "  FAILED (exit status $status)"
}
# The large text would take pandoc and txt2html past a shared machine's memory (txt2html
# grew past 20 GiB on 256 MiB and was killed): each gets at most this much.
cap_gib=6

cd "$work/small"
t_cp=$(seconds cp -- *.txt ../out/)
rm -f ../out/*
t_norvale=$(seconds "$norvale" --convert --no-settings -q -o ../out/ -- *.txt)
rm -f ../out/*
t_pandoc=$(seconds sh -c "ls *.txt | xargs -P $cores -I{} pandoc -f markdown+hard_line_breaks -s --metadata title=t -o ../out/{}.html {}")
rm -f ../out/*
t_txt2html=$(seconds sh -c "ls *.txt | xargs -P $cores -I{} sh -c 'txt2html {} > ../out/{}.html'")
echo "1,000 texts of 2 KiB"
row "cp" "$t_cp" "$t_cp"
row "norvale --convert (one run)" "$t_norvale" "$t_cp"
row "pandoc (a run per text, -P $cores)" "$t_pandoc" "$t_cp"
row "txt2html (a run per text, -P $cores)" "$t_txt2html" "$t_cp"

cd "$work"
t_cp=$(seconds cp large.txt out/large.txt)
t_norvale=$(seconds "$norvale" --convert --no-settings -q -o out/large.htm large.txt)
t_pandoc=$(seconds timeout 600 pandoc +RTS -M${cap_gib}g -RTS -f markdown+hard_line_breaks -s \
  --metadata title=t -o out/large.html large.txt)
t_txt2html=$(seconds sh -c "ulimit -v $((cap_gib << 20)) && timeout 600 txt2html large.txt > out/large2.html")
echo "one text of $mib MiB"
row "cp" "$t_cp" "$t_cp"
row "norvale --convert" "$t_norvale" "$t_cp"
row "pandoc" "$t_pandoc" "$t_cp"
row "txt2html" "$t_txt2html" "$t_cp"

# A tiny text against the bare program: hyperfine (tools/setup) times 10 runs of one, then
# 10 of the other, 30 times over, so that a shared machine's changing load falls on both
# alike; the medians of the 300 runs each, with the load before and after.
load=$(cut -d' ' -f1-3 /proc/loadavg)
read -r ma mb < <(python3 - "$work" "$norvale" "$bare" <<'PY'
import json, statistics, subprocess, sys
work, norvale, bare = sys.argv[1:4]
commands = [f"{norvale} --convert --no-settings -q -o {work}/out/tiny.htm {work}/tiny.txt", bare]
times = [[], []]
for _ in range(30):
    for i, command in enumerate(commands):
        subprocess.run(["hyperfine", "-N", "-w", "2", "-r", "10", "--export-json",
                        f"{work}/tiny.json", command], check=True, capture_output=True)
        times[i] += json.load(open(f"{work}/tiny.json"))["results"][0]["times"]
print(statistics.median(times[0]), statistics.median(times[1]))
PY
)
ratio=$(echo "$ma / $mb" | bc -l)
printf 'a tiny text: norvale --convert %.1f ms, bare QCoreApplication %.1f ms: %.2fx (target at most 2; load %s, then %s)\n' \
  "$(echo "$ma * 1000" | bc -l)" "$(echo "$mb * 1000" | bc -l)" "$ratio" "$load" "$(cut -d' ' -f1-3 /proc/loadavg)"
(( $(echo "$ratio <= 2" | bc) )) || { echo "target NOT met"; exit 1; }
