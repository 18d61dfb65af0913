#!/usr/bin/env bash
# Checks what tools/package made: the desktop entry and AppStream data validate, lintian
# finds nothing in the .deb, and the system build installed into a temporary prefix has
# every file and keeps its settings in the user's configuration folder.
#   check_packages.sh SYSTEM_BUILD_DIR DEB
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
deb=$2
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
quiet_or_fail "appstreamcli validate" appstreamcli validate --pedantic --no-net "$here/packaging/$id.metainfo.xml"
grep -q '<name xml:lang="ja">' "$here/packaging/$id.metainfo.xml" || fail "no Japanese name in the AppStream data"
grep -q '<summary xml:lang="ja">' "$here/packaging/$id.metainfo.xml" || fail "no Japanese summary"
grep -q '<p xml:lang="ja">' "$here/packaging/$id.metainfo.xml" || fail "no Japanese description"
quiet_or_fail lintian lintian "$deb"

work=$(mktemp -d /tmp/norvale-install-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/norvale share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
  share/icons/hicolor/256x256/apps/$id.png share/doc/norvale/LICENSE share/doc/norvale/README.md \
  share/man/man1/norvale.1.gz share/man/ja/man1/norvale.1.gz share/doc/norvale/README.ja.md; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# The desktop entry takes the file it is opened with, and offers itself for texts.
entry="$prefix/share/applications/$id.desktop"
grep -qx 'Exec=norvale %f' "$entry" || fail "the desktop entry does not pass the file"
grep -qx 'MimeType=text/plain;' "$entry" || fail "the desktop entry does not offer itself for texts"
update-desktop-database "$prefix/share/applications"
grep -q "^text/plain=.*$id.desktop" "$prefix/share/applications/mimeinfo.cache" ||
  fail "the desktop database does not list norvale for text/plain"
for page in share/man/man1/norvale.1.gz share/man/ja/man1/norvale.1.gz; do
  warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "packages: desktop entry, desktop database and both manual pages are right"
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
quit_with_yes xdotool key ctrl+q
[ -f "$work/config/norvale/norvale.ini" ] || fail "no settings file in the configuration folder"
[ -e "$prefix/bin/norvale.ini" ] && fail "a settings file was written beside the program"
echo "packages: installed program keeps its settings in the configuration folder"
