#!/usr/bin/env bash
# Loads wavfx-cli's bash completion as bash-completion would and asks it, as a user's
# Tab key does, what may follow: commands, effects, an effect's options, file names.
#   completion.sh COMPLETION_FILE
set -euo pipefail
source "$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
touch song.wav speech.wav
mkdir results

complete_line() {
    COMP_WORDS=("$@")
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

expect "apply " wavfx-cli ap
expect "info " wavfx-cli in
expect "remove-dc reverse " wavfx-cli apply re
expect "--damp --delay " wavfx-cli apply echo --d
expect "--rate " wavfx-cli apply speed --r
expect "--length " wavfx-cli apply snips --le
expect "song.wav speech.wav " wavfx-cli stats s
expect "--json " wavfx-cli info --j
expect "results " wavfx-cli apply normalize --out-dir r
expect "" wavfx-cli apply normalize --db ""
echo "completion answers as expected"
