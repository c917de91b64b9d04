# shellcheck shell=bash
# Sourced by the scripts that copy the Wine prefix for sessions of their own (test, wine-exec).

# kv_prefix_copy <prefix> <copy>: a copy of the prefix made of hard links, but for the registry's
# files. Wine's server writes a registry file that has more than one link into that file itself,
# where it replaces one that has a single link: a linked registry would carry one session's values
# (an installation path a test set for a while, say) into every other session and into the still
# copy later sessions start from.
kv_prefix_copy() {
  cp -al "$1" "$2"
  local file
  for file in "$1"/*.reg; do
    cp --remove-destination "$file" "$2/$(basename "$file")"
  done
}
