#!/usr/bin/env bash
# Every option that wavfx-cli's --help lists for any command, and every extension and
# encoding that --list-formats lists, must be found where a user looks for it: offered by
# the bash completion (options and encodings), in the manual page and in the README; the
# README's synopsis gives each effect option the range and default that --list-effects
# gives it.
#   documented.sh WAVFX_CLI COMPLETION_FILE MAN_PAGE README
set -euo pipefail
cli=$(realpath "$1")
source "$2"
man_page=$3
readme=$4
failures=0
missing() { echo "$*" >&2; failures=$((failures + 1)); }

help=$("$cli" --help)
effect_table=$("$cli" --list-effects)
formats=$("$cli" --list-formats)
mapfile -t effects < <(awk -F'\t' '$1 != "" { print $1 }' <<<"$effect_table")
[ ${#effects[@]} -gt 0 ] || { echo "--list-effects listed no effect" >&2; exit 1; }

# The options in a part of --help: words that start with - or -- after a space, a
# bracket or a parenthesis ("64-bit" is no option, "--name=VALUE" stands for any).
options_in() {
    { grep -oE -- '(^|[ [(])--?[a-z][a-z-]*' || true; } | sed 's/^[ [(]//' | grep -v -x -e '--name' | sort -u
}
# The parts of --help: a command's synopsis lines, apply's lines with its effects, and
# the notes after the synopsis, which hold for every command.
section() { awk -v from="$1" -v to="$2" 'index($0, from) == 1 { on = 1 } on && to != "" && index($0, to) == 1 && !(index($0, from) == 1) { on = 0 } on' <<<"$help"; }
info_options=$(section "  wavfx-cli info " "  wavfx-cli stats" | head -n 1 | options_in)
stats_options=$(section "  wavfx-cli stats " "  wavfx-cli loudness" | head -n 1 | options_in)
loudness_options=$(section "  wavfx-cli loudness " "  wavfx-cli tag" | head -n 1 | options_in)
tag_options=$(section "  wavfx-cli tag " "  wavfx-cli apply" | options_in)
apply_options=$(section "  wavfx-cli apply " "  wavfx-cli --help" | options_in)
top_options=$(grep -- '^  wavfx-cli --help' <<<"$help" | options_in)
shared_options=$(sed -n '/^  wavfx-cli --help/,$p' <<<"$help" | tail -n +2 | options_in)
[ -n "$apply_options" ] && [ -n "$shared_options" ] && [ -n "$info_options" ] && [ -n "$loudness_options" ] &&
    [ -n "$tag_options" ] ||
    { echo "the parts of --help were not found" >&2; exit 1; }

complete_line() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _wavfx_cli
    printf '%s\n' "${COMPREPLY[@]}"
}
offered() { # offered OPTION WORDS...: completing OPTION after WORDS offers it
    local option=$1 offers
    shift
    # Whole, before it is searched: grep -q would end the pipe early (pipefail).
    offers=$(complete_line "$@" "$option")
    grep -q -x -F -- "$option" <<<"$offers"
}

for option in $info_options $shared_options; do
    offered "$option" info || missing "completion: 'info $option' is not offered"
done
for option in $stats_options $shared_options; do
    offered "$option" stats || missing "completion: 'stats $option' is not offered"
done
for option in $loudness_options $shared_options; do
    offered "$option" loudness || missing "completion: 'loudness $option' is not offered"
done
for option in $tag_options $shared_options; do
    offered "$option" tag || missing "completion: 'tag $option' is not offered"
done
for option in $top_options $shared_options; do
    offered "$option" || missing "completion: '$option' is not offered as the first word"
done
for option in $apply_options $shared_options; do
    found=false
    for effect in "${effects[@]}"; do
        offered "$option" apply "$effect" && found=true && break
    done
    $found || missing "completion: 'apply EFFECT $option' is not offered for any effect"
done

# In the manual page's source a - is written \-.
in_man_page() { grep -q -F -- "${1//-/\\-}" "$man_page"; }
in_readme() { grep -q -E -- "(^|[^a-z.-])$(sed 's/[.]/[.]/g' <<<"$1")([^a-z-]|$)" "$readme"; }
for option in $(printf '%s\n' $info_options $stats_options $loudness_options $tag_options $apply_options $top_options $shared_options | sort -u); do
    in_man_page "$option" || missing "manual page: $option is missing"
    in_readme "$option" || missing "README: $option is missing"
done

mapfile -t encodings < <(awk -F'\t' '$1 == "encoding" { print $2 }' <<<"$formats")
mapfile -t extensions < <(awk -F'\t' '$1 == "container" { n = split($3, e, " "); for (i = 1; i <= n; i++) print "." e[i] }' <<<"$formats")
[ ${#encodings[@]} -gt 0 ] && [ ${#extensions[@]} -gt 0 ] || { echo "--list-formats listed nothing" >&2; exit 1; }
completed=$(complete_line apply "${effects[0]}" --encoding "" | sort | tr '\n' ' ')
[[ $completed == "$(printf '%s\n' "${encodings[@]}" | sort | tr '\n' ' ')" ]] ||
    missing "completion: --encoding offers '$completed', --list-formats lists '${encodings[*]}'"
for word in "${encodings[@]}"; do
    grep -q -F -- "fB$word\\fR" "$man_page" || missing "manual page: encoding $word is missing"
    in_readme "$word" || missing "README: encoding $word is missing"
    grep -q -E -- "(^|[ |,])$word([ |,]|$)" <<<"$help" || missing "--help: encoding $word is missing"
done
for extension in "${extensions[@]}"; do
    grep -q -F -- "fB$extension\\fR" "$man_page" || missing "manual page: extension $extension is missing"
    in_readme "$extension" || missing "README: extension $extension is missing"
    grep -q -E -- "(^| )[.]${extension#.}( |$)" <<<"$help" || missing "--help: extension $extension is missing"
done

# The README's synopsis: each effect, each of its options with --list-effects' range.
synopsis=$(sed -n '/^wavfx-cli apply EFFECT/,/^wavfx-cli --help/p' "$readme")
current=
while IFS= read -r line; do
    IFS=$'\x1f' read -r name flag placeholder help range <<<"${line//$'\t'/$'\x1f'}"
    if [ -n "$name" ]; then
        current=$name
        grep -q -E -- "^    $name( |$)" <<<"$synopsis" || missing "README synopsis: effect $name is missing"
        continue
    fi
    [[ $range == *default* ]] || continue # a seed has none
    written=$(grep -E -- "^    $current " <<<"$synopsis" || true)
    grep -q -E -- "$flag $placeholder +\($(sed 's/[.()]/\\&/g' <<<"$range")\)" <<<"$written" ||
        missing "README synopsis: $current $flag $placeholder ($range) is not written so"
done <<<"$effect_table"

[ "$failures" -eq 0 ] || { echo "$failures facts missing from the documents" >&2; exit 1; }
echo "the completion, the manual page and the README hold every option of --help, the ${#extensions[@]} extensions and ${#encodings[@]} encodings of --list-formats, and the ${#effects[@]} effects of --list-effects"
