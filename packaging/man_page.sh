#!/usr/bin/env bash
# Writes wavfx-cli's manual page: the template with its @EFFECTS@ line replaced by the
# effects and options that the program itself lists, so that the page cannot fall out of
# step with it.
#   man_page.sh TEMPLATE WAVFX_CLI > wavfx-cli.1
set -euo pipefail
effects=$("$2" --list-effects | awk -F'\t' '
    function roff(text) { gsub(/-/, "\\-", text); return text }
    $1 != "" { printf ".TP\n.B %s\n%s.\n", roff($1), roff($2); next }
    { printf ".RS\n.TP\n.BI \"%s \" %s\n%s (%s).\n.RE\n", roff($2), $3, roff($4), roff($5) }')
while IFS= read -r line; do
    if [[ $line == "@EFFECTS@" ]]; then
        printf '%s\n' "$effects"
    else
        printf '%s\n' "$line"
    fi
done <"$1"
