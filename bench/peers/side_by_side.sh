#!/usr/bin/env bash
# The whole-process comparisons with the numpy/scipy peers, each in one run of farm-bench:
# the load of 1000 records of 4096 points, and the synthesis of the same records with its
# file (the program's run includes its load). The campaign is written by the build's
# mkspec into a temporary directory, removed at the end.
#
# usage: bench/peers/side_by_side.sh BUILD_DIR [RUNS]
# Needs farm-bench and /usr/bin/python3 with numpy and scipy (python3-numpy, python3-scipy).
set -eu
build=$(cd "$1" && pwd)
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/campaign.desc" <<'DESC'
points 4096
noise 200 5
drift 2000 10
line 10010.1 3000 40 8
line 10120.7 2000 35 6
line 10230.3 1500 45 9
mtime 1648123200 7
series s####.spk 10000.0 0.25 1000
DESC
mkdir "$dir/campaign"
timeout 300 "$build/mkspec" "$dir/campaign.desc" "$dir/campaign" >/dev/null
cd "$dir/campaign"
echo "== load of 1000 x 4096: torve (A) against the numpy/scipy peer (B)"
farm-bench -n "$runs" --vs "/usr/bin/python3 $here/load_peer.py ." -- \
  "$build/torve" --headless --keys '<ENTER><ESC>'
echo "== synthesis of 1000 x 4096 with its file: torve (A, its load included) against the peer (B)"
farm-bench -n "$runs" --vs "/usr/bin/python3 $here/synthesis_peer.py . $dir/peer.out" -- \
  "$build/torve" --headless --keys '<ENTER>U9<ENTER><ENTER><ENTER><ESC>'
