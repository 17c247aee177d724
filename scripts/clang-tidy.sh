#!/usr/bin/env bash
# Runs the checks of .clang-tidy over every source of the libraries and programs (platform/, engine/,
# game/, tools/) that a build folder compiles, in parallel, and fails on any finding.
# Usage: scripts/clang-tidy.sh [build folder]   (build/test unless given; it must be configured)
# QV_JOBS sets how many run at once (every processor unless set).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/test}
database=$build/compile_commands.json
if [ ! -f "$database" ]; then
    echo "clang-tidy.sh: $database is missing; configure $build with CMake first" >&2
    exit 2
fi

runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [ -z "$runner" ]; then
    echo "clang-tidy.sh: run-clang-tidy is missing; scripts/install-deps.sh installs it" >&2
    exit 2
fi

# The database names each source by its absolute path below the folder CMake was configured from.
source_dir=$(sed -n 's/^Quarvel_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
if [ -z "$source_dir" ]; then
    echo "clang-tidy.sh: $build/CMakeCache.txt does not name the source folder" >&2
    exit 2
fi
# A unity build's database names its batch files, not the sources: the checks take the database of a
# folder configured beside it with the same options but without batches (configured, never built).
if grep -qiE '^QV_UNITY_BUILD:[A-Z]*=(ON|TRUE|YES|Y|1)$' "$build/CMakeCache.txt"; then
    settings='CMAKE_C_COMPILER\|CMAKE_CXX_COMPILER\|CMAKE_BUILD_TYPE\|QV_SANITIZE\|QV_WERROR\|QV_BUILD_TESTS\|QV_BUILD_BENCH'
    options=$(sed -n "s/^\($settings\):[A-Z]*=\(.*\)\$/-D\1=\2/p" "$build/CMakeCache.txt")
    # shellcheck disable=SC2086 # one option a word
    cmake -S "$source_dir" -B "$build-sources" -G Ninja -DQV_UNITY_BUILD=OFF $options >/dev/null
    build=$build-sources
    database=$build/compile_commands.json
fi
folder=$(printf '%s' "$source_dir" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
sources="^$folder/(platform|engine|game|tools)/.*\\.cpp\$"
count=$(grep -cE "\"file\": \"$folder/(platform|engine|game|tools)/" "$database" || true)
if [ "$count" -eq 0 ]; then
    echo "clang-tidy.sh: $database names none of the project's sources; nothing would be checked" >&2
    exit 2
fi
jobs=${QV_JOBS:-$(nproc)}
echo "clang-tidy: $count sources of $build, $jobs at a time"

# The database may come from GCC, whose warning options clang does not all know. The runner prints
# every command line and clang's warning counts; only the findings are kept.
started=$SECONDS
set +e +o pipefail
"$runner" -p "$build" -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option "$sources" 2>&1 \
    | sed -e 's/\x1b\[[0-9;]*m//g' \
    | grep -vE '^(clang-tidy(-[0-9]+)? |[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$|Suppressed [0-9]+ warnings)'
status=${PIPESTATUS[0]}
set -e -o pipefail
if [ "$status" -ne 0 ]; then
    echo "clang-tidy: findings above ($((SECONDS - started)) s)" >&2
    exit 1
fi
echo "clang-tidy: no finding ($((SECONDS - started)) s)"
