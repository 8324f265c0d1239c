# shellcheck shell=bash
# Shared by the packaging checks: a fault counter with its message prefix, and a scratch
# directory removed when the check ends. Source it after setting `label`.
fails=0
fail() {
  echo "${label:?}: $*"
  fails=$((fails + 1))
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/torve-check-XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
