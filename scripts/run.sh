#!/usr/bin/env bash
# Builds the game in release mode and starts it in build/run, a working directory that links to the
# project's data. Ctrl-C or SIGTERM closes the game's window, which ends it in order.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The game is compiled as the optimized test build compiles and checks it: Release, in unity batches
# (which also halves a fresh build's time).
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
    -DQV_UNITY_BUILD=ON
cmake --build "$build" -j "$(nproc)"

game="$PWD/$build/game/frontend/quarvel"
# The game reads "gameRules.cfg" and "data/" from its working directory and writes its log there, so it
# runs in a folder of the build that links to the project's data.
run=build/run
mkdir -p "$run"
ln -sfn "$PWD/data" "$run/data"
ln -sfn "$PWD/data/gameRules.cfg" "$run/gameRules.cfg"
cd "$run"
exec "$game" "$@"
