#!/usr/bin/env bash
# Loads wavfx-cli's bash completion as bash-completion would and asks it, as a user's
# Tab key does, what may follow: commands, effects, an effect's options, file names.
# Every effect and option that --help lists must complete, and no other.
#   completion.sh COMPLETION_FILE WAVFX_CLI
set -euo pipefail
source "$1"
cli=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
touch song.wav speech.wav
mkdir results

complete_line() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _wavfx_cli
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@")
    [[ $got == "$want" ]] || { echo "completing '$*': got '$got', want '$want'" >&2; exit 1; }
}

expect "apply " ap
expect "info " in
expect "remove-dc resample reverse " apply re
expect "--damp --delay --dither " apply echo --d
expect "--rate " apply speed --r
expect "--length " apply snips --le
expect "--rate " apply echo --delay 10 speed --r
expect "remove-dc resample results reverse " apply echo --delay 10 re
expect "song.wav speech.wav " stats s
expect "--json " info --j
expect "results " apply normalize --out-dir r
expect "" apply normalize --db ""
expect "pcm16 pcm24 pcm32 " apply reverse --encoding pcm
expect "--as-window " apply reverse --as

expect "--jobs --json " apply reverse --j
expect "--no-clobber " apply reverse --no
expect "-n " apply reverse -n
expect "--quiet " --q
expect "apply " -q ap
expect "remove-dc resample reverse " --quiet apply re
expect "--json " -q stats --j

# What --help lists: each effect on a line of its own under apply, its options below
# it; the options of apply itself and those of every command are offered beside them.
help=$(command "$cli" --help)
option_words() { { grep -oE -- '(^|[ [(])--?[a-z][a-z-]*' || true; } | sed 's/^[ [(]//' | grep -v -x -e '--name'; }
apply_own=$(sed -n '/^  wavfx-cli apply/,/^      [a-z]/p' <<<"$help" | option_words)
shared=$(sed -n '/^  wavfx-cli --help/,$p' <<<"$help" | tail -n +2 | option_words)
effects=0
while read -r effect; do
    effects=$((effects + 1))
    expect "$effect " apply "$effect"
    own=$(sed -n "/^      $effect /,/^      [a-z]/p" <<<"$help" | { grep -o '^        \[\?--[a-z-]*' || true; } | tr -d ' [')
    want=$(printf '%s\n' $apply_own $shared $own -- | sort -u | tr '\n' ' ')
    got=$(complete_line apply "$effect" -)
    [[ $got == "$want" ]] || { echo "options of $effect: completed '$got', --help lists '$want'" >&2; exit 1; }
done < <(sed -n 's/^      \([a-z-]\+\) .*/\1/p' <<<"$help")
listed=$(command "$cli" --list-effects | grep -c -v $'^\t')
[ "$effects" -eq "$listed" ] || { echo "--help listed $effects effects, --list-effects $listed" >&2; exit 1; }
echo "completion answers as expected for the $effects effects of --help"
