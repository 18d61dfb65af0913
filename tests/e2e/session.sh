# Sourced first by the end-to-end scripts that need no accessibility bus, with here set:
# starts Xvfb with openbox and makes a work folder. The caller sets pid once the program
# runs; all of it goes when the script ends.
source "$here/tools/xsession"
xsession_start

work=$(mktemp -d /tmp/norvale-e2e-XXXXXX)
pid=""
session_stop() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
  xsession_stop
}
trap session_stop EXIT
source "$here/tests/e2e/person.sh"
