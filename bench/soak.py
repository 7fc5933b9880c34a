#!/usr/bin/env python3
"""Soak run: a night of auto-switch 1 against veltrano-sim with faults thrown in.

kovrel runs headless as in the reference study run (bench/study_run.py) while
the driver injects faults at seeded random times: session ended, course
stalled, course list answering 500 three times, portal down for ten minutes,
alert and confirm storms, a window.open storm, the player closing its tab,
the renderer killed. Reports the faults injected and survived, crashes, the
credited share, and what each fault cost: simulated minutes from the fault
until the simulator credits again.

    bench/soak.py [--build build] [--time-scale 0.02] [--hours 8] [--faults 12] [--seed 1]

Linux only (/proc).
"""

import argparse
import os
import random
import secrets
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import study_run as sr  # noqa: E402

LEARNER = "夜间学员"
COURSES = "/portal/courses.action"

# kind -> what the driver does; "stall" is lifted once a new player is loaded.
KINDS = ["expire", "stall", "list-500", "down", "alert-storm", "confirm-storm", "open-storm", "player-close",
         "renderer-kill"]


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build")
    p.add_argument("--time-scale", type=float, default=0.02)
    p.add_argument("--hours", type=float, default=8.0)
    p.add_argument("--courses", type=int, default=12)
    p.add_argument("--minutes", type=int, default=45)
    p.add_argument("--faults", type=int, default=12, help="faults to inject (each kind at least once when possible)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--poll", type=float, default=0.05)
    return p.parse_args()


def plan(args):
    """(simulated second, kind) pairs: every kind once, then random kinds, at random
    times at least 20 simulated minutes apart, from 0.3 h to 0.5 h before the end."""
    rng = random.Random(args.seed)
    kinds = KINDS[:args.faults] + [rng.choice(KINDS) for _ in range(max(0, args.faults - len(KINDS)))]
    rng.shuffle(kinds)
    first, last = 0.3 * 3600, args.hours * 3600 - 0.5 * 3600
    gap = 20 * 60
    span = last - first - gap * (len(kinds) - 1)
    if span < 0:
        sys.exit("too many faults for the hours: keep them 20 simulated minutes apart")
    offsets = sorted(rng.uniform(0, span) for _ in kinds)
    return [(first + o + i * gap, k) for i, (o, k) in enumerate(zip(offsets, kinds))]


def renderers(kovrel_pid):
    found = []
    for pid in sr.process_tree(kovrel_pid)[1:]:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def inject(kind, sim, kovrel, last_course):
    if kind == "expire":
        sim.control("expire", user=sr.ACCOUNT)
    elif kind == "stall":
        sim.control("stall", user=sr.ACCOUNT, course=last_course, on=1)
    elif kind == "list-500":
        sim.control("error", path=COURSES, status=500, times=3)
    elif kind == "down":
        sim.control("down", seconds=600)
    elif kind == "alert-storm":
        sim.control("dialog", path=COURSES, kind="alert", times=5)
        sim.control("dialog", path="/portal/player*", kind="alert", times=5)
    elif kind == "confirm-storm":
        sim.control("dialog", path=COURSES, kind="confirm", times=5)
        sim.control("dialog", path="/portal/player*", kind="confirm", times=5)
    elif kind == "open-storm":
        sim.control("dialog", path=COURSES, kind="open", times=3)
    elif kind == "player-close":
        sim.control("dialog", path="/portal/player.action", kind="close", times=1)
    elif kind == "renderer-kill":
        for pid in renderers(kovrel.pid):
            os.kill(pid, signal.SIGKILL)


def state_or_none(sim):
    try:
        return sim.state()
    except OSError:
        return None  # the portal is down


def run(args, tmp):
    kovrel_bin, sim_bin = sr.binaries(args.build, ["kovrel", "veltrano-sim"], "build kovrel and veltrano-sim first")
    users = [{"account": sr.ACCOUNT, "password": secrets.token_hex(8), "displayName": LEARNER,
              "courses": sr.course_list(args)}]
    scale = repr(args.time_scale)
    procs = {}
    try:
        sim, common = sr.start_portal(procs, tmp, sim_bin, kovrel_bin, users, scale, LEARNER, args.minutes)
        t0 = sim.state()["simSeconds"]
        out = sr.start_study(procs, tmp, kovrel_bin, common, scale, LEARNER)
        result = watch(args, sim, procs["kovrel"], t0)
        out.close()
        return result
    finally:
        sr.stop_all(procs)


def watch(args, sim, kovrel, t0):
    end = args.hours * 3600
    pending = plan(args)
    faults = []  # dicts: kind, at, resumed_at
    credited, last_t, last_course = 0.0, 0.0, None
    per_course = {}
    stall = None  # (course, playClicks when stalled)
    open_fault = None
    while True:
        state = state_or_none(sim)
        if state is not None:
            t = state["simSeconds"] - t0
            user = state["users"][sr.ACCOUNT]
            now_credited = sum(c["creditedSeconds"] for c in user["courses"])
            for c in user["courses"]:
                if c["creditedSeconds"] > per_course.get(c["name"], 0):
                    last_course = c["name"]
                per_course[c["name"]] = c["creditedSeconds"]
            if open_fault and now_credited > credited and t > open_fault["at"] and not open_fault.get("holding"):
                open_fault["resumed_at"] = t
                open_fault = None
            credited, last_t = now_credited, t
            if stall and user["playClicks"] > stall[1]:
                sim.control("stall", user=sr.ACCOUNT, course=stall[0], on=0)
                stall = None
                if open_fault:
                    open_fault["holding"] = False
            if pending and t >= pending[0][0] and open_fault is None and last_course:
                _, kind = pending.pop(0)
                fault = {"kind": kind, "at": t, "resumed_at": None}
                if kind == "stall":
                    stall = (last_course, user["playClicks"])
                    fault["holding"] = True
                inject(kind, sim, kovrel, last_course)
                faults.append(fault)
                open_fault = fault
            if t >= end:
                break
        if kovrel.poll() is not None:
            break
        time.sleep(args.poll)
    return {"t": min(last_t, end), "credited": credited, "faults": faults, "pending": pending,
            "exit": kovrel.poll(), "cpu": sr.cpu_seconds(kovrel.pid)}


def report(args, r):
    t = r["t"]
    survived = [f for f in r["faults"] if f["resumed_at"] is not None]
    crashed = r["exit"] is not None and r["exit"] < 0
    print(f"\nSoak: mode 1, {args.courses} x {args.minutes} min courses, {t / 3600:.2f} simulated hours at time "
          f"scale {args.time_scale}, seed {args.seed}"
          + (f", kovrel exited {r['exit']}" if r["exit"] is not None else ", kovrel still running at the end"))
    rows = [("faults injected", str(len(r["faults"])) + (f" ({len(r['pending'])} not reached)" if r["pending"] else "")),
            ("faults survived (credit resumed)", str(len(survived))),
            ("crashes", "1" if crashed else "0"),
            ("study credited by the simulator", f"{r['credited'] / t * 100:.1f}% ({sr.hm(r['credited'])} of {sr.hm(t)})"
             if t else "n/a")]
    for f in r["faults"]:
        cost = f"{(f['resumed_at'] - f['at']) / 60:.1f} min" if f["resumed_at"] is not None else "credit never resumed"
        rows.append((f"  {f['kind']} at {f['at'] / 3600:.2f} h", cost))
    sr.print_table(("measure", "value"), rows)


def main():
    sr.run_in_temp_folder("kovrel-soak-", parse_args(), run, report)


if __name__ == "__main__":
    main()
