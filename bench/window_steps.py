#!/usr/bin/env python3
"""The window's steps timed from outside, as a user feels them.

Each step runs in a freshly started program on the display: Open is timed from the
Return that gives the Open dialog its name, an Apply from the click on Apply, Save As from
the Return in the Save dialog, each until every thread of the program has been idle for
0.2 s (its threads' states in /proc/PID/task/*/stat). Beside each row: this machine's cost
of memory touched for the first time, measured just before it, with 4 KiB and with huge
pages, and the load average.

  window_steps.py WAVFX FRESH_MEMORY FILE [OPENS] [STEP...]
    STEP: open, removedc, normalize, amplify, reverse, echo, speed, snips, save
Needs a display (DISPLAY, with xdotool) and a sound server (PULSE_SERVER).
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

# Places on the fixed 800 x 600 form, in window coordinates (the menu bar is 22 high).
OPEN_BUTTON = (726, 338)
APPLY_BUTTON = (726, 378)
SAVE_BUTTON = (726, 418)
QUIT_BUTTON = (726, 538)
RADIOS = {"removedc": 352, "normalize": 382, "amplify": 412, "reverse": 442, "echo": 472,
          "speed": 502, "snips": 532}
SPEED_HANDLE = (357, 453)  # the speed slider's handle at its start, 1.0

IDLE_FOR = 0.2
POLL = 0.002


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def thread_states(pid):
    states = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return None
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                states.append(f.read().rsplit(")", 1)[1].split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return states


def busy(pid):
    states = thread_states(pid)
    if states is None:
        raise RuntimeError("the program ended during the step")
    return any(s in "RD" for s in states)


def wait_idle(pid, since, started_within=1.0):
    """Seconds from `since` until the last moment a thread of `pid` was seen working,
    once all have been idle for IDLE_FOR; None when no work started within
    `started_within` seconds."""
    last_busy = None
    while True:
        now = time.monotonic()
        if busy(pid):
            last_busy = now
        elif last_busy is None:
            if now - since > started_within:
                return None
        elif now - last_busy >= IDLE_FOR:
            return last_busy - since
        time.sleep(POLL)


class Window:
    def __init__(self, wavfx):
        self.proc = subprocess.Popen([wavfx], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        self.id = ""
        while not self.id and time.monotonic() < deadline:
            self.id = xdo("search", "--onlyvisible", "--pid", str(self.proc.pid)).split("\n")[0]
            time.sleep(0.1)
        if not self.id:
            self.close()
            raise RuntimeError("no window after 20 s")
        wait_idle(self.proc.pid, time.monotonic(), started_within=0.5)

    def click(self, x, y):
        xdo("mousemove", "--window", self.id, str(x), str(y), "click", "1")

    def dialog(self, title):
        return xdo("search", "--onlyvisible", "--name", title).split()

    def through_dialog(self, button, title, name):
        """Clicks `button`, types `name` in the dialog it opens and returns the seconds
        from the Return that took it until the program is idle."""
        self.click(*button)
        deadline = time.monotonic() + 10
        while not self.dialog(title):
            if time.monotonic() > deadline:
                raise RuntimeError(f"no {title} dialog")
            time.sleep(0.05)
        time.sleep(0.5)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "20", name)
        time.sleep(0.5)
        for _ in range(4):
            wait_idle(self.proc.pid, time.monotonic(), started_within=0.1)
            since = time.monotonic()
            xdo("key", "Return")
            # The name's completer may take the first Return.
            seconds = wait_idle(self.proc.pid, since, started_within=0.3)
            if not self.dialog(title):
                if seconds is None:
                    raise RuntimeError(f"the {title} dialog closed and nothing ran")
                return seconds
        raise RuntimeError(f"the {title} dialog did not take the name")

    def timed_click(self, x, y):
        """Seconds from the click until the program is idle; 0 for work too short to be
        seen between two looks at its threads."""
        since = time.monotonic()
        self.click(x, y)
        seconds = wait_idle(self.proc.pid, since)
        return 0.0 if seconds is None else seconds

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def fresh_memory(tool):
    return subprocess.run([tool], capture_output=True, text=True, check=True).stdout.strip()


def main():
    wavfx, tool, path = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    opens = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    steps = sys.argv[5:] or ["open", *RADIOS, "save"]
    size = os.path.getsize(path) / 1e6
    print(f"{os.path.basename(path)} ({size:.0f} MB); seconds from the user's Return or "
          f"click until every thread of a fresh program is idle")
    print(f"{'step':<22} {'seconds':>8} {'peak MB':>8}   load    fresh memory, s per GB")
    out = tempfile.mkdtemp()
    for step in steps:
        for _ in range(opens if step == "open" else 1):
            memory = fresh_memory(tool)
            load = os.getloadavg()[0]
            window = Window(wavfx)
            try:
                opened = window.through_dialog(OPEN_BUTTON, "Open File", path)
                if step == "open":
                    name, seconds = "Open", opened
                elif step == "save":
                    name = "Save As"
                    seconds = window.through_dialog(SAVE_BUTTON, "Save File",
                                                    os.path.join(out, "saved.wav"))
                else:
                    window.click(50, RADIOS[step])
                    wait_idle(window.proc.pid, time.monotonic(), started_within=0.3)
                    name = f"Apply {step}"
                    if step == "speed":
                        window.click(*SPEED_HANDLE)
                        xdo("key", "Home", "Right", "Right", "Right", "Right", "Right")
                        wait_idle(window.proc.pid, time.monotonic(), started_within=0.3)
                        name += " 0.5"
                    seconds = window.timed_click(*APPLY_BUTTON)
                peak = peak_mb(window.proc.pid)
            finally:
                window.close()
                for leftover in os.listdir(out):
                    os.remove(os.path.join(out, leftover))
            print(f"{name:<22} {seconds:8.2f} {peak:8.0f}   {load:4.2f}    {memory}", flush=True)
    os.rmdir(out)


if __name__ == "__main__":
    main()
