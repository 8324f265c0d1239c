#!/usr/bin/env bash
# The manual pages format without a warning, every option that `torve --help` prints is
# described in torve(1) and in the README (and torve(1) describes no other), --help gives
# each option one line, and the desktop entry and the icon are valid files.
#
# usage: tests/packaging/check_docs.sh SOURCE_DIR TORVE_BINARY
set -u
src=$1
torve=$2
export label=DOCS
# shellcheck source=tests/packaging/common.sh
. "$(dirname "$0")/common.sh"

# Messages in plain English and no complaint about a locale the machine lacks.
export LC_ALL=C
for page in "$src"/doc/*.1; do
  if ! timeout 60 groff -man -ww -z "$page" >"$scratch/groff.txt" 2>&1; then
    fail "groff fails on $page"
  fi
  [ -s "$scratch/groff.txt" ] && fail "groff warns on $page: $(cat "$scratch/groff.txt")"
  if command -v man >/dev/null; then
    MANWIDTH=80 timeout 60 man --warnings -l "$page" >/dev/null 2>"$scratch/man.txt" ||
      fail "man cannot show $page"
    [ -s "$scratch/man.txt" ] && fail "man warns on $page: $(cat "$scratch/man.txt")"
  fi
done

# The options, as --help prints them: one line each, "  --name" first.
timeout 30 "$torve" --help >"$scratch/help.txt" 2>&1 || fail "torve --help fails"
grep -E '^[[:space:]]' "$scratch/help.txt" | grep -vE '^  --[a-z]' |
  while IFS= read -r line; do echo "DOCS: --help line that is no option of its own: '$line'"; done |
  tee "$scratch/cont.txt"
[ -s "$scratch/cont.txt" ] && fails=$((fails + 1))
# Every option line fits a terminal of 80 columns.
awk '/^  --/ && length($0) > 80 { print "DOCS: --help line of " length($0) " characters: " $0 }' \
  "$scratch/help.txt" | tee "$scratch/wide.txt"
[ -s "$scratch/wide.txt" ] && fails=$((fails + 1))
sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' "$scratch/help.txt" | sort >"$scratch/help_opts.txt"
[ "$(wc -l <"$scratch/help_opts.txt")" -ge 5 ] || fail "torve --help lists too few options"
dups=$(uniq -d "$scratch/help_opts.txt")
[ -z "$dups" ] || fail "--help lists an option twice: $dups"

# The options torve(1) describes: the heading of each tagged paragraph of OPTIONS.
awk '/^\.SH /{ in_opts = ($0 ~ /^\.SH OPTIONS/) } in_opts && prev == ".TP" { print } { prev = $0 }' \
  "$src/doc/torve.1" | sed 's/\\-/-/g' | sed -n 's/^[^-]*\(--[a-z][a-z-]*\).*/\1/p' |
  sort >"$scratch/man_opts.txt"
while IFS= read -r opt; do
  grep -qxF -- "$opt" "$scratch/man_opts.txt" || fail "$opt (torve --help) is not described in doc/torve.1"
  grep -qF -- "\`$opt" "$src/README.md" || fail "$opt (torve --help) is not in README.md"
done <"$scratch/help_opts.txt"
while IFS= read -r opt; do
  grep -qxF -- "$opt" "$scratch/help_opts.txt" || fail "doc/torve.1 describes $opt, which torve --help does not list"
done <"$scratch/man_opts.txt"

# The desktop entry: valid, and the program it starts needs no terminal.
desktop=$src/packaging/torve.desktop
if command -v desktop-file-validate >/dev/null; then
  timeout 30 desktop-file-validate "$desktop" >"$scratch/desktop.txt" 2>&1 || fail "desktop-file-validate rejects $desktop"
  grep -iE 'error|warning' "$scratch/desktop.txt" && fail "desktop-file-validate complains about $desktop"
else
  fail "desktop-file-validate is missing (package desktop-file-utils)"
fi
for want in 'Type=Application' 'Exec=torve' 'Icon=torve' 'Terminal=false' 'Categories=Science;Physics;Education;'; do
  grep -qxF "$want" "$desktop" || fail "$desktop lacks $want"
done

# The icon is well-formed SVG.
timeout 30 xmllint --noout "$src/packaging/torve.svg" || fail "packaging/torve.svg is not well-formed"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$src/packaging/torve.svg" || fail "torve.svg is no SVG"

if [ "$fails" -ne 0 ]; then
  echo "$fails fault(s) in the documentation and desktop files"
  exit 1
fi
echo "docs: manual pages, options, desktop entry and icon in order"
