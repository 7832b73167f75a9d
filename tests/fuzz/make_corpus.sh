#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora into tests/fuzz/corpus/. The files are committed;
# run this only to change them. Usage: tests/fuzz/make_corpus.sh
#   wav/          (the form, the tag chunk walk, the stream source) a few milliseconds of
#                 sound from sox and ffmpeg in the layouts they write (plain PCM,
#                 WAVE_FORMAT_EXTENSIBLE with its 40-byte fmt, fact, LIST and bext chunks,
#                 RF64), tag chunks before and after the samples, and odd headers built byte
#                 by byte
#   cli_options/  command lines of s32conv-cli, the arguments separated by NUL bytes
#   audio_magic/  the first bytes of FLAC, Ogg, MP3 and AIFF files, tagged and not
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus
out=corpus/wav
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
ff -ac 2 -c:a pcm_s24le -write_bext 1 -metadata title=metadata -metadata encoded_by=fuzz \
    "$out/ffmpeg-s24-stereo-bext-list.wav"
ff -ac 2 -c:a pcm_s16le -rf64 always -write_bext 1 -metadata title=metadata \
    "$out/ffmpeg-s16-stereo-rf64-bext-list.wav"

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
# Tag chunks: before the data and after the samples (an odd data size and its pad byte),
# every kept id among others, one that runs past the end, after data of size 0 (a stream's)
# and after RF64 samples whose ds64 size the data size field defers to.
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk LIST 17; printf INFOINAM; le32 5; printf 'abcd\0\0';
  chunk data 63; pattern 63; printf '\0'; chunk bext 5; pattern 5; printf '\0'; chunk "id3 " 4; pattern 4; } |
    riff tags-list-before-bext-id3-after.wav
{ chunk JUNK 6; pattern 6; chunk "fmt " 16; fmt_payload 2 48000 24; chunk iXML 3; printf '<a>\0';
  chunk "cue " 4; le32 0; chunk fact 4; le32 10; chunk data 60; pattern 60;
  chunk "ID3 " 2; pattern 2; chunk smpl 4; pattern 4; chunk LIST 4; printf INFO; } |
    riff tags-every-id.wav
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk data 64; pattern 64; chunk LIST 4; printf INFO;
  chunk bext 4000; pattern 40; } | riff tags-after-past-end.wav
{ chunk "fmt " 16; fmt_payload 2 44100 16; chunk LIST 4; printf INFO; chunk data 0; pattern 64;
  chunk LIST 4; printf INFO; } | riff tags-data-size-0.wav
{ printf RF64; le32 0xFFFFFFFF; printf WAVE; chunk ds64 28; le32 100; le32 0; le32 64; le32 0; le32 16; le32 0; le32 0;
  chunk "fmt " 16; fmt_payload 2 44100 16; chunk data 0xFFFFFFFF; pattern 64; chunk LIST 4; printf INFO; } \
    >"$out/tags-rf64-ds64.wav"
# Cut short: inside the RIFF header, inside fmt, right after the data header.
head -c 10 "$out/sox-s16-stereo.wav" >"$out/odd-truncated-riff.wav"
head -c 30 "$out/sox-s16-stereo.wav" >"$out/odd-truncated-fmt.wav"
head -c 44 "$out/sox-s16-stereo.wav" >"$out/odd-truncated-no-samples.wav"
: >"$out/odd-empty.wav"


# --- command lines -------------------------------------------------------------------------
out=corpus/cli_options
mkdir -p "$out"
# The arguments after the program's name, NUL between them.
line() { local name=$1 arg; shift; { printf '%s' "$1"; shift; for arg; do printf '\0%s' "$arg"; done; } >"$out/$name"; }
line convert -o take1_s32.wav take1.wav
line four-channel-mode-limit -4 --ch34 mono-inverted -t 30 -y take1.wav
line batch-jobs-folder -j 4 -d s32 takes/a.wav takes/b.wav takes/c.wav
line stdin-to-file -o take1_32bit.wav -
line stdin-to-stdout -4 --ch34=mono-inverted2 --zero-ch12 -o - -
line attached-values -t2.5 -j2 -ds32 -oout.wav in.wav
line bundled -4yq --ch34 stereo in.wav
line bundled-value -4yt30 in.wav
line long-prefixes --four --ch34=mono --zero --long=open --keep --sync --out=o.wav in.wav
line long-spelled-out --four-channel --output-dir=out --seconds=10 --jobs=8 --quiet --yes a.wav b.wav
line inspect -n -4 --ch34 mono -t 1 --no-rf64 in.wav
line inspect-stdin --inspect -
line end-of-options -o out.wav -- -dash.wav
line help --help
line version -V
line ambiguous --s in.wav
line missing-value in.wav -t
line unknown-in-cluster -4x in.wav
line bad-jobs -j 0 in.wav
line bad-seconds -t 1e99 in.wav
line two-stdin -o - - -
line no-input -y

# --- starts of other audio files -----------------------------------------------------------
out=corpus/audio_magic
mkdir -p "$out"
# The first 64 bytes of a short file that ffmpeg writes in the format (-f) given.
start() { local name=$1 file; shift; file=$(mktemp); ff -ac 2 "$@" -y "$file"; head -c 64 "$file" >"$out/$name"; rm -f "$file"; }
start flac -f flac
start ogg -f ogg -c:a libvorbis
start opus -f opus
start mp3 -f mp3 -c:a libmp3lame -metadata title=metadata
start aiff -f aiff
sine -b 16 -c 2 -t aifc "$out/aifc" && truncate -s 64 "$out/aifc"
# An MP3 file without a tag (a frame header first), a FLAC file after an ID3v2 tag (with a
# footer flag, whose 10 bytes the tag's size leaves out), and a tag too short for its header.
start mp3-untagged -f mp3 -c:a libmp3lame -id3v2_version 0 -write_xing 0
{ printf ID3; bytes 3 0 0  0 0 0 4; printf TIT2fLaC; bytes 0 0 0 34; } >"$out/id3-flac"
{ printf ID3; bytes 4 0 16  0 0 0 2; printf ab3DI; bytes 4 0 16  0 0 0 2; printf fLaC; } \
    >"$out/id3-footer-flac"
{ printf ID3; bytes 4 0; } >"$out/id3-short"

for folder in corpus/*; do
    echo "$(ls "$folder" | wc -l) files in tests/fuzz/$folder, $(du -sb "$folder" | cut -f1) bytes"
done
