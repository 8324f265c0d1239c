#!/usr/bin/env bash
# The whole-process comparisons with the numpy/scipy peers, each pair timed in turn:
# the load of 1000 records of 4096 points, and the synthesis of the same records with its
# file (the program's run includes its load). The campaign is written by the build's
# mkspec into a temporary directory, removed at the end.
#
# usage: bench/peers/side_by_side.sh BUILD_DIR [RUNS]
# Needs /usr/bin/python3 with numpy and scipy (python3-numpy, python3-scipy).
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

# Runs A (torve) and B (the peer) in turn RUNS times each, timing every whole run, and
# prints the min and median of each and the ratio A / B of both.
compare() {
  local peer=$1 a b i t0
  shift
  : >"$dir/a.txt"
  : >"$dir/b.txt"
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    timeout 600 "$@" >/dev/null 2>&1
    echo $(($(date +%s%N) - t0)) >>"$dir/a.txt"
    t0=$(date +%s%N)
    timeout 600 bash -c "$peer" >/dev/null 2>&1
    echo $(($(date +%s%N) - t0)) >>"$dir/b.txt"
  done
  a=$(sort -n "$dir/a.txt" | awk '{ v[NR] = $1 } END { printf "%.3f %.3f", v[1] / 1e9, v[int((NR + 1) / 2)] / 1e9 }')
  b=$(sort -n "$dir/b.txt" | awk '{ v[NR] = $1 } END { printf "%.3f %.3f", v[1] / 1e9, v[int((NR + 1) / 2)] / 1e9 }')
  read -r amin amed <<<"$a"
  read -r bmin bmed <<<"$b"
  awk -v amin="$amin" -v amed="$amed" -v bmin="$bmin" -v bmed="$bmed" -v n="$runs" 'BEGIN {
    printf "  A min %.3f s, median %.3f s; B min %.3f s, median %.3f s (%d runs each)\n", amin, amed, bmin, bmed, n
    printf "  ratio A / B: min %.3f, median %.3f\n", amin / bmin, amed / bmed
  }'
}
echo "== load of 1000 x 4096: torve (A) against the numpy/scipy peer (B)"
compare "/usr/bin/python3 $here/load_peer.py ." \
  "$build/torve" --headless --keys '<ENTER><ESC>'
echo "== synthesis of 1000 x 4096 with its file: torve (A, its load included) against the peer (B)"
compare "/usr/bin/python3 $here/synthesis_peer.py . $dir/peer.out" \
  "$build/torve" --headless --keys '<ENTER>U9<ENTER><ENTER><ENTER><ESC>'
