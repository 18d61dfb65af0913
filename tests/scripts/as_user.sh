# Sourced by the writer's scripts: file permissions only bind a user other than root.
#   as_user CMD...          runs CMD as that user (nobody when the scripts run as root)
#   "${user_prefix[@]}" CMD the same as a simple command, for a PID of CMD itself ($!)
#   refusing_folder DIR     makes DIR a folder that refuses new files, owned by that user
#   give_to_user PATH...    hands PATH over to that user
#   reachable FILE DIR      prints the path of a copy of FILE in DIR that that user may run:
#                           the build tree may lie in a folder only its owner can enter
if [ "$(id -u)" -eq 0 ]; then
  user_prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  as_user() { "${user_prefix[@]}" "$@"; }
  give_to_user() { chown -R 65534:65534 "$@"; }
  reachable() {
    mkdir -p "$2"
    chmod 0755 "$2"
    install -m 0755 "$1" "$2/"
    echo "$2/$(basename "$1")"
  }
else
  user_prefix=()
  as_user() { "$@"; }
  give_to_user() { :; }
  reachable() { echo "$1"; }
fi
refusing_folder() { give_to_user "$1"; chmod 0555 "$1"; }
