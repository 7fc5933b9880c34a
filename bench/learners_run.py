#!/usr/bin/env python3
"""Several learners studying side by side: kovrel with N --login learners.

For each N given, veltrano-sim with N learners (ten 45-minute courses each)
and one more user for the bare window; kovrel headless with one --login per
learner, --click 未完成课程 and --auto 1, at a small time scale, for a number
of simulated hours. Reports per learner the share of the simulated time the
simulator credited, and for the whole program (kovrel and every web-engine
process below it) PSS at the end and CPU per simulated hour, beside the PSS
of a bare web-engine window showing the same two pages
(build/bench/kovrel_bench_bare), the cost of each extra learner against that
window, and the study ticks skipped for lack of time.

    bench/learners_run.py [--build build] [--learners 1,2,5,10] [--hours 2]
                          [--time-scale 0.02] [--minutes 45] [--courses 10]

Needs a build configured with -DKOVREL_BUILD_BENCH=ON. Linux only (/proc).
"""

import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import study_run as sr  # noqa: E402  (the shared simulator and /proc helpers)


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build")
    p.add_argument("--learners", default="1,2,5,10", help="learner counts to run, comma-separated")
    p.add_argument("--hours", type=float, default=2.0, help="simulated hours per run (default 2)")
    p.add_argument("--time-scale", type=float, default=0.02)
    p.add_argument("--minutes", type=int, default=45)
    p.add_argument("--courses", type=int, default=10)
    p.add_argument("--poll", type=float, default=1.0, help="real seconds between state polls")
    return p.parse_args()


def credited(state, account):
    return sum(c["creditedSeconds"] for c in state["users"][account]["courses"])


def tree_cpu(root, seen):
    """CPU seconds of root and its descendants; `seen` keeps the last figure of processes that ended."""
    for pid in sr.process_tree(root):
        seen[pid] = max(seen.get(pid, 0.0), sr.cpu_seconds(pid))
    return sum(seen.values())


def tree_pss(root):
    return sum(sr.pss_kb(p) for p in sr.process_tree(root))


def run_one(args, n, tmp):
    kovrel, sim_bin, bare_bin = sr.binaries(args.build, ["kovrel", "veltrano-sim", "bench/kovrel_bench_bare"],
                                            "configure with -DKOVREL_BUILD_BENCH=ON and build")
    courses = sr.course_list(args)
    learners = [(f"基准学员{i}", f"bench{i}", secrets.token_hex(8)) for i in range(1, n + 1)]
    bare_password = secrets.token_hex(8)
    users = [{"account": acc, "password": pw, "displayName": name, "courses": courses} for name, acc, pw in learners]
    users.append({"account": "bare", "password": bare_password, "displayName": "对照窗口", "courses": courses})
    scale = repr(args.time_scale)
    procs = {}
    try:
        sim, common = sr.start_portal(procs, tmp, sim_bin, kovrel, users, scale, learners[0][0], args.minutes)
        for name, acc, pw in learners[1:]:
            add = subprocess.run([kovrel, "learners", "add", name, "--url", f"{sim.base}/portal/index.action",
                                  "--account", acc, "--minutes", str(args.minutes)] + common,
                                 input=(pw + "\n").encode(), capture_output=True, timeout=120)
            if add.returncode != 0:
                raise RuntimeError(f"learners add failed: {add.stderr.decode(errors='replace')}")
        bare_course = sim.state()["users"]["bare"]["courses"][0]["id"]
        procs["bare"] = sr.start([bare_bin, f"{sim.base}/portal/courses.action",
                                  f"{sim.base}/portal/player.action?course={bare_course}"],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        procs["bare"].stdin.write((sim.login("bare", bare_password) + "\n").encode())
        procs["bare"].stdin.flush()
        if procs["bare"].stdout.readline().strip() != b"ready":
            raise RuntimeError("the bare window did not start its player")

        out_path = os.path.join(tmp, "kovrel.out")
        with open(out_path, "wb") as out:
            cmd = [kovrel, "--headless"] + common + ["--time-scale", scale]
            for name, _, _ in learners:
                cmd += ["--login", name]
            cmd += ["--open", "/portal/index.action", "--click", "未完成课程", "--auto", "1", "--exit-when-done"]
            state = sim.state()
            t0 = state["simSeconds"]
            start_credit = {acc: credited(state, acc) for _, acc, _ in learners}
            procs["kovrel"] = sr.start(cmd, stdout=out, stderr=subprocess.STDOUT)
            cpu_seen = {}
            hour1_pss = None
            while True:
                time.sleep(args.poll)
                state = sim.state()
                elapsed = state["simSeconds"] - t0
                tree_cpu(procs["kovrel"].pid, cpu_seen)
                if hour1_pss is None and elapsed >= 3600:
                    hour1_pss = tree_pss(procs["kovrel"].pid)
                if elapsed >= args.hours * 3600 or procs["kovrel"].poll() is not None:
                    break
            cpu = tree_cpu(procs["kovrel"].pid, cpu_seen)
            pss = tree_pss(procs["kovrel"].pid)
            engine_processes = len(sr.process_tree(procs["kovrel"].pid)) - 1
            bare_pss = tree_pss(procs["bare"].pid)
            shares = [(credited(state, acc) - start_credit[acc]) / elapsed for _, acc, _ in learners]
        with open(out_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        return {"n": n, "elapsed": elapsed, "shares": shares, "pss": pss, "hour1_pss": hour1_pss,
                "bare_pss": bare_pss, "processes": engine_processes, "cpu_per_hour": cpu / (elapsed / 3600),
                "ticks": text.count(sr.STUDY_LINE), "skipped": text.count(sr.SKIPPED_LINE),
                "exited": procs["kovrel"].poll()}
    finally:
        def close_bare(name, proc):
            if name == "bare" and proc.poll() is None:
                proc.stdin.close()
                try:
                    proc.wait(20)
                except subprocess.TimeoutExpired:
                    pass
        sr.stop_all(procs, close_bare)


def main():
    args = parse_args()
    results = []
    for n in [int(x) for x in args.learners.split(",") if x.strip()]:
        tmp = tempfile.mkdtemp(prefix=f"kovrel-learners-{n}-")
        try:
            r = run_one(args, n, tmp)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        results.append(r)
        print(f"{n} learner(s): {r['elapsed'] / 3600:.2f} simulated h, credited "
              + ", ".join(f"{s * 100:.1f}%" for s in r["shares"]), flush=True)
    one = next((r for r in results if r["n"] == 1), None)
    rows = []
    for r in results:
        extra = "-"
        if one and r["n"] > 1:
            per = (r["pss"] - one["pss"]) / (r["n"] - 1)
            extra = f"{sr.mib(per):.1f} MiB ({per / r['bare_pss']:.2f}x bare)"
        rows.append([str(r["n"]), f"{min(r['shares']) * 100:.1f}%", f"{sum(r['shares']) / len(r['shares']) * 100:.1f}%",
                     f"{sr.mib(r['pss']):.1f} MiB", f"{sr.mib(r['bare_pss']):.1f} MiB", extra, f"{r['cpu_per_hour']:.1f} s",
                     f"{r['ticks']} / {r['skipped']}", str(r["processes"])])
    sr.print_table(["learners", "lowest credited", "mean credited", "PSS kovrel + engine", "PSS bare window",
                    "each extra learner", "CPU per sim. hour (all processes)", "ticks run / skipped", "engine processes"], rows)


if __name__ == "__main__":
    main()
