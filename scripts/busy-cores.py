#!/usr/bin/env python3
"""Runs a command and prints what it and every program it starts kept busy:
"<cpu s> <wall s> <cores> <wanted cores>".

cores is processor time over wall time, which shrinks when other work on the machine takes
the processors. wanted cores counts the time each thread was ready to run as well as the
time it ran (the kernel's run-queue wait, /proc/<pid>/task/<tid>/schedstat), sampled while
the command runs, so that it says what the command would keep busy on a machine of its own,
whatever else runs beside it. The processor time is that of every program the command
waited for (its children's resource use); the samples miss the last moments of short-lived
programs, so the wait is counted in the proportion the samples saw it.

Usage: scripts/busy-cores.py <file> <command> [arguments...]
The command's own output passes through; the figures go to the file, one line. The exit
status is the command's.
"""
import os
import resource
import subprocess
import sys
import time

SAMPLE_SECONDS = 0.2


def session_threads(session):
    """(pid, tid) -> (ran ns, waited ns) of every thread of the processes of the session."""
    found = {}
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/stat") as f:
                stat = f.read()
            # The name in parentheses may hold spaces: the fields after its ')'.
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[3]) != session:
                continue
            for task in os.scandir(f"/proc/{entry.name}/task"):
                with open(f"{task.path}/schedstat") as f:
                    ran, waited = f.read().split()[:2]
                found[(entry.name, task.name)] = (int(ran), int(waited))
        except (OSError, ValueError):
            continue  # the process ended while it was read
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    start = time.monotonic()
    child = subprocess.Popen(sys.argv[2:], start_new_session=True)
    seen = {}
    while child.poll() is None:
        # Each thread's figures only grow: its last sample holds the most.
        seen.update(session_threads(child.pid))
        time.sleep(SAMPLE_SECONDS)
    wall = time.monotonic() - start
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = usage.ru_utime + usage.ru_stime
    ran = sum(r for r, _ in seen.values())
    waited = sum(w for _, w in seen.values())
    wanted = cpu * (ran + waited) / ran if ran > 0 else cpu
    with open(sys.argv[1], "w") as out:
        print(f"{cpu:.1f} {wall:.1f} {cpu / wall if wall > 0 else 0:.2f} {wanted / wall if wall > 0 else 0:.2f}",
              file=out)
    sys.exit(child.returncode)


if __name__ == "__main__":
    main()
