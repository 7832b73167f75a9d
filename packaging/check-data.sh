#!/usr/bin/env bash
# Checks of the data files that are installed beside the programs. One check per call:
#   check-data.sh desktop FILE             desktop-file-validate says nothing
#   check-data.sh metainfo FILE            appstreamcli validate --no-net: no error, no warning
#   check-data.sh man PAGE                 man -l renders the page without a warning
#   check-data.sh completion SCRIPT CLI WORD...
#                                          completes options, WAV files, folders, and as
#                                          --ch34 words (from CLI --help) the WORDs given
# That the man page and the completion have every option of the option table, the CLI's
# tests check (HelpTest).
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

check_desktop() {
    local out
    out=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate $1: $out"
    [[ -z $out ]] || fail "desktop-file-validate $1 warns: $out"
}

check_metainfo() {
    local out
    out=$(appstreamcli validate --no-net "$1" 2>&1) || fail "appstreamcli validate $1: $out"
    if grep -qE '^[EW]: ' <<<"$out"; then fail "appstreamcli validate $1 warns: $out"; fi
}

check_man() {
    local err
    # A locale that always exists: man complains on stderr about one that does not.
    err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) || fail "man -l $1: $err"
    [[ -z $err ]] || fail "man -l $1 warns: $err"
}

bash_completion_main() {
    local main
    main=$(pkg-config --variable=prefix bash-completion 2>/dev/null)/share/bash-completion/bash_completion
    [[ -f $main ]] || main=/usr/share/bash-completion/bash_completion
    [[ -f $main ]] || fail "bash-completion is not installed"
    printf '%s\n' "$main"
}

# Runs the completion for each case in a folder with a.wav, B.WAV, notes.txt and sub/, and
# compares the sorted candidates. The completion runs `s32conv-cli --help` for the options
# and their words: CLI's folder comes first on PATH, and CLI must have that name.
check_completion() {
    local script cli main work
    script=$(realpath "$1") || exit 1
    cli=$(realpath "$2") || exit 1
    shift 2
    [[ $(basename "$cli") == s32conv-cli ]] || fail "completion: $cli is not named s32conv-cli"
    [[ $# -gt 0 ]] || fail "completion: no --ch34 words given"
    main=$(bash_completion_main) || exit 1
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    mkdir "$work/sub"
    touch "$work/a.wav" "$work/B.WAV" "$work/notes.txt"
    (cd "$work" && PATH=$(dirname "$cli"):$PATH bash --norc --noprofile -s "$main" "$script" "$@") \
        <<'CASES' || fail "completion"
source "$1" || exit 1
source "$2" || exit 1
shift 2
modes=("$@")
[[ $(complete -p s32conv-cli) == *_s32conv_cli* ]] || { echo "no completion for s32conv-cli"; exit 1; }
status=0
# expect "WORD..." "EXPECTED CANDIDATES": the last word is the one being completed.
expect() {
    local -a line=($1)
    [[ $1 == *' ' ]] && line+=("")
    COMP_WORDS=("${line[@]}")
    COMP_CWORD=$((${#line[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _s32conv_cli s32conv-cli "${line[-1]}" "${line[-2]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ')
    if [[ $got != "$2" ]]; then
        echo "completing '$1': got '$got', expected '$2'"
        status=1
    fi
}
# All the words after --ch34; after a start, the words with that start (those of the
# first word's first two letters, so that there is a choice among a few).
sorted_words() { printf '%s\n' "$@" | LC_ALL=C sort | paste -sd ' '; }
expect 's32conv-cli --ch34 ' "$(sorted_words "${modes[@]}")"
start=${modes[0]:0:2}
expect "s32conv-cli -4 --ch34 $start" "$(sorted_words $(printf '%s\n' "${modes[@]}" | grep "^$start"))"
expect 's32conv-cli --zero' '--zero-ch12'
expect 's32conv-cli --output' '--output --output-dir'
expect 's32conv-cli ' 'B.WAV a.wav sub'
expect 's32conv-cli -4 take.wav ' 'B.WAV a.wav sub'
expect 's32conv-cli -d ' 'sub'
expect 's32conv-cli --output-dir ' 'sub'
expect 's32conv-cli -o ' 'B.WAV a.wav sub'
expect 's32conv-cli -j ' ''
expect 's32conv-cli -- -' ''
exit $status
CASES
}

check=${1:-}
shift || true
case $check in
    desktop) check_desktop "$@" ;;
    metainfo) check_metainfo "$@" ;;
    man) check_man "$@" ;;
    completion) check_completion "$@" ;;
    *) fail "usage: check-data.sh desktop|metainfo|man|completion ARGS..." ;;
esac
