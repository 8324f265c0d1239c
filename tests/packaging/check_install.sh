#!/usr/bin/env bash
# The program as a user gets it: installed into a scratch prefix (install), or built into
# a Debian package and unpacked into a scratch root (deb). Either way the installed files
# are all there, the installed torve runs from its system libraries alone, and it reads a
# demo campaign written by the installed torve-mkspec, headless.
#
# usage: tests/packaging/check_install.sh install|deb BUILD_DIR SOURCE_DIR
set -u
mode=$1
build=$2
src=$3
export label="INSTALL ($mode)"
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"

version=$(sed -n 's/.*kVersion = "\([^"]*\)".*/\1/p' "$src/core/version.hpp")
[ -n "$version" ] || { echo "no version in core/version.hpp"; exit 2; }

case "$mode" in
  install)
    if ! timeout 120 cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/log.txt" 2>&1; then
      cat "$scratch/log.txt"
      echo "cmake --install failed"
      exit 1
    fi
    root=$scratch/prefix
    ;;
  deb)
    if ! timeout 300 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" \
      >"$scratch/log.txt" 2>&1; then
      cat "$scratch/log.txt"
      echo "cpack -G DEB failed"
      exit 1
    fi
    arch=$(dpkg --print-architecture)
    deb=$scratch/pkg/torve_${version}_${arch}.deb
    if [ ! -f "$deb" ]; then
      ls "$scratch/pkg"
      echo "no package $deb"
      exit 1
    fi
    field() { timeout 30 dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = torve ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
    [ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
    [ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    description=$(field Description)
    [ "$(head -1 <<<"$description")" = "viewer and processor for pulsed FTMW spectrometer data" ] ||
      fail "Description begins '$(head -1 <<<"$description")'"
    [ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description"
    [ "$(grep -c 'viewer and processor' <<<"$description")" -eq 1 ] ||
      fail "the long description repeats the synopsis"
    # Each dependency an entry of its own: the run-time libraries and the fonts.
    depends=$(field Depends | tr ',' '\n' | sed 's/^ *//')
    for lib in 'libsdl2-' 'libfreetype' 'libfontconfig' 'libpng16-' 'libstdc\+\+' 'fonts-liberation2 \| fonts-liberation'; do
      grep -qE "^$lib" <<<"$depends" || fail "Depends names no ${lib//\\/}: $(field Depends)"
    done
    # Everything under /usr, nothing from the build tree.
    timeout 30 dpkg-deb -c "$deb" | awk '{ print $6 }' >"$scratch/contents.txt"
    grep -vE '^\./(usr(/.*)?)?$' "$scratch/contents.txt" && fail "files outside /usr"
    timeout 60 dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
    root=$scratch/root/usr
    ;;
  *)
    echo "usage: $0 install|deb BUILD_DIR SOURCE_DIR"
    exit 2
    ;;
esac

# The files, the text ones as in the source tree.
for bin in torve torve-mkspec; do
  [ -x "$root/bin/$bin" ] || fail "bin/$bin is missing or not executable"
  # Found through the system's library path alone: no run path, least of all into the
  # build tree.
  timeout 30 readelf -d "$root/bin/$bin" | grep -E 'RPATH|RUNPATH' && fail "bin/$bin carries a run path"
done
while read -r installed source; do
  if [ ! -f "$root/$installed" ]; then
    fail "$installed is missing"
  elif ! cmp -s "$root/$installed" "$src/$source"; then
    fail "$installed differs from $source"
  fi
done <<'LIST'
share/man/man1/torve.1 doc/torve.1
share/man/man1/torve-mkspec.1 doc/torve-mkspec.1
share/applications/torve.desktop packaging/torve.desktop
share/icons/hicolor/scalable/apps/torve.svg packaging/torve.svg
share/doc/torve/README.md README.md
LIST

# The installed programs, with nothing of the build around them.
run() { env -u LD_LIBRARY_PATH HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/xdg" timeout "$@"; }
mkdir -p "$scratch/home"
run 30 "$root/bin/torve" --version >"$scratch/version.txt" 2>&1 || fail "torve --version fails"
[ "$(head -1 "$scratch/version.txt")" = "torve version $version" ] ||
  fail "torve --version begins '$(head -1 "$scratch/version.txt")'"
for lib in SDL2 FreeType fontconfig libpng; do
  grep -qE "^$lib [0-9]+\.[0-9]+\.[0-9]+$" "$scratch/version.txt" || fail "torve --version names no $lib version"
done

# A configuration to start from, at the usual place under XDG_CONFIG_HOME.
run 30 "$root/bin/torve" --init-config >"$scratch/init.txt" 2>&1 || fail "torve --init-config fails: $(cat "$scratch/init.txt")"
[ -f "$scratch/xdg/torve/torve.cfg" ] || fail "--init-config wrote no $scratch/xdg/torve/torve.cfg"

# The demo campaign: as many files as its description's series name, read back headless;
# the first and the last spectrum in the window have the description's names and pumps.
run 60 "$root/bin/torve-mkspec" --demo "$scratch/demo" >/dev/null || fail "torve-mkspec --demo fails"
read -r template start step count <<<"$(awk '$1 == "series" { print $2, $3, $4, $5 }' "$src/tools/demo.desc")"
[ "$(find "$scratch/demo" -type f | wc -l)" -eq "$count" ] || fail "torve-mkspec --demo wrote $(find "$scratch/demo" -type f | wc -l) files, not $count"
name_of() {
  local hashes=${template//[^#]/}
  printf '%s%0*d%s' "${template%%#*}" "${#hashes}" "$1" "${template##*#}"
}
mkdir -p "$scratch/snaps"
(cd "$scratch/demo" && run 120 "$root/bin/torve" --headless \
  --keys '<ENTER><HOME><snap first><END><snap last><ESC>' --snap-dir "$scratch/snaps" \
  >"$scratch/run.txt" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "the headless run ended with status $status: $(cat "$scratch/run.txt")"
for snap in "first 1" "last $count"; do
  read -r which i <<<"$snap"
  name=$(name_of "$i")
  pump=$(awk -v s="$start" -v d="$step" -v i="$i" 'BEGIN { printf "%.4f", s + (i - 1) * d }')
  row1=$(head -1 "$scratch/snaps/$which.txt" 2>/dev/null)
  grep -qF "file: $name " <<<"$row1" || fail "$which spectrum: row 1 is '$row1', not file $name"
  grep -qF " $pump MHz" <<<"$row1" || fail "$which spectrum: row 1 is '$row1', not $pump MHz"
done

if [ "$fails" -ne 0 ]; then
  echo "$fails fault(s) in the $mode"
  exit 1
fi
echo "$mode: installed files in place; the installed torve reads the installed demo campaign"
