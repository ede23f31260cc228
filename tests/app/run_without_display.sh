#!/usr/bin/env bash
# ./run without a display says so in one line and ends with a status of failure, without
# starting the window program (which Qt would abort, status 134, for want of a display).
# The script runs as it is written, from a copy of the tree's layout in which installing and
# building are stubs and the window program is the one just built.
#   usage: run_without_display.sh RUN_SCRIPT WINDOW_PROGRAM
set -euo pipefail
run=$1
window=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/bin" "$tree/build/release/app"
cp "$run" "$tree/run"
for stub in "$tree/scripts/install-deps" "$tree/bin/cmake"; do
  printf '#!/bin/sh\nexit 0\n' >"$stub"
  chmod +x "$stub"
done
ln -s "$window" "$tree/build/release/app/netrel-workbench"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$tree/bin:$PATH" "$tree/run" \
  >"$tree/out" 2>"$tree/err" </dev/null || status=$?
said=$(cat "$tree/out" "$tree/err")

fail() {
  echo "run_without_display: $1" >&2
  echo "status $status; what ./run wrote:" >&2
  echo "$said" >&2
  exit 1
}
((status >= 1 && status < 128)) || fail "./run ended with status $status, not a refusal"
[[ $(printf '%s\n' "$said" | wc -l) -eq 1 ]] || fail "./run wrote more than one line"
[[ $said == "No display to open the window on; "* ]] || fail "./run did not say that no display is there"
[[ $said == *"build/release/cli/netrel"* ]] || fail "./run did not name the command line"
echo "./run without a display: $said"
