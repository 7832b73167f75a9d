#!/usr/bin/env bash
# Runs the same command lines with two builds of s32conv-cli and compares, byte for byte,
# what each writes: standard output, standard error, the exit status and every file the
# run leaves in its folder (by md5). For a change that must not change what the program
# shows or writes. Usage:
#   scripts/compare-cli.sh OLD_CLI NEW_CLI
# Needs sox, ffmpeg and flac for the inputs. Prints one line per command line and exits 0
# when every one gave the same.
set -uo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: scripts/compare-cli.sh OLD_CLI NEW_CLI" >&2
    exit 2
fi
for tool in sox ffmpeg flac md5sum; do
    command -v "$tool" >/dev/null || { echo "compare-cli.sh: $tool is not installed" >&2; exit 2; }
done
old=$(realpath "$1") && new=$(realpath "$2") || exit 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inputs, made once, so that both programs read the same bytes: 24-bit and 16-bit
# stereo, mono, float and 32-bit samples, tags, and another format's files.
inputs=$work/inputs
mkdir "$inputs"
(
    cd "$inputs" || exit 1
    ffmpeg() { command ffmpeg -nostdin -v error "$@"; }
    sox -V1 -n -r 44100 -b 24 -c 2 in24.wav synth 1.5 noise &&
        sox -V1 -n -r 48000 -b 16 -c 2 in16.wav synth 1.2 sine 440 &&
        sox -V1 -n -r 44100 -b 16 -c 1 mono.wav synth 0.5 noise &&
        sox -V1 in24.wav -e floating-point -b 32 float.wav &&
        sox -V1 in24.wav -b 32 s32.wav &&
        ffmpeg -i in16.wav -metadata title=Take -metadata artist=Someone -c:a pcm_s16le tagged.wav &&
        flac -s -o take.flac in16.wav &&
        ffmpeg -i in16.wav take.mp3 &&
        cp in16.wav ./-dash.wav
) || { echo "compare-cli.sh: making the inputs failed" >&2; exit 2; }
# Sparse inputs whose outputs pass 4 GiB: 2.25 GiB of 16-bit stereo (noise at the start and the
# end, a hole between) and 1.6 GiB of 24-bit stereo; kept outside the folder that is md5'd.
big=$work/big
mkdir "$big"
python3 - "$big" <<'PY' || { echo "compare-cli.sh: making the big inputs failed" >&2; exit 2; }
import os, random, struct, sys
def make(path, bits, data):
    align = 2 * bits // 8
    head = struct.pack('<4sI4s4sIHHIIHH4sI', b'RIFF', 36 + data, b'WAVE', b'fmt ', 16, 1, 2,
                       48000, 48000 * align, align, bits, b'data', data)
    rnd = random.Random(bits)
    noise = bytes(rnd.getrandbits(8) for _ in range(3 << 20))
    with open(path, 'wb') as f:
        f.write(head); f.write(noise)
        f.seek(44 + data - len(noise)); f.write(noise)
make(os.path.join(sys.argv[1], 'big16.wav'), 16, 0x90000000)
make(os.path.join(sys.argv[1], 'big24.wav'), 24, 0x66000000)
PY

# The command lines, as the shell reads them (in the folder of the inputs); "< FILE" feeds
# standard input.
cases=(
    "--help"
    "-h"
    "--version"
    "-V"
    ""
    "-n in24.wav"
    "-n -4 in24.wav in16.wav"
    "-n -4 mono.wav"
    "-n -t 1 --long=refuse --keep-tags in16.wav"
    "-n -o x.wav in24.wav"
    "-n -d out in24.wav"
    "-n -y in24.wav"
    "-o out.wav in24.wav"
    "-4 --ch34 mono-inverted --zero-ch12 -t 1 -y -o out.wav in24.wav"
    "-4y --ch34=mono -oout.wav in16.wav"
    "-4yt1 -oout.wav in24.wav"
    "--four --ch=mono-inverted2 --z --sec 1 -o out.wav in24.wav"
    "in24.wav -o out.wav --ch34 stereo -4"
    "-d out in24.wav in16.wav mono.wav"
    "-j 2 -d out in24.wav in16.wav mono.wav"
    "--jobs=3 --output-dir=out in24.wav in16.wav"
    "-q -o - in24.wav"
    "-o - - < in24.wav"
    "-4 -o out.wav - < in16.wav"
    "--keep-tags -o out.wav tagged.wav"
    "--sync -o out.wav in24.wav"
    "--no-rf64 -o out.wav in24.wav"
    "--long open -o out.wav in24.wav"
    "--long=rf64 -o out.wav in24.wav"
    "--lon refuse -o out.wav in24.wav"
    "-o out.wav -- -dash.wav"
    "-4 --ch34 mono -t 1 -y take.flac"
    "-n -4 --long=open --keep-tags --sync take.flac"
    "-d out -j 4 -q take.mp3"
    "--no-rf64 --keep-tags -o 'my out.wav' take.mp3"
    "-4 --ch34 mono-inverted2 --zero-ch12 -t 0.5 -y take.mp3 take.flac"
    "float.wav"
    "-4 float.wav"
    "s32.wav"
    "--long=sideways in24.wav"
    "-4 --ch34 sideways in24.wav"
    "-4 --ch34 in24.wav"
    "-t abc in24.wav"
    "-t inf in24.wav"
    "-j 0 in24.wav in16.wav"
    "-jfour in24.wav in16.wav"
    "-d '' in24.wav"
    "--bogus in24.wav"
    "-x in24.wav"
    "-4yx in24.wav"
    "--out x.wav in24.wav"
    "--yes=1 in24.wav"
    "--zero-ch12=1 -4 in24.wav"
    "--k=1 in24.wav"
    "--sync=yes in24.wav"
    "in24.wav -o"
    "in24.wav --ch34"
    "in24.wav --long"
    "--ch34 mono in24.wav"
    "-o x.wav -d . in24.wav"
    "-o x.wav in24.wav in16.wav"
    "- -o x.wav -"
    "-"
    # Both conversions, every mode, both widths, -t, tags, pipes, standard input.
    "-y -o out.wav in16.wav"
    "-4 -o out.wav in24.wav"
    "-4 --ch34 mono -o out.wav in24.wav"
    "-4 --ch34 mono-inverted -o out.wav in16.wav"
    "-4 --ch34 mono-inverted2 -o out.wav in16.wav"
    "-4 --zero-ch12 -o out.wav in16.wav"
    "-4 --zero-ch12 --ch34 mono-inverted2 -t 0.7 -o out.wav in24.wav"
    "-t 0.3 -o out.wav in16.wav"
    "-t 0 -o out.wav in24.wav"
    "-t -1 -o out.wav in24.wav"
    "-4 -t 100 -o - in16.wav | md5sum"
    "-4 --ch34 mono -o - - < in24.wav | md5sum"
    "--keep-tags -o - tagged.wav | md5sum"
    "--keep-tags -4 -o out.wav tagged.wav"
    "-o out.wav mono.wav"
    "-4 -o out.wav mono.wav"
    "-n -4 -o out.wav mono.wav"
    "-y -o in24.wav in24.wav"
    "-o in16.wav in24.wav"
    "-d out -4 in24.wav in16.wav float.wav"
    "-o out.wav missing.wav"
    "-o /nonexistent/out.wav in24.wav"
    "-n -o /nonexistent/out.wav in24.wav"
    "-4 -o out.wav - < mono.wav"
    "-o - - < float.wav"
    # Past 4 GiB: RF64 files, "to the end" in pipes, refusals, a stream that grows into RF64.
    "-n \"\$big/big16.wav\""
    "-n -4 --long=refuse \"\$big/big24.wav\""
    "--long=refuse -o out.wav \"\$big/big16.wav\""
    "--no-rf64 -4 -o out.wav \"\$big/big24.wav\""
    "--long=open -o - \"\$big/big16.wav\" | md5sum"
    "-4 --ch34 mono-inverted -o - \"\$big/big24.wav\" | md5sum"
    "-y -o big.wav \"\$big/big16.wav\""
    "-4 --ch34 mono -t 30 -o big.wav \"\$big/big24.wav\""
    "-4 -o big.wav \"\$big/big24.wav\""
    "-o big.wav - < \"\$big/big16.wav\""
    "--no-rf64 -o - - < \"\$big/big16.wav\" | md5sum"
    "--long=open -4 -o - - < \"\$big/big24.wav\" | md5sum"
)

# Each again with --log, which prints the window's log (without it only -n prints its own).
for line in "${cases[@]}"; do cases+=("--log $line"); done

# Runs one command line with `cli` in a fresh copy of the inputs at `dir`; leaves there
# stdout, stderr, status and files (the md5 of every file the run left).
run_case() {
    local cli=$1 dir=$2 line=$3
    cp -a "$inputs" "$dir/folder"
    ln -s "$cli" "$dir/s32conv-cli"
    (
        cd "$dir/folder" || exit 1
        export LC_ALL=C.UTF-8
        eval "\"$dir/s32conv-cli\" $line" >"$dir/stdout" 2>"$dir/stderr" </dev/null
        echo $? >"$dir/status"
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >"$dir/files"
    )
}

differ=0
count=0
for line in "${cases[@]}"; do
    count=$((count + 1))
    mkdir -p "$work/$count/old" "$work/$count/new"
    run_case "$old" "$work/$count/old" "$line"
    run_case "$new" "$work/$count/new" "$line"
    diffs=()
    for part in stdout stderr status files; do
        cmp -s "$work/$count/old/$part" "$work/$count/new/$part" || diffs+=("$part")
    done
    status=$(cat "$work/$count/new/status")
    if [[ ${#diffs[@]} -eq 0 ]]; then
        printf 'same       exit %-3s s32conv-cli %s\n' "$status" "$line"
    else
        differ=$((differ + 1))
        printf 'DIFFERENT  exit %-3s s32conv-cli %s  (%s)\n' "$status" "$line" "${diffs[*]}"
        for part in "${diffs[@]}"; do
            diff <(cat -v "$work/$count/old/$part") <(cat -v "$work/$count/new/$part") | head -20 |
                sed 's/^/    /'
        done
    fi
done
echo "$((count - differ)) of $count command lines gave the same stdout, stderr, exit status and files"
[[ $differ -eq 0 ]]
