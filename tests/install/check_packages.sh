#!/usr/bin/env bash
# Checks what tools/package made: the desktop entry and AppStream data validate (the
# AppStream data names no address that cannot be reached), lintian with its informational
# and pedantic tags finds nothing in the .deb, the system build installed into a temporary
# prefix has every file and keeps its settings in the user's configuration folder, and the
# installed package leaves the opener of texts as it was, under XFCE and GNOME, while a
# file manager's "open with" still starts norvale with the text; the portable archive,
# unpacked anywhere, converts from the command line and opens its window.
#   check_packages.sh SYSTEM_BUILD_DIR DEB [PORTABLE_ARCHIVE]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
deb=$2
archive=${3:-}
id=org.norvale.norvale

fail() {
  echo "packages: $*" >&2
  exit 1
}

# Validators speak of problems in lines that start with E: or W: (errors, warnings).
quiet_or_fail() {
  local what=$1
  shift
  local report
  report=$("$@" 2>&1) || fail "$what failed:"$'\n'"$report"
  if grep -E '^(E|W): ' <<<"$report"; then fail "$what reports the lines above"; fi
  echo "packages: $what: nothing to report"
}
quiet_or_fail desktop-file-validate desktop-file-validate "$here/packaging/$id.desktop"
quiet_or_fail "appstreamcli validate" appstreamcli validate --pedantic "$here/packaging/$id.metainfo.xml"
grep -q '<name xml:lang="ja">' "$here/packaging/$id.metainfo.xml" || fail "no Japanese name in the AppStream data"
grep -q '<summary xml:lang="ja">' "$here/packaging/$id.metainfo.xml" || fail "no Japanese summary"
grep -q '<p xml:lang="ja">' "$here/packaging/$id.metainfo.xml" || fail "no Japanese description"
# Every tag counts, informational (I:), pedantic (P:) and experimental (X:) ones too; only
# lintian's word about running as root is no finding.
report=$(lintian -I -E --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$report" ] || fail "lintian -I -E --pedantic reports:"$'\n'"$report"
echo "packages: lintian -I -E --pedantic: nothing to report"

work=$(mktemp -d /tmp/norvale-install-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/norvale "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/norvale/norvale-window.so" share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
  share/icons/hicolor/256x256/apps/$id.png share/doc/norvale/README.md \
  share/man/man1/norvale.1.gz share/man/ja/man1/norvale.1.gz share/doc/norvale/README.ja.md; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# The desktop entry takes the file it is opened with and claims no file type: a type's
# handlers are listed in name order, and the first becomes the opener where no one chose.
entry="$prefix/share/applications/$id.desktop"
grep -qx 'Exec=norvale %f' "$entry" || fail "the desktop entry does not pass the file"
grep -q '^MimeType=' "$entry" && fail "the desktop entry claims a file type"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "the desktop entry names no StartupWMClass"
for page in share/man/man1/norvale.1.gz share/man/ja/man1/norvale.1.gz; do
  warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "packages: desktop entry and both manual pages are right"
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/48x48/apps/$id.png")" = 48x48 ] ||
  fail "the 48 px icon is not 48 px"

# The installed program, started and quit as a person would, with a home of its own.
source "$here/tools/xsession"
xsession_start
source "$here/tests/e2e/person.sh"
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$prefix/bin/norvale" &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --name 'TEXT→HTML' >/dev/null || fail "no window"
wait_active 'TEXT→HTMLの変換をしてみます'
# A desktop matches the window to its entry by the window's class.
[ "$(xprop -id "$(xdotool getactivewindow)" WM_CLASS)" = "WM_CLASS(STRING) = \"norvale\", \"$wm_class\"" ] ||
  fail "the window's class is not the entry's StartupWMClass $wm_class"
quit_with_yes xdotool key ctrl+q
[ -f "$work/config/norvale/norvale.ini" ] || fail "no settings file in the configuration folder"
[ -e "$prefix/bin/norvale.ini" ] && fail "a settings file was written beside the program"
echo "packages: installed program keeps its settings in the configuration folder"

if [ -n "$archive" ]; then
  mkdir -p "$work/unpacked"
  tar -xzf "$archive" -C "$work/unpacked"
  portable=$(find "$work/unpacked" -name norvale -type f -perm -u+x -print -quit)
  [ -n "$portable" ] || fail "no program in the portable archive"
  printf 'memo\n' >"$work/portable-memo.txt"
  "$portable" --convert -q "$work/portable-memo.txt" || fail "the portable program does not convert"
  grep -q '<html' "$work/portable-memo.htm" || fail "the portable program wrote no page"
  HOME="$work/home" XDG_CONFIG_HOME="$work/config-portable" "$portable" &
  pid=$!
  timeout 20 xdotool search --sync --onlyvisible --name 'TEXT→HTML' >/dev/null ||
    fail "the portable program opens no window"
  wait_active 'TEXT→HTMLの変換をしてみます'
  quit_with_yes xdotool key ctrl+q
  [ -f "$(dirname "$portable")/norvale.ini" ] || fail "the portable program keeps no settings beside it"
  echo "packages: the portable archive converts, opens its window and keeps its settings beside the program"
fi

# The package installed as a person installs it, beside a text editor (mousepad, whose entry's
# name sorts after norvale's). Run as root it is installed on this system and removed after,
# unless it was there already; otherwise its files are unpacked into a folder that is searched
# before the system's, which puts norvale ahead of the editor all the more.
command -v mousepad >/dev/null || fail "no text editor (mousepad) to keep as the opener"
desk="$work/desktop"
mkdir -p "$desk/home" "$desk/config" "$desk/data"
asked() {  # DESKTOP COMMAND...: the command as a desktop session of that kind runs it
  local kind=$1
  shift
  env HOME="$desk/home" XDG_CONFIG_HOME="$desk/config" XDG_DATA_HOME="$desk/data" \
    XDG_CURRENT_DESKTOP="$kind" ${data_dirs:+XDG_DATA_DIRS="$data_dirs"} "$@"
}
openers() {  # DESKTOP: the opener of a text by xdg-mime and by gio, on one line
  echo "$(asked "$1" xdg-mime query default text/plain) $(asked "$1" gio mime text/plain | head -n 1)"
}
data_dirs=""
declare -A before
for kind in XFCE GNOME; do before[$kind]=$(openers $kind); done
installed_here=""
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' norvale 2>/dev/null | grep -q 'ok installed'; then
  # Another install on this machine may hold the package database for a while.
  apt-get install -q -y -o DPkg::Lock::Timeout=300 "$(realpath "$deb")" >/dev/null 2>&1 ||
    fail "the package does not install"
  installed_here=yes
  apps=/usr/share/applications
elif [ "$(id -u)" -eq 0 ]; then
  apps=/usr/share/applications
else
  dpkg-deb -x "$deb" "$desk/root"
  update-desktop-database "$desk/root/usr/share/applications"
  data_dirs="$desk/root/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  apps="$desk/root/usr/share/applications"
fi
remove_installed() {
  [ -n "$installed_here" ] && apt-get remove -q -y -o DPkg::Lock::Timeout=300 norvale >/dev/null 2>&1
  installed_here=""
}
trap 'remove_installed; cleanup; xsession_stop' EXIT
[ -f "$apps/$id.desktop" ] || fail "the package put no desktop entry in $apps"
for kind in XFCE GNOME; do
  now=$(openers $kind)
  [[ $now == *norvale* ]] && fail "under $kind norvale became the opener of texts: $now"
  [[ $now == *mousepad* ]] || fail "under $kind the editor is not the opener of texts: $now"
  [ "$now" = "${before[$kind]}" ] || fail "under $kind the opener of texts changed: ${before[$kind]} to $now"
done
# "Open with" another application starts the chosen entry with the text, as gio launch does.
printf 'memo\n' >"$work/memo.txt"
asked XFCE gio launch "$apps/$id.desktop" "$work/memo.txt" &
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'TEXT→HTML' | head -n 1) ||
  fail "open with norvale brought no window"
pid=$(xdotool getwindowpid "$window")
tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$work/memo.txt" || fail "open with norvale did not pass the text"
wait_active 'TEXT→HTMLの変換をしてみます'
# Not this shell's child: quit_with_yes cannot wait for it.
xdotool key ctrl+q
wait_active '終了する？'
xdotool key y
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "open with norvale did not end after Yes"
pid=""
remove_installed
echo "packages: installed, the editor stays the opener of texts under XFCE and GNOME; open with norvale starts it with the text"
