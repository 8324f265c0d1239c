#!/usr/bin/env bash
# Keeps the folders layered: a file includes only from its own folder and the folders
# below it, each layer's library links only layers below it, SDL stays inside the window
# backend, and input and processing reach the display only through the console interface.
#
# usage: tools/check_layers.sh [SOURCE_DIR]
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

# From the top down.
layers=(app screens output state processing input display core)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

fails=0
fail() {
  echo "LAYERS: $*"
  fails=$((fails + 1))
}

for layer in "${layers[@]}"; do
  [ -d "$layer" ] || continue
  for f in "$layer"/*.cpp "$layer"/*.hpp; do
    [ -e "$f" ] || continue
    n=0
    while IFS= read -r line; do
      n=$((n + 1))
      case "$line" in
        '#include "'*)
          target=${line#\#include \"}
          target=${target%%\"*}
          dir=${target%%/*}
          if [ "$dir" = "$target" ]; then
            fail "$f:$n includes \"$target\" without its folder"
          elif [ -z "${rank[$dir]+x}" ]; then
            [ "$dir" = tools ] || fail "$f:$n includes \"$target\" from outside the layers"
          elif [ "${rank[$dir]}" -lt "${rank[$layer]}" ]; then
            fail "$f:$n: $layer includes $target from the higher layer $dir"
          elif { [ "$layer" = input ] || [ "$layer" = processing ]; } &&
            [ "$dir" = display ] && [ "$target" != display/console.hpp ]; then
            fail "$f:$n: $layer reaches the display beyond its console interface ($target)"
          fi
          ;;
        '#include <SDL'*)
          case "$f" in
            display/display_sdl.*) ;;
            *) fail "$f:$n includes SDL outside the window backend" ;;
          esac
          ;;
      esac
    done <"$f"
  done
done

# Links between layer libraries, wherever the build file names them.
while IFS= read -r line; do
  from=$(sed -n 's/.*target_link_libraries( *torve_\([a-z]*\).*/\1/p' <<<"$line")
  [ -n "$from" ] && [ -n "${rank[$from]+x}" ] || continue
  for to in $(grep -o 'torve_[a-z]*' <<<"${line#*torve_"$from"}"); do
    to=${to#torve_}
    [ -n "${rank[$to]+x}" ] || continue
    if [ "${rank[$to]}" -le "${rank[$from]}" ]; then
      fail "CMakeLists.txt: torve_$from links torve_$to, which is not below it"
    fi
  done
done <CMakeLists.txt
# The layer order the build uses must be this one, read from the bottom up.
want=$(printf '%s\n' "${layers[@]}" | tac | tr '\n' ' ' | sed 's/ $//')
got=$(sed -n 's/^set(TORVE_LAYERS \(.*\))$/\1/p' CMakeLists.txt)
[ "$got" = "$want" ] || fail "CMakeLists.txt: TORVE_LAYERS is '$got', expected '$want'"

if [ "$fails" -ne 0 ]; then
  echo "$fails layering fault(s)"
  exit 1
fi
echo "layers: every include and link points down"
