#!/usr/bin/env bash
# Writes the fuzz target's seed corpus into tests/fuzz/corpus/: a few milliseconds of sound
# from sox and ffmpeg in the layouts they write (plain PCM, WAVE_FORMAT_EXTENSIBLE with its
# 40-byte fmt, fact and LIST chunks, RF64), and odd headers built byte by byte. The files are
# committed; run this only to change them. Usage: tests/fuzz/make_corpus.sh
set -euo pipefail
cd "$(dirname "$0")"
out=corpus
rm -rf "$out"
mkdir -p "$out"

# --- written by sox and ffmpeg -------------------------------------------------------------
# 40 frames at 8 kHz; -bitexact keeps ffmpeg's output free of its version.
sine() { sox -n -r 8000 "$@" synth 0.005 sine 440; }
sine -b 16 -c 2 "$out/sox-s16-stereo.wav"
sine -b 24 -c 2 "$out/sox-s24-stereo-extensible-fact.wav"
sine -b 24 -c 2 -t wavpcm "$out/sox-s24-stereo-pcm.wav"
sine -b 16 -c 1 "$out/sox-s16-mono.wav"
sine -b 16 -c 6 "$out/sox-s16-6ch-extensible.wav"
sine -b 8 -c 2 "$out/sox-u8-stereo.wav"
sine -e floating-point -b 32 -c 2 "$out/sox-f32-stereo-fact.wav"

ff() { ffmpeg -nostdin -v error -f lavfi -i "sine=f=440:r=8000:d=0.005" -bitexact "$@"; }
ff -ac 2 -c:a pcm_s16le "$out/ffmpeg-s16-stereo.wav"
ff -ac 2 -c:a pcm_s24le "$out/ffmpeg-s24-stereo-extensible.wav"
ff -ac 2 -c:a pcm_s16le -metadata title=metadata "$out/ffmpeg-s16-stereo-list.wav"
ff -ac 2 -c:a pcm_s24le -rf64 always "$out/ffmpeg-s24-stereo-rf64.wav"
ff -ac 2 -c:a pcm_s16le -rf64 always "$out/ffmpeg-s16-stereo-rf64.wav"
ff -ac 2 -c:a pcm_f32le "$out/ffmpeg-f32-stereo-fact.wav"

# --- built byte by byte --------------------------------------------------------------------
# The bytes of the given values (0-255).
bytes() { local format="" v; for v; do format+=$(printf '\\%03o' "$v"); done; printf "$format"; }
le16() { bytes $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
# `count` bytes of a fixed, non-trivial pattern.
pattern() { local i values=(); for ((i = 0; i < $1; i++)); do values+=($(((i * 37 + 11) & 255))); done; bytes "${values[@]}"; }
# The 16-byte PCM fmt payload: channels, rate, bits (block align from them unless given).
fmt_payload() {
    local channels=$1 rate=$2 bits=$3 align=${4:-$(($1 * (($3 + 7) / 8)))}
    le16 1; le16 "$channels"; le32 "$rate"; le32 $((rate * align)); le16 "$align"; le16 "$bits"
}
chunk() { printf '%s' "$1"; le32 "$2"; }
# RIFF, a size the body really has, WAVE, then the body read from stdin.
riff() { local body; body=$(mktemp); cat >"$body"; { printf RIFF; le32 $(($(stat -c %s "$body") + 4)); printf WAVE; cat "$body"; } >"$out/$1"; rm -f "$body"; }

{ chunk JUNK 28; pattern 28; chunk "fmt " 16; fmt_payload 2 44100 16; chunk data 64; pattern 64; } |
    riff odd-junk-before-fmt.wav
# An odd-sized chunk and its pad byte between fmt and data.
{ chunk "fmt " 16; fmt_payload 2 48000 24; chunk abcd 3; pattern 3; printf '\0'; chunk data 60; pattern 60; } |
    riff odd-chunk-size-padded.wav
# An odd fmt size (17) with its pad byte.
{ chunk "fmt " 17; fmt_payload 2 48000 24; printf '\0\0'; chunk data 60; pattern 60; } |
    riff odd-fmt-size-17.wav
# Data sizes the file cannot hold, or none at all.
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk data 0xFFFFFFFF; pattern 64; } |
    riff odd-data-size-ffffffff.wav
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk data 0; pattern 64; } | riff odd-data-size-0.wav
{ chunk "fmt " 16; fmt_payload 2 48000 24; chunk data 600; pattern 60; } |
    riff odd-data-size-past-end.wav
# Stereo data that ends inside a frame, and inside a sample.
{ chunk "fmt " 16; fmt_payload 2 48000 24; chunk data 63; pattern 63; } | riff odd-half-frame-24.wav
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk data 63; pattern 63; } | riff odd-half-frame-16.wav
# A fact chunk larger than the 4 bytes the reader expects, and one not followed by data.
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk fact 8; le32 16; le32 0; chunk data 64; pattern 64; } |
    riff odd-fact-size-8.wav
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk fact 4; le32 16; chunk LIST 4; printf INFO; chunk data 64; pattern 64; } |
    riff odd-fact-then-list.wav
# data before fmt; no data chunk; a huge fmt size; a 24-bit sample in a 4-byte container.
{ chunk data 64; pattern 64; chunk "fmt " 16; fmt_payload 2 44100 16; } | riff odd-data-before-fmt.wav
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk LIST 4; printf INFO; } | riff odd-no-data.wav
{ chunk "fmt " 0x7FFFFFFF; fmt_payload 2 44100 16; chunk data 64; pattern 64; } |
    riff odd-fmt-size-huge.wav
{ chunk "fmt " 16; fmt_payload 2 48000 24 8; chunk data 64; pattern 64; } |
    riff odd-24-bit-in-4-bytes.wav
# Rates and channel counts at the edges of their fields.
{ chunk "fmt " 16; fmt_payload 2 0 16; chunk data 64; pattern 64; } | riff odd-rate-0.wav
{ chunk "fmt " 16; le16 1; le16 2; le32 0xFFFFFFFF; le32 0; le16 4; le16 16; chunk data 64; pattern 64; } |
    riff odd-rate-max.wav
{ chunk "fmt " 16; le16 1; le16 0xFFFF; le32 8000; le32 0; le16 0xFFFF; le16 16; chunk data 64; pattern 64; } |
    riff odd-channels-ffff.wav
# Cut short: inside the RIFF header, inside fmt, right after the data header.
head -c 10 "$out/sox-s16-stereo.wav" >"$out/odd-truncated-riff.wav"
head -c 30 "$out/sox-s16-stereo.wav" >"$out/odd-truncated-fmt.wav"
head -c 44 "$out/sox-s16-stereo.wav" >"$out/odd-truncated-no-samples.wav"
: >"$out/odd-empty.wav"

echo "$(ls "$out" | wc -l) files in tests/fuzz/$out, $(du -sb "$out" | cut -f1) bytes"
