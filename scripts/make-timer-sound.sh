#!/usr/bin/env bash
# Makes the sound played when the answer time is up: two short bell-like
# tones, mono, 16-bit signed PCM (the sound player cannot decode the 32-bit
# float samples sox writes by default). Needs sox (Debian: sox).
# Usage: make-timer-sound.sh [output.wav]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-sound/时间到.wav}"

command -v sox >/dev/null || { echo "需要 sox：sudo apt-get install sox" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Each tone: a fundamental with a quieter octave, struck and dying away.
tone() {
  sox -n -r 44100 -c 1 -b 16 -e signed-integer "$tmp/$1.wav" \
      synth 0.45 sine "$2" sine "$(( $2 * 2 ))" remix 1-2 fade q 0.005 0.45 0.35 gain -n -3
}
tone high 988
tone low 784
sox -n -r 44100 -c 1 -b 16 -e signed-integer "$tmp/gap.wav" trim 0 0.08
sox "$tmp/high.wav" "$tmp/gap.wav" "$tmp/low.wav" -b 16 -e signed-integer "$out"
echo "已生成 $out"
