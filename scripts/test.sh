#!/usr/bin/env bash
# Builds every library, test and benchmark under AddressSanitizer and UndefinedBehaviorSanitizer,
# then runs every test with CTest. With --optimized as the first argument it builds the libraries and
# tests optimized and without the sanitizers instead (build/release-tests, no benchmarks) and runs the
# same tests there: what passes only under the sanitizers' own allocator or timing shows up. That build
# compiles the game as scripts/run.sh does (Release), with warnings as errors: a warning the compiler
# gives only when it optimizes fails here before a newcomer's first run prints it. The tests' own
# sources are compiled at -O2 (see QV_TEST_OPTIMIZATION in cmake/Quarvel.cmake). Other arguments go to
# CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

variant=sanitized
if [ "${1:-}" = "--optimized" ]; then
    variant=optimized
    shift
fi

bash scripts/install-deps.sh

# The compiler cache stays in ccache's own folder, outside the clone (~/.cache/ccache unless configured),
# so a later run, even of a fresh clone at another path, compiles only what changed: paths below the
# clone are hashed relative to it, and the build folder's own path not at all.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

jobs=$(nproc)
started=$SECONDS
# A unity build: each target's sources compile in batches, which halves the compile time of a fresh
# build. In the sanitized build the libraries are compiled with -Og: the tests then run the game's code
# about four times faster (a whole game 106 s against 26 s) for a quarter more compile time of the
# libraries alone.
if [ "$variant" = optimized ]; then
    build=build/release-tests
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON -DQV_BUILD_TESTS=ON \
        -DQV_BUILD_BENCH=OFF -DQV_UNITY_BUILD=ON -DQV_TEST_OPTIMIZATION=-O2
else
    build=build/test
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_WERROR=ON -DQV_BUILD_TESTS=ON \
        -DQV_BUILD_BENCH=ON -DQV_UNITY_BUILD=ON -DQV_LIBRARY_OPTIMIZATION=-Og
fi
cmake --build "$build" -j "$jobs"
built=$SECONDS

# The leak checker's reading of dynamically loaded libraries' thread-local blocks (the GL driver's)
# mistakes glibc's layout for an old one at some addresses, and then crashes after a test passed,
# depending only on where things landed in memory; those blocks are not searched for pointers.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/leak-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# Two slots per processor: most tests wait on the loopback network most of the time, and the busy ones
# take two slots each (BUSY in cmake/Quarvel.cmake).
ctest --test-dir "$build" --output-on-failure -j "$((jobs * 2))" "$@" || status=$?
echo "$variant build $((built - started)) s, tests $((SECONDS - built)) s" | tee "$build/phase-times.txt"
echo "scripts/test-times.sh $build shows where the time went"
exit "$status"
