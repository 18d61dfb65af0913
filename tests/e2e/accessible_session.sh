# Sourced first by the end-to-end scripts that need the accessibility bus, with here set:
# reruns the script inside a session bus of its own, starts Xvfb with openbox and the
# accessibility bus, and makes a work folder. The caller sets pid once the program runs;
# all of it goes when the script ends.
if [ -z "${NORVALE_IN_SESSION:-}" ]; then
  exec env NORVALE_IN_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
source "$here/tools/xsession"
xsession_start
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
accessible_bus=$!

work=$(mktemp -d /tmp/norvale-e2e-XXXXXX)
pid=""
accessible_session_stop() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$accessible_bus" 2>/dev/null || true
  rm -rf "$work"
  xsession_stop
}
trap accessible_session_stop EXIT
source "$here/tests/e2e/person.sh"
