#!/usr/bin/env bash
# Shows that scripts/check-source-tree.sh names what a run leaves in a source tree and nothing else: in
# a small git checkout made here, with a build folder and work in progress of its own, a run adds a
# file, a folder, an ignored log and a change to a tracked file, and writes into the build folders.
# A folder that is no git checkout is skipped with its reason. Without git there is nothing to show,
# and the test is skipped (77).
# Usage: tests/scripts/check-source-tree-test.sh SOURCE_DIR
set -euo pipefail
check="$1/scripts/check-source-tree.sh"
if ! command -v git > /dev/null 2>&1; then
    echo "check-source-tree-test: git is not installed"
    exit 77
fi
scratch=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/tree"
mkdir -p "$tree/src" "$tree/build/test" "$tree/out"
cd "$tree"
printf '/build/\n*.log\n' > .gitignore
printf 'one\n' > src/kept.cpp
printf 'two\n' > src/edited.cpp
git init -q .
git add -A
git -c user.name=test -c user.email=test@localhost commit -q -m start
# Work in progress before the run, and the build folders.
printf 'three\n' > src/edited.cpp
printf 'draft\n' > notes.txt
touch build/test/CMakeCache.txt out/CMakeCache.txt old.log

failed=0
# The status and the output, a glob pattern (git words its own errors).
expect() {
    local what=$1 wantStatus=$2 wantOutput=$3 status=0 output
    output=$("${@:4}" 2>&1) || status=$?
    # shellcheck disable=SC2053
    if [ "$status" != "$wantStatus" ] || [[ $output != $wantOutput ]]; then
        printf 'check-source-tree-test: %s: status %s, output:\n%s\nwanted status %s, output:\n%s\n' \
            "$what" "$status" "$output" "$wantStatus" "$wantOutput"
        failed=1
    fi
}

expect "note" 0 "" "$check" note "$tree" "$scratch/note.txt"
expect "nothing left" 0 "check-source-tree: the tests left nothing in $tree" \
    "$check" compare "$tree" "$scratch/note.txt"

# What a run leaves behind.
mkdir -p "SuiteName.TestName/media"
printf 'wav' > "SuiteName.TestName/media/mix.wav"
printf 'x' > stray.cfg
printf 'line\r\n' > tamsic.log
printf 'line\r\n' >> old.log
printf 'one more\n' >> src/kept.cpp
printf 'four\n' > src/edited.cpp
touch build/test/made.txt out/made.txt
expect "leftovers" 1 "check-source-tree: made or changed in the source tree while the tests ran (git status):
 M src/edited.cpp
 M src/kept.cpp
!! old.log
!! tamsic.log
?? SuiteName.TestName/media/mix.wav
?? stray.cfg" "$check" compare "$tree" "$scratch/note.txt"

mkdir "$scratch/plain"
expect "not a checkout, note" 0 \
    "check-source-tree: $scratch/plain is not a git checkout git can read (*); the tests' leftovers in the source tree are not checked" \
    "$check" note "$scratch/plain" "$scratch/plain-note.txt"
expect "not a checkout, compare" 77 \
    "check-source-tree: $scratch/plain is not a git checkout git can read (*); the tests' leftovers in the source tree are not checked" \
    "$check" compare "$scratch/plain" "$scratch/plain-note.txt"
expect "inside another checkout" 77 \
    "check-source-tree: $tree/src is not a git checkout of its own (it lies inside $tree); the tests' leftovers in the source tree are not checked" \
    "$check" compare "$tree/src" "$scratch/note.txt"
exit $failed
