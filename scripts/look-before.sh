#!/usr/bin/env bash
# Draws the scenes of the look's reference shots with another data folder (an earlier look, e.g.
# `git archive <commit> data | tar -x -C /tmp/old` gives /tmp/old/data) and writes each shot, under its
# reference's name, to an output folder. It runs the reference-shot cases of the frontend tests with
# QV_SHOTS_DATA and QV_SHOTS_OUTPUT set, which makes them write their shots instead of comparing them;
# a case that cannot reach its scene with that data fails and is named at the end.
# Usage: scripts/look-before.sh DATA_DIR OUTPUT_DIR [BUILD_DIR]   (build/test unless given; build the
# frontend_tests and quarvel-scripted targets there first, e.g. with scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: scripts/look-before.sh DATA_DIR OUTPUT_DIR [BUILD_DIR]" >&2
    exit 2
fi
data=$1
output=$2
build=${3:-build/test}
program=$build/tests/game/frontend/frontend_tests

if [ ! -f "$data/gameRules.cfg" ]; then
    echo "look-before: $data is no data folder (it holds no gameRules.cfg)" >&2
    exit 1
fi
if [ ! -x "$program" ] || [ ! -x "$build/tests/game/frontend/quarvel-scripted" ]; then
    echo "look-before: build frontend_tests and quarvel-scripted in $build first" >&2
    exit 1
fi
mkdir -p "$output"
data=$(realpath "$data")
output=$(realpath "$output")
program=$(realpath "$program")

# The cases whose shots make up the look: the menu backdrop, the globe and the board mid-explosion;
# the globe of six; shield domes; the dead city's halo; a rival's tombstone; missiles of each kind in
# flight and an interceptor; a black hole.
cases=(
    TheMenuBackdropTheGlobeOfAMatchAndItsBoardWhileASlideIsDraggedAndAComboExplodes
    TheGlobeOfASixPlayerMatch
    AShieldRaisedOverEachCityOfTheTutorialsMatch
    ADeadCityWithItsHaloWhileMissilesFlyRoundIt
    ARivalsTombstoneWhereTheCityOfTheKilledBotStood
    MissilesInFlightBetweenTheCitiesOfAMatch
    EachAttackMissileKindInFlightOneRunPerAttackLevel
    AnInterceptorMeetingAMissileOnItsWayToTheLocalCity
    ABlackHoleOverARivalsCity
)

# Each case runs in a working folder of its own (a LAN host links the data folder there), three at once.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_case() {
    local name=$1
    mkdir -p "$work/$name"
    if (cd "$work/$name" && SDL_VIDEODRIVER=offscreen QV_SHOTS_DATA="$data" QV_SHOTS_OUTPUT="$output" \
        "$program" --gtest_filter="ReferenceShotsTest.$name" >"$work/$name.log" 2>&1); then
        echo "drew $name"
    else
        echo "FAILED $name (its output: $output/$name.failed.log)"
        cp "$work/$name.log" "$output/$name.failed.log"
    fi
}
export -f run_case
export work data output program
printf '%s\n' "${cases[@]}" | xargs -P 3 -I{} bash -c 'run_case {}' | tee "$work/summary"
echo "pictures in $output:"
ls "$output"
! grep -q '^FAILED' "$work/summary"
