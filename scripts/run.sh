#!/usr/bin/env bash
# Builds the game in release mode and starts it from the project folder, where its data lives.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

game="$build/game/frontend/quarvel"
if [ ! -x "$game" ]; then
    echo "The game's entry point is not built yet: the engine and game libraries build, but nothing runs them." >&2
    exit 1
fi
exec "$game" "$@"
