#!/usr/bin/env bash
# A run driven by the window program's options never waits on a message box: what went wrong
# is said on stderr and the program ends with status 2. Each case runs with a time limit, so
# a box that waits for a click fails the case instead of hanging the test.
#   usage: script_failures.sh WINDOW_PROGRAM DATA_FOLDER
set -uo pipefail
window=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# A 24 x 24 grid as an edge list: beyond every exact method, so Load would ask whether to
# estimate instead.
for ((r = 0; r < 24; ++r)); do
  for ((c = 0; c < 24; ++c)); do
    ((c + 1 < 24)) && echo "n${r}_$c n${r}_$((c + 1))"
    ((r + 1 < 24)) && echo "n${r}_$c n$((r + 1))_$c"
  done
done >"$work/grid24.edges"

failed=0
# expect NAME WORDS -- OPTIONS...: the run ends with status 2 and WORDS on stderr.
expect() {
  local name=$1 words=$2
  shift 3
  local status=0
  timeout 300 "$window" "$@" --screenshot "$work/picture.png" >"$work/out" 2>"$work/err" ||
    status=$?
  if [[ $status -ne 2 ]] || ! grep -qF -- "$words" "$work/err"; then
    echo "FAILED: $name: status $status, stderr:"
    cat "$work/err"
    failed=1
  else
    echo "ok: $name"
  fi
  if [[ -e "$work/picture.png" ]]; then
    echo "FAILED: $name: a picture was saved"
    failed=1
    rm -f "$work/picture.png"
  fi
}

expect "missing network" "/nonexistent.gml: cannot open" -- --load /nonexistent.gml
expect "missing network, a question" "/nonexistent.gml: cannot open" -- \
  --load /nonexistent.gml --question importance
expect "missing sites" "/nonexistent_sites.gml: cannot open" -- \
  --sites /nonexistent_sites.gml --budget 100
expect "a field out of range" "Size of Population: 1 is outside" -- \
  --autorun-seed 1 --field Edit4=1
expect "beyond exact reach" "No exact method can evaluate grid24.edges" -- \
  --load "$work/grid24.edges"
exit $failed
