#!/usr/bin/env bash
# Prints where the last build and test run of a build folder spent their time: the build and test
# phases, then the ten slowest of each: targets by compile time (the sum over their sources, which
# is what a machine with few cores pays), links, and test binaries and ctest entries by run time.
# Usage: scripts/test-times.sh [BUILD_DIR]   (build/test unless given; run after scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/test}
ninja_log=$build/.ninja_log
test_log=$build/Testing/Temporary/LastTest.log
top=${QV_TIMES_TOP:-10}

if [ ! -f "$ninja_log" ]; then
    echo "test-times: no $ninja_log; build first (scripts/test.sh)" >&2
    exit 1
fi

# Ninja appends every build to its log and a build's lines come in the order its steps ended, so a
# build starts after a line whose end time is lower than the one before it. The last build that
# compiled or linked something is shown, not a later one that only checked the source folders.
last_build=$(mktemp)
trap 'rm -f "$last_build"' EXIT
awk -F'\t' '
    function keep(    i) { if (!real) return; m = n; for (i = 1; i <= n; ++i) kept[i] = lines[i] }
    /^#/ { next }
    {
        if (n > 0 && $2 + 0 < previous) { keep(); n = 0; real = 0 }
        previous = $2 + 0; lines[++n] = $0
        if ($4 !~ /(verify_globs|build\.ninja)$/) real = 1
    }
    END { keep(); for (i = 1; i <= m; ++i) print kept[i] }
' "$ninja_log" >"$last_build"

seconds() { awk '{ printf "%8.1f s", $1 / 1000 }'; }

# The target of a step: "<dir>/CMakeFiles/<target>.dir/<source>.o" compiles for <target>; any other
# output is the target itself (a library or a program) being linked or archived.
awk -F'\t' '
    function target(output,    parts, n, i) {
        n = split(output, parts, "/")
        for (i = 1; i <= n; ++i)
            if (parts[i] ~ /\.dir$/) return substr(parts[i], 1, length(parts[i]) - 4)
        return parts[n]
    }
    {
        start = $1; end = $2; output = $4
        if (first == "" || start < first) first = start
        if (end > last) last = end
        steps++
        if (output ~ /\.(o|gch|pch)$/) { compile[target(output)] += end - start; compileTotal += end - start; objects++ }
        else if (output ~ /\.a$/) { archiveTotal += end - start }
        else if (output !~ /(\.cmake|\.ninja|\.txt|\.json)$/) { link[output] += end - start; linkTotal += end - start }
    }
    END {
        printf "build: %d steps, %.1f s wall; compiling %d objects %.1f s, linking %.1f s, archiving %.1f s (summed over jobs)\n",
            steps, (last - first) / 1000, objects, compileTotal / 1000, linkTotal / 1000, archiveTotal / 1000
        for (t in compile) printf "compile\t%d\t%s\n", compile[t], t > "/dev/stderr"
        for (t in link) printf "link\t%d\t%s\n", link[t], t > "/dev/stderr"
    }
' "$last_build" 2>"$last_build.steps"
trap 'rm -f "$last_build" "$last_build.steps"' EXIT

for kind in compile link; do
    echo
    echo "slowest $top targets by $kind time:"
    awk -F'\t' -v kind="$kind" '$1 == kind { print $2 "\t" $3 }' "$last_build.steps" | sort -rn | head -n "$top" |
        while IFS=$'\t' read -r ms name; do
            printf '%s  %s\n' "$(echo "$ms" | seconds)" "$name"
        done
done

if [ -f "$build/phase-times.txt" ]; then
    echo "last scripts/test.sh: $(cat "$build/phase-times.txt")"
fi

echo
if [ ! -f "$test_log" ]; then
    echo "tests: no $test_log; run the tests first (scripts/test.sh)"
    exit 0
fi

# LastTest.log holds each ctest entry's command (its binary first) and time, and the run's start and end.
awk -v top="$top" '
    /^Start testing: / { sub(/^Start testing: /, ""); started = $0 }
    /^End testing: / { sub(/^End testing: /, ""); ended = $0 }
    /^[0-9]+\/[0-9]+ Testing: / { name = $3 }
    /^Command: / { binary = $2; gsub(/"/, "", binary); n = split(binary, parts, "/"); binary = parts[n] }
    /^Test time = / {
        time = $4 + 0
        tests++; total += time
        byTest[name] = time; byBinary[binary] += time; countOf[binary]++
    }
    END {
        printf "ctest entries (a suite each, or one long test): %d run, %.1f s summed over jobs (started %s, ended %s)\n", tests, total, started, ended
        for (b in byBinary) printf "binary\t%.2f\t%s (%d entries)\n", byBinary[b], b, countOf[b] > "/dev/stderr"
        for (t in byTest) printf "test\t%.2f\t%s\n", byTest[t], t > "/dev/stderr"
    }
' "$test_log" 2>"$last_build.steps"

for kind in binary test; do
    label="entries (suites or long tests)"
    [ "$kind" = binary ] && label="test binaries (summed over their tests)"
    echo
    echo "slowest $top $label by run time:"
    awk -F'\t' -v kind="$kind" '$1 == kind { print $2 "\t" $3 }' "$last_build.steps" | sort -rn | head -n "$top" |
        while IFS=$'\t' read -r s name; do
            printf '%8.1f s  %s\n' "$s" "$name"
        done
done
