#!/usr/bin/env bash
# Accepts changed reference shots: reruns the reference-shot tests with QV_UPDATE_REFERENCES=1, which
# writes each shot that fails its comparison (or has no reference yet) over its committed reference and
# leaves the references of the shots within their tolerance alone, and lists the reference pictures
# that changed. Look at each listed picture before committing it, in a commit of its own
# whose message starts "References:".
# Usage: scripts/update-references.sh [BUILD_DIR [TEST_REGEX]]   (build/test and the ReferenceShotsTest
# suites unless given; the build folder must be configured, e.g. by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 2 ]; then
    echo "usage: scripts/update-references.sh [BUILD_DIR [TEST_REGEX]]" >&2
    exit 2
fi
build=${1:-build/test}
tests=${2:-^ReferenceShotsTest(\.|$)}

if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "update-references: $build is not configured; run scripts/test.sh first" >&2
    exit 1
fi
cmake --build "$build" --target frontend_tests quarvel-scripted

# The rewritten references are changes to the source tree on purpose: the check that the tests leave
# the tree as they found it is not run (-FA).
status=0
QV_UPDATE_REFERENCES=1 ctest --test-dir "$build" -R "$tests" -FA QvSourceTree --output-on-failure -j "$(nproc)" ||
    status=$?

mapfile -t folders < <(find tests -type d -name references | sort)
changed=$(git status --porcelain --untracked-files=all -- "${folders[@]}")
if [ -z "$changed" ]; then
    echo "update-references: no reference changed"
else
    echo "update-references: changed references (look at each before committing it):"
    echo "$changed"
fi
if [ "$status" -ne 0 ]; then
    echo "update-references: some shot tests failed; their references may not be rewritten" >&2
fi
exit "$status"
