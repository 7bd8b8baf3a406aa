#!/usr/bin/env bash
# lyrabox-player carries nothing of the simulator: no scripted answers, no
# misbehaviours, no clock playback. Checked on the linked programs' own
# symbols; roomplayer-sim must show them, so that a stripped or empty symbol
# table cannot pass for a clean player.
# Usage: check_no_simulator.sh PLAYER SIMULATOR
set -euo pipefail
player=$1
simulator=$2
pattern='TScriptedRoomPlayer|TSimScript|TScriptRule|TClockPlayback|TReplyPlan|WriteReply\(|ActionName\('

# Read whole before matching: grep -q leaving early would fail the pipe.
simulator_symbols=$(nm -C --defined-only "$simulator")
player_symbols=$(nm -C --defined-only "$player")

if ! grep -Eq "$pattern" <<<"$simulator_symbols"; then
    echo "FAIL: no simulator symbol found in $simulator: the check cannot see them" >&2
    exit 1
fi
found=$(grep -E "$pattern" <<<"$player_symbols" || true)
if [ -n "$found" ]; then
    echo "FAIL: lyrabox-player carries the simulator's code:" >&2
    echo "$found" | head -20 >&2
    exit 1
fi
echo "lyrabox-player carries nothing of the simulator"
