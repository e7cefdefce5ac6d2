#!/bin/sh
# Every parallel build the README gives takes JOBS, as the scripts do, so a
# newcomer's JOBS=2 holds for the examples and the install roads too.
#   readme_jobs.sh <source folder>
set -eu
README=$1/README.md
fail() { echo "FAIL: $*" >&2; exit 1; }
lines=$(grep -n -e "--parallel" "$README") || fail "the README gives no parallel build"
# shellcheck disable=SC2016
other=$(printf '%s\n' "$lines" | grep -v -F -- '--parallel "${JOBS:-$(nproc)}"' || true)
[ -z "$other" ] || fail "parallel builds that do not take JOBS: $other"
echo PASS
