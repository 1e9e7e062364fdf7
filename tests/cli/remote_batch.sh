#!/usr/bin/env bash
# The README's recipe for a batch on several machines, through GNU parallel, against an
# sshd this test starts on loopback with a port, a host key and a user key of its own:
# every result comes back, the same as a local run's, and nothing is left on the remote
# side. Skipped, and said so, where sshd, ssh, rsync or parallel is missing. The names
# have no spaces: GNU parallel 20221122 quotes such a name twice in what it returns.
#   remote_batch.sh WAVFX_CLI
set -euo pipefail
cli=$(realpath "$1")
sshd=$(command -v sshd || echo /usr/sbin/sshd)
for tool in "$sshd" ssh ssh-keygen rsync parallel sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

dir=$(mktemp -d)
sshd_pid=
cleanup() {
  [ -z "$sshd_pid" ] || kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$dir/user_key"
cp "$dir/user_key.pub" "$dir/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$dir/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile $dir/sshd.pid
UsePAM no
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
CONFIG
# sshd running as root wants its privilege separation folder, made at boot by its service.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
"$sshd" -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
sshd_pid=$!

ssh_command="ssh -p $port -i $dir/user_key -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
for _ in $(seq 50); do
  $ssh_command 127.0.0.1 true 2>/dev/null && break
  sleep 0.1
done
if ! $ssh_command 127.0.0.1 true; then
  echo "sshd did not answer:"
  cat "$dir/sshd.log"
  exit 1
fi

mkdir -p "$dir/local/recordings" "$dir/remote" "$dir/expected"
cd "$dir/local"
for i in 1 2 3 4 5; do
  sox -R -D -n -r 44100 -c 2 -b 16 "recordings/take-$i.wav" synth 0.$i pinknoise vol 0.$((i + 2))
done
"$cli" apply normalize --db -1 --out-dir "$dir/expected" -q recordings/*.wav 2>/dev/null

# The recipe as the README gives it, but for the login (the test's own sshd), where the
# program is (this build's) and the remote working folder (not the user's home).
if ! parallel --ssh "$ssh_command" --sshlogin 2/127.0.0.1 --workdir "$dir/remote" \
  --trc normalized/{/} "$cli" apply normalize --db -1 --out-dir normalized {} \
  ::: recordings/*.wav 2>"$dir/parallel.err" ||
  # wavfx-cli's own lines, but for its summary: the login's profile may say more (a
  # shell's rehash racing its twin), which is not the recipe's.
  grep '^wavfx-cli: ' "$dir/parallel.err" | grep -v 'files done, 0 failed'; then
  cat "$dir/parallel.err"
  echo "the recipe failed"
  exit 1
fi

status=0
for i in 1 2 3 4 5; do
  if ! cmp "normalized/take-$i.wav" "$dir/expected/take-$i.wav"; then
    echo "take-$i.wav did not come back as a local run writes it"
    status=1
  fi
done
left=$([ ! -d "$dir/remote" ] || find "$dir/remote" -type f)
if [ -n "$left" ]; then
  echo "left on the remote side:"
  echo "$left"
  status=1
fi
[ "$status" -ne 0 ] || echo "5 results returned from the remote side, nothing left there"
exit "$status"
