#pragma once

namespace wavfx {

// The cores the process may run on at once: those of its affinity mask (as taskset or a
// container's cpuset leaves them), fewer where a CPU quota of one of its cgroups allows
// less time (v2's cpu.max, v1's cpu.cfs_quota_us over cpu.cfs_period_us, rounded up).
// At least 1. Threads and jobs started for speed count these, not the machine's cores.
unsigned usableCores();

} // namespace wavfx
