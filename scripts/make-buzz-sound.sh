#!/usr/bin/env bash
# Makes the sound played when a team wins the buzz: one short, rasping buzz,
# low and square where the sound at zero is two clear bell tones, so the hall
# tells them apart at once. Mono, 16-bit signed PCM (the sound player cannot
# decode the 32-bit float samples sox writes by default). Needs sox (Debian: sox).
# Usage: make-buzz-sound.sh [output.wav]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-sound/抢答.wav}"

command -v sox >/dev/null || { echo "需要 sox：sudo apt-get install sox" >&2; exit 1; }

# Two square waves a little apart beat against each other; the sharp attack
# makes the press feel immediate, the short tail keeps it out of the answer.
sox -n -r 44100 -c 1 -b 16 -e signed-integer "$out" \
    synth 0.3 square 196 square 207 remix 1-2 fade q 0.002 0.3 0.06 gain -n -4
echo "已生成 $out"
