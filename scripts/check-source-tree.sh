#!/usr/bin/env bash
# Checks that the tests leave nothing in the source tree. ctest runs it twice: "note" before any test
# starts, which writes down what `git status` shows (untracked and ignored files included, each file with
# its content's hash), and "compare" after every test has ended, which fails naming each file made or
# changed since. Build folders (a folder holding CMakeCache.txt, and the one given) are left out, and so
# is what was there before the run, so a tree with work of its own in progress passes as long as the
# tests add nothing to it.
# Without git, or where the source tree is not a git checkout of its own, there is nothing to compare:
# "note" says so and passes, and "compare" says so and exits 77, which ctest counts as skipped.
# Usage: scripts/check-source-tree.sh note|compare SOURCE_DIR NOTE_FILE [BUILD_DIR]
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ] || { [ "$1" != note ] && [ "$1" != compare ]; }; then
    echo "usage: scripts/check-source-tree.sh note|compare SOURCE_DIR NOTE_FILE [BUILD_DIR]" >&2
    exit 2
fi
step=$1
root=$(cd "$2" && pwd -P)
noteFile=$3
buildDir=""
if [ $# -eq 4 ] && [ -d "$4" ]; then
    buildDir=$(cd "$4" && pwd -P)
fi
SKIPPED=77

# Why the tree cannot be checked, or nothing when it can.
whyNotChecked() {
    if ! command -v git > /dev/null 2>&1; then
        echo "git is not installed"
        return
    fi
    local top
    if ! top=$(git -C "$root" rev-parse --show-toplevel 2>&1); then
        echo "$root is not a git checkout git can read ($(head -n 1 <<< "$top"))"
        return
    fi
    top=$(cd "$top" && pwd -P)
    if [ "$top" != "$root" ]; then
        echo "$root is not a git checkout of its own (it lies inside $top)"
    fi
}

declare -A buildFolderCache=()
# True when the path (relative to the root) lies in a build folder.
inBuildFolder() {
    local dir=$1
    dir=${dir%/}
    while [ -n "$dir" ] && [ "$dir" != . ]; do
        if [ -z "${buildFolderCache[$dir]+set}" ]; then
            if [ -e "$root/$dir/CMakeCache.txt" ] || [ "$root/$dir" = "$buildDir" ]; then
                buildFolderCache[$dir]=1
            else
                buildFolderCache[$dir]=0
            fi
        fi
        [ "${buildFolderCache[$dir]}" = 1 ] && return 0
        [[ $dir == */* ]] || break
        dir=${dir%/*}
    done
    return 1
}

# One sorted line per file or folder git shows outside build folders: its status, its path and, for a
# file, the hash of its content, so a file changed again by a test shows as well.
treeState() {
    local line path i
    local -a statuses=() paths=() files=() hashes=()
    while IFS= read -r -d '' line; do
        path=${line:3}
        inBuildFolder "$path" && continue
        statuses+=("${line:0:2}")
        paths+=("$path")
        if [ -f "$root/$path" ] && [ ! -L "$root/$path" ] && [[ $path != *$'\n'* ]]; then
            files+=("$path")
        fi
    done < <(git -C "$root" status --porcelain=v1 -z --untracked-files=all --ignored=matching --no-renames)
    declare -A hashOf=()
    if [ ${#files[@]} -gt 0 ]; then
        mapfile -t hashes < <(printf '%s\n' "${files[@]}" | git -C "$root" hash-object --stdin-paths)
        for i in "${!files[@]}"; do
            hashOf[${files[$i]}]=${hashes[$i]:--}
        done
    fi
    for i in "${!paths[@]}"; do
        printf '%s %s %s\n' "${statuses[$i]}" "${paths[$i]}" "${hashOf[${paths[$i]}]:--}"
    done | LC_ALL=C sort
}

reason=$(whyNotChecked)
if [ "$step" = note ]; then
    mkdir -p "$(dirname "$noteFile")"
    if [ -n "$reason" ]; then
        echo "check-source-tree: $reason; the tests' leftovers in the source tree are not checked"
        printf 'unchecked\n' > "$noteFile"
        exit 0
    fi
    { printf 'checked\n'; treeState; } > "$noteFile"
    exit 0
fi

if [ -n "$reason" ]; then
    echo "check-source-tree: $reason; the tests' leftovers in the source tree are not checked"
    exit $SKIPPED
fi
if [ ! -f "$noteFile" ] || [ "$(head -n 1 "$noteFile")" != checked ]; then
    echo "check-source-tree: no note of the tree from before the tests ($noteFile); nothing to compare"
    exit $SKIPPED
fi
left=$(LC_ALL=C comm -13 <(tail -n +2 "$noteFile") <(treeState) | sed 's/ [^ ]*$//')
if [ -n "$left" ]; then
    echo "check-source-tree: made or changed in the source tree while the tests ran (git status):"
    echo "$left"
    exit 1
fi
echo "check-source-tree: the tests left nothing in $root"
