#!/usr/bin/env bash
# Runs a window test inside a memory cgroup of its own, limited to 400 MB, made below
# this process's own cgroup (v1's memory controller, or v2) and removed afterwards: the
# window must refuse what the limit cannot hold, and go on, not be killed. Exits 77
# (skipped) where no such cgroup can be made (not root, a read-only /sys/fs/cgroup).
#   memory_limit.sh COMMAND [ARG...]
set -u
limit=$((400 * 1024 * 1024))

own_v1=$(sed -n 's/^[0-9]*:memory:\(.*\)$/\1/p' /proc/self/cgroup)
own_v2=$(sed -n 's/^0::\(.*\)$/\1/p' /proc/self/cgroup)
if [ -n "$own_v1" ] && [ -f /sys/fs/cgroup/memory/cgroup.procs ]; then
  parent=/sys/fs/cgroup/memory${own_v1%/}
  limit_files="memory.limit_in_bytes memory.memsw.limit_in_bytes"
elif [ -n "$own_v2" ] && [ -f /sys/fs/cgroup/cgroup.controllers ]; then
  parent=/sys/fs/cgroup${own_v2%/}
  limit_files="memory.max memory.swap.max"
else
  echo "no memory cgroup hierarchy: skipped"
  exit 77
fi
group=$parent/wavfx-memory-test-$$
if ! mkdir "$group" 2>/dev/null; then
  echo "cannot make a cgroup below $parent: skipped"
  exit 77
fi
trap 'rmdir "$group" 2>/dev/null' EXIT
set_limit=0
for file in $limit_files; do
  if [ -f "$group/$file" ]; then
    # Swap counts too where it can be limited, so that the limit cannot be passed.
    value=$limit
    [ "$file" = memory.swap.max ] && value=0
    echo "$value" > "$group/$file" 2>/dev/null && set_limit=$((set_limit + 1))
  fi
done
if [ "$set_limit" -eq 0 ]; then
  echo "cannot set a memory limit in $group: skipped"
  exit 77
fi
# The test runs in the cgroup; this script stays outside it, so that it can remove it
# (once every process of the test has ended).
( echo "$BASHPID" > "$group/cgroup.procs" && exec env WAVFX_MEMORY_LIMIT=$limit "$@" )
