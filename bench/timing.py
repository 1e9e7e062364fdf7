"""What the benchmarks beside other tools share: a command timed as a fresh process from
outside, and the line that says what the machine was doing meanwhile."""
import os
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
