"""What the benchmarks beside other tools share: a command timed as a fresh process from
outside, and the line that says what the machine was doing meanwhile."""
import os
import statistics
import subprocess
import time


def timed(cmd, shell=False):
    """Seconds a command took, run to its end; its output is thrown away."""
    start = time.perf_counter()
    subprocess.run(cmd, check=True, shell=shell, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def load_line(runs):
    return (f"load average {' '.join(f'{x:.2f}' for x in os.getloadavg())}; "
            f"{len(os.sched_getaffinity(0))} cores this process may use; median of {runs} runs")


def compare(cases, runs, seconds_of, theirs):
    """Runs each case's (name, ours, theirs) `runs` times, interleaved (one run of every
    command a round, so that the machine's drifts hit all alike), and prints the load, then
    the median seconds of each side and their ratio. `seconds_of` times one side."""
    times = {name: ([], []) for name, _, _ in cases}
    for _ in range(runs):
        for name, ours, other in cases:
            times[name][0].append(seconds_of(ours))
            times[name][1].append(seconds_of(other))
    print(load_line(runs))
    width = max(len(name) for name, _, _ in cases) + 2
    print(f"{'case':<{width}} {'wavfx s':>8} {theirs + ' s':>9} {'ratio':>6}")
    for name, _, _ in cases:
        ours, other = (statistics.median(t) for t in times[name])
        print(f"{name:<{width}} {ours:8.3f} {other:9.3f} {ours / other:6.2f}")
