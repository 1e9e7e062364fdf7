#!/usr/bin/env bash
# The README's batch through GNU parallel, with two jobs on this machine (--sshlogin
# spreads the same over machines): its results are those of --out-dir, file by file.
#   parallel_batch.sh WAVFX_CLI
set -euo pipefail
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir takes via-parallel via-out-dir
for i in 1 2 3 4 5; do
  sox -R -n -r 44100 -b 16 "takes/take $i.wav" synth 0.$i sine $((200 * i)) vol 0.$i
done
parallel --will-cite -j2 "$cli" apply normalize --db -1 {} via-parallel/{/} ::: takes/*.wav
"$cli" apply normalize --db -1 --out-dir via-out-dir takes/*.wav 2>/dev/null
for take in takes/*.wav; do
  name=$(basename "$take")
  cmp <(sox "via-parallel/$name" -t f64 -) <(sox "via-out-dir/$name" -t f64 -) ||
    { echo "$name differs between parallel and --out-dir" >&2; exit 1; }
done
echo "parallel -j2 and --out-dir agree on $(ls takes | wc -l) files"
