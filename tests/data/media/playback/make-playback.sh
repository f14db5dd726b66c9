#!/bin/sh
# Makes the one-second sounds and videos the playback tests put into a bank.
# Run once, by hand, where ffmpeg is installed; the tests read the files kept
# beside this script and never make them.
set -eu
cd "$(dirname "$0")"
tone="sine=frequency=660:duration=1:sample_rate=22050"
picture="testsrc=size=160x120:rate=25:duration=1"
ffmpeg -v error -y -f lavfi -i "$tone" -c:a pcm_s16le -ac 1 tone.wav
ffmpeg -v error -y -f lavfi -i "$tone" -c:a libvorbis -ac 1 -q:a 0 tone.ogg
ffmpeg -v error -y -f lavfi -i "$tone" -c:a libmp3lame -ac 1 -b:a 32k tone.mp3
# faststart: the index first, as a presenter's exported clip usually has it.
ffmpeg -v error -y -f lavfi -i "$picture" -f lavfi -i "$tone" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -profile:v baseline -c:a aac -b:a 32k -ac 1 -shortest -movflags +faststart clip.mp4
# The index at the end, as a phone's camera writes it: the player seeks there first.
ffmpeg -v error -y -f lavfi -i "$picture" -f lavfi -i "$tone" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -profile:v baseline -c:a aac -b:a 32k -ac 1 -shortest clip-index-last.mp4
ffmpeg -v error -y -f lavfi -i "$picture" -f lavfi -i "$tone" -c:v libvpx -b:v 200k -c:a libvorbis -ac 1 \
  -shortest clip.webm
