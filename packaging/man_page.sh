#!/usr/bin/env bash
# Writes wavfx-cli's manual page: the template with its @EFFECTS@ line replaced by the
# effects and options that the program itself lists, and @EXTENSIONS@ and @ENCODINGS@ by
# the extensions and encodings it lists, so that the page cannot fall out of step with it.
#   man_page.sh TEMPLATE WAVFX_CLI > wavfx-cli.1
set -euo pipefail
effects=$("$2" --list-effects | awk -F'\t' '
    function roff(text) { gsub(/-/, "\\-", text); return text }
    $1 != "" { printf ".TP\n.B %s\n%s.\n", roff($1), roff($2); next }
    { printf ".RS\n.TP\n.BI \"%s \" %s\n%s (%s).\n.RE\n", roff($2), $3, roff($4), roff($5) }')
formats=$("$2" --list-formats)
extensions=$(awk -F'\t' '$1 == "container" { n = split($3, e, " "); for (i = 1; i <= n; i++) printf "%s\\fB.%s\\fR", (out++ ? ", " : ""), e[i] }' <<<"$formats")
encodings=$(awk -F'\t' '$1 == "encoding" { printf "%s\\fB%s\\fR", (out++ ? ", " : ""), $2 }' <<<"$formats")
while IFS= read -r line; do
    if [[ $line == "@EFFECTS@" ]]; then
        printf '%s\n' "$effects"
    else
        line=${line//@EXTENSIONS@/$extensions}
        printf '%s\n' "${line//@ENCODINGS@/$encodings}"
    fi
done <"$1"
