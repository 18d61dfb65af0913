# Sourced by the writer's scripts: file permissions only bind a user other than root.
#   as_user CMD...          runs CMD as that user (nobody when the scripts run as root)
#   "${user_prefix[@]}" CMD the same as a simple command, for a PID of CMD itself ($!)
#   refusing_folder DIR     makes DIR a folder that refuses new files, owned by that user
#   give_to_user PATH...    hands PATH over to that user
if [ "$(id -u)" -eq 0 ]; then
  user_prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  as_user() { "${user_prefix[@]}" "$@"; }
  give_to_user() { chown -R 65534:65534 "$@"; }
else
  user_prefix=()
  as_user() { "$@"; }
  give_to_user() { :; }
fi
refusing_folder() { give_to_user "$1"; chmod 0555 "$1"; }
