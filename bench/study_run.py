#!/usr/bin/env python3
"""Reference study run: kovrel in auto-switch mode 1 against veltrano-sim.

Ten 45-minute courses for 8 simulated hours, two session expiries and one
stalled course, at a small time scale. Reports the share of simulated time
the simulator credited as study and where the rest went, the PSS of kovrel
and its web-engine processes after hour 1 and at the end, kovrel's CPU time
per simulated hour, and the PSS of a bare web-engine window showing the same
two pages in the same run (build/bench/kovrel_bench_bare).

    bench/study_run.py [--build build] [--time-scale 0.02] [--hours 8]
                       [--minutes 45] [--courses 10] [--quick-switch]
                       [--guards media,trusted,visible,pause] [--question-minutes N]

--minutes sets both the simulator's required minutes per course and the
learner's 每科学习时间 (600 is the long-course variant); --quick-switch runs
kovrel with quick switching on instead of the specified cycle alone.
--guards and --question-minutes give kovrel's players the simulator's guards
against unattended study (tools/portal-sim/README.md); the bare window's
players stay plain.

Needs a build configured with -DKOVREL_BUILD_BENCH=ON. Linux only (/proc).
"""

import argparse
import http.client
import json
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

ACCOUNT = "bench"
BARE_ACCOUNT = "bare"
LEARNER = "基准学员"
STUDY_LINE = "刷新第一页面的选课页面"
SKIPPED_LINE = "tick skipped"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build", help="build folder (default: build)")
    p.add_argument("--time-scale", type=float, default=0.02,
                   help="real seconds per simulated second, for simulator and kovrel (default 0.02; 0.005 is too small, see bench/README.md)")
    p.add_argument("--hours", type=float, default=8.0, help="simulated hours to run (default 8)")
    p.add_argument("--courses", type=int, default=10)
    p.add_argument("--minutes", type=int, default=45, help="required minutes per course (and the learner's minutes)")
    p.add_argument("--quick-switch", action="store_true", help="run kovrel with --quick-switch")
    p.add_argument("--expire-at", default="2.3,5.6", help="simulated hours of the session expiries")
    p.add_argument("--stall-at", type=float, default=3.9, help="simulated hour of the stall")
    p.add_argument("--poll", type=float, default=0.05, help="real seconds between state polls")
    p.add_argument("--keep-output", metavar="FILE", help="copy kovrel's headless output (status lines) to FILE")
    p.add_argument("--guards", default="", help="player guards of kovrel's courses: media, trusted, visible, pause")
    p.add_argument("--question-minutes", type=float, default=0,
                   help="kovrel's players ask whether the learner is still there every N portal minutes")
    return p.parse_args()


# ---- simulator access

class Sim:
    def __init__(self, port):
        self.port = port
        self.base = f"http://127.0.0.1:{port}"

    def _request(self, method, path, body=None, headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, resp.getheaders(), resp.read()
        finally:
            conn.close()

    def state(self):
        status, _, body = self._request("GET", "/__sim/state")
        if status != 200:
            raise RuntimeError(f"/__sim/state answered {status}")
        return json.loads(body)

    def control(self, what, **params):
        status, _, body = self._request("POST", f"/__sim/{what}?" + urllib.parse.urlencode(params))
        if status != 200:
            raise RuntimeError(f"/__sim/{what} answered {status}: {body[:200]!r}")

    def login(self, account, password):
        form = urllib.parse.urlencode({"loginName": account, "pass": password})
        status, headers, _ = self._request("POST", "/portal/login.action", form,
                                           {"Content-Type": "application/x-www-form-urlencoded"})
        for name, value in headers:
            if name.lower() == "set-cookie" and value.startswith("JSESSIONID="):
                return value.split(";", 1)[0].split("=", 1)[1]
        raise RuntimeError(f"login of {account} failed (status {status})")


# ---- /proc

def process_tree(root):
    """root and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return 0.0
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory(root):
    """(PSS of root, PSS of its descendants, number of descendants), in kB."""
    tree = process_tree(root)
    return pss_kb(root), sum(pss_kb(p) for p in tree[1:]), len(tree) - 1


# ---- the run

class Ledger:
    """Where the simulated time went: credited study, or lost to a cause."""

    def __init__(self):
        self.lost = {"start-up": 0.0, "switches": 0.0, "re-logins": 0.0, "stall": 0.0, "other": 0.0}
        self.phase = "start-up"
        self.counts = {"switches": 0, "re-logins": 0, "stall": 0}
        self.waiting_for_unstall = False
        self.entered_now = False

    def enter(self, phase):
        if self.phase in ("re-logins", "stall") and phase == "switches":
            return  # a course finishing during a re-login or stall stays with that cause
        self.phase = phase
        self.counts[phase] += 1
        self.entered_now = True

    def step(self, sim_dt, credited_dt):
        self.lost[self.phase if self.phase != "study" else "other"] += sim_dt - credited_dt
        # Credit in the poll that saw the cause is from before it (the beat that finished a course).
        resumed = credited_dt > 0 and not self.entered_now
        self.entered_now = False
        if resumed and self.phase != "study" and not self.waiting_for_unstall:
            self.phase = "study"


def start(cmd, **kw):
    return subprocess.Popen(cmd, **kw)


def wait_listening(proc):
    line = proc.stdout.readline().decode()
    prefix = "listening on http://127.0.0.1:"
    if not line.startswith(prefix):
        raise RuntimeError(f"veltrano-sim did not start: {line!r}")
    return int(line[len(prefix):].strip())


def stop(proc, name, timeout=20):
    if proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        print(f"{name} did not stop within {timeout} s; killing it", file=sys.stderr)
        proc.kill()
        proc.wait()


def kill_left(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass


def binaries(build, names, hint):
    """Absolute paths of the built programs, or exit naming the one that is missing."""
    paths = [os.path.join(os.path.abspath(build), *name.split("/")) for name in names]
    for path in paths:
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: {hint}")
    return paths


def start_portal(procs, tmp, sim_bin, kovrel_bin, users, scale, learner, minutes):
    """Starts veltrano-sim on the users (the first is kovrel's learner) and adds the
    learner to a data folder in tmp. Returns the simulator and kovrel's common options."""
    scenario_file = os.path.join(tmp, "scenario.json")
    with open(scenario_file, "w", encoding="utf-8") as f:
        json.dump({"sessionMinutes": 0, "heartbeatSeconds": 5, "users": users}, f, ensure_ascii=False)
    procs["sim"] = start([sim_bin, "--port", "0", "--scenario", scenario_file, "--time-scale", scale],
                         stdout=subprocess.PIPE)
    sim = Sim(wait_listening(procs["sim"]))
    config = os.path.join(tmp, "kovrel.ini")
    with open(config, "w", encoding="utf-8") as f:
        f.write(f"[portal]\nhost=127.0.0.1:{sim.port}\n")
    common = ["--data-dir", tmp, "--config", config]
    add = subprocess.run([kovrel_bin, "learners", "add", learner, "--url", f"{sim.base}/portal/index.action",
                          "--account", users[0]["account"], "--minutes", str(minutes)] + common,
                         input=(users[0]["password"] + "\n").encode(), capture_output=True, timeout=120)
    if add.returncode != 0:
        raise RuntimeError(f"learners add failed: {add.stderr.decode(errors='replace')}")
    return sim, common


def start_study(procs, tmp, kovrel_bin, common, scale, learner, extra=()):
    """kovrel headless in auto-switch 1 from the learner's login; its output goes to tmp/kovrel.out."""
    out = open(os.path.join(tmp, "kovrel.out"), "wb")
    procs["kovrel"] = start([kovrel_bin, "--headless"] + common + [
        "--time-scale", scale, "--login", learner, "--open", "/portal/index.action", "--click", "未完成课程",
        "--auto", "1", "--exit-when-done"] + list(extra), stdout=out, stderr=subprocess.STDOUT)
    return out


def stop_all(procs, before_stop=None):
    """Stops kovrel, the other programs and the simulator, then whatever they left behind."""
    left = []
    for name, proc in procs.items():
        if name != "sim":
            left += process_tree(proc.pid)[1:]
    for name in [n for n in procs if n != "sim"] + (["sim"] if "sim" in procs else []):
        if before_stop:
            before_stop(name, procs[name])
        stop(procs[name], name)
    time.sleep(1)
    kill_left(left)


def course_list(args, guarded=False):
    courses = [{"name": f"课程{i:02d}", "requiredMinutes": args.minutes, "progress": 0}
               for i in range(1, args.courses + 1)]
    if guarded:
        for c in courses:
            c["guards"] = [g for g in args.guards.split(",") if g]
            if args.question_minutes > 0:
                c["questionMinutes"] = args.question_minutes
    return courses


def print_table(headers, rows):
    width = max(len(r[0]) for r in rows)
    print(f"\n| {headers[0]:<{width}} | " + " | ".join(headers[1:]) + " |")
    print(f"|{'-' * (width + 2)}|" + "---|" * (len(headers) - 1))
    for r in rows:
        print(f"| {r[0]:<{width}} | " + " | ".join(r[1:]) + " |")


def run_in_temp_folder(prefix, args, run, report):
    tmp = tempfile.mkdtemp(prefix=prefix)
    try:
        r = run(args, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    report(args, r)


def run(args, tmp):
    kovrel, sim_bin, bare_bin = binaries(args.build, ["kovrel", "veltrano-sim", "bench/kovrel_bench_bare"],
                                         "configure with -DKOVREL_BUILD_BENCH=ON and build")
    password, bare_password = secrets.token_hex(8), secrets.token_hex(8)
    users = [{"account": ACCOUNT, "password": password, "displayName": "基准学员", "courses": course_list(args, True)},
             {"account": BARE_ACCOUNT, "password": bare_password, "displayName": "对照窗口", "courses": course_list(args)}]
    scale = repr(args.time_scale)
    procs = {}
    try:
        sim, common = start_portal(procs, tmp, sim_bin, kovrel, users, scale, LEARNER, args.minutes)
        base = sim.base

        # The yardstick first: it needs no timing, and is settled by the time kovrel logs in.
        state = sim.state()
        bare_course = state["users"][BARE_ACCOUNT]["courses"][0]["id"]
        procs["bare"] = start([bare_bin, f"{base}/portal/courses.action", f"{base}/portal/player.action?course={bare_course}"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        procs["bare"].stdin.write((sim.login(BARE_ACCOUNT, bare_password) + "\n").encode())
        procs["bare"].stdin.flush()
        if procs["bare"].stdout.readline().strip() != b"ready":
            raise RuntimeError("the bare window did not start its player")

        t0 = sim.state()["simSeconds"]
        kovrel_out = start_study(procs, tmp, kovrel, common, scale, LEARNER,
                                 ["--quick-switch"] if args.quick_switch else [])
        result = watch(args, sim, procs, t0)
        kovrel_out.close()
        result["log"] = read_log(tmp)
        if args.keep_output:
            shutil.copyfile(os.path.join(tmp, "kovrel.out"), args.keep_output)
        result["bare_heartbeats"] = sim.state()["users"][BARE_ACCOUNT]["heartbeats"]
        return result
    finally:
        def close_bare(name, proc):
            if name == "bare" and proc.poll() is None:
                proc.stdin.close()  # the window's own way out
                try:
                    proc.wait(20)
                except subprocess.TimeoutExpired:
                    pass
        stop_all(procs, close_bare)


def watch(args, sim, procs, t0):
    end = args.hours * 3600
    expiries = sorted(float(h) * 3600 for h in args.expire_at.split(",") if h.strip())
    stall_at = args.stall_at * 3600
    ledger = Ledger()
    kovrel = procs["kovrel"]
    samples = {}
    prev_sim, prev_credit = 0.0, 0.0
    progress = {}
    last_course = None
    stall = None  # (course name, playClicks when stalled)
    # Each switch: when the course was done, when credit was seen again, and what the simulator's
    # own accounting lost (it credits a started player from its start link on the first
    # heartbeat, so a switch seen to end at that beat lost less).
    switches, switch_started, switch_lost_from = [], None, 0.0
    # From a course's 100% to the next player load seen (the look, the list reload, the play link).
    done_to_open, open_awaited, opens_seen = [], None, 0
    opens = {}
    crediting_reopens = 0
    exit_code = None
    while True:
        state = sim.state()
        t = state["simSeconds"] - t0
        user = state["users"][ACCOUNT]
        credited = sum(c["creditedSeconds"] for c in user["courses"])
        for c in user["courses"]:
            if c["creditedSeconds"] > progress.get(c["name"], (0, 0))[0]:
                last_course = c["name"]
            if c["progress"] == 100 and progress.get(c["name"], (0, 0))[1] < 100:
                ledger.enter("switches")
                switch_started = t
                switch_lost_from = ledger.lost["switches"]
                open_awaited = t
            progress[c["name"]] = (c["creditedSeconds"], c["progress"])
        if expiries and t >= expiries[0]:
            expiries.pop(0)
            sim.control("expire", user=ACCOUNT)
            ledger.enter("re-logins")
        if stall is None and t >= stall_at and last_course and ledger.phase == "study":
            sim.control("stall", user=ACCOUNT, course=last_course, on=1)
            stall = (last_course, user["playClicks"])
            ledger.enter("stall")
            ledger.waiting_for_unstall = True
        if ledger.waiting_for_unstall and user["playClicks"] > stall[1]:
            # The reopened player is a fresh one: the stall was the old player's.
            sim.control("stall", user=ACCOUNT, course=stall[0], on=0)
            ledger.waiting_for_unstall = False
        for c in user["courses"]:
            # A player loaded again for a course that was being studied and credited:
            # not a switch (first open), a re-login (its player was gone) or the stall.
            before = opens.get(c["name"], 0)
            if c.get("opens", 0) > before and before > 0 and ledger.phase == "study":
                crediting_reopens += c["opens"] - before
            opens[c["name"]] = c.get("opens", 0)
        opens_now = sum(c.get("opens", 0) for c in user["courses"])
        if open_awaited is not None and opens_now > opens_seen:
            done_to_open.append(t - open_awaited)
            open_awaited = None
        opens_seen = opens_now
        was = ledger.phase
        ledger.step(min(t, end) - prev_sim, credited - prev_credit)
        if was == "switches" and ledger.phase == "study" and switch_started is not None:
            switches.append((switch_started, t - switch_started, ledger.lost["switches"] - switch_lost_from))
            switch_started = None
        prev_sim, prev_credit = min(t, end), credited
        if "hour1" not in samples and t >= 3600:
            samples["hour1"] = sample(procs, t)
        if t >= end or kovrel.poll() is not None:
            samples["end"] = sample(procs, t)
            exit_code = kovrel.poll()
            break
        time.sleep(args.poll)
    samples.setdefault("hour1", None)
    return {"t": min(t, end), "credited": credited, "ledger": ledger, "samples": samples,
            "switches": switches,
            "exit_code": exit_code, "crediting_reopens": crediting_reopens,
            "done": sum(1 for c in user["courses"] if c["progress"] == 100),
            "done_to_open": done_to_open,
            "heartbeats": user["heartbeats"], "logins": user["loginsOk"], "stalled_course": stall and stall[0],
            "withheld": {k: user.get(k, 0) for k in ("silentBeats", "hiddenBeats", "askedBeats")},
            "events": user.get("playerEvents", {})}


def sample(procs, t):
    kovrel_pss, engine_pss, engines = memory(procs["kovrel"].pid)
    bare_pss, bare_engine_pss, bare_engines = memory(procs["bare"].pid)
    return {"t": t, "kovrel": kovrel_pss, "engine": engine_pss, "engines": engines,
            "bare": bare_pss, "bare_engine": bare_engine_pss, "bare_engines": bare_engines,
            "cpu": cpu_seconds(procs["kovrel"].pid)}


def read_log(tmp):
    # With --headless every status text and log note is echoed to standard output.
    with open(os.path.join(tmp, "kovrel.out"), encoding="utf-8", errors="replace") as f:
        out = f.read()
    return {"ticks": out.count(STUDY_LINE), "skipped": out.count(SKIPPED_LINE)}


# ---- report

def mib(kb):
    return kb / 1024.0


def hm(seconds):
    minutes = round(seconds / 60)
    return f"{minutes // 60}h{minutes % 60:02d}m"


def report(args, r):
    t, ledger, s = r["t"], r["ledger"], r["samples"]
    share = r["credited"] / t if t else 0
    rows = [("study credited by the simulator", f"{share * 100:.1f}% ({hm(r['credited'])} of {hm(t)})", ">= 88%")]
    for cause, label in (("switches", "course switches"), ("re-logins", "re-logins"), ("stall", "stall"),
                         ("start-up", "start-up (login, list, first player)"), ("other", "other (beat granularity)")):
        count = f" ({ledger.counts[cause]})" if cause in ledger.counts else ""
        rows.append((f"  lost to {label}{count}", f"{ledger.lost[cause] / t * 100:.1f}% ({ledger.lost[cause] / 60:.1f} min)", ""))
    if r["switches"]:
        at, seen, lost = zip(*r["switches"])
        mean = sum(seen) / len(seen)
        rows.append(("  mean switch, course done to credit seen", f"{mean / 60:.1f} min ({mean:.0f} s)", ""))
        rows.append(("  mean switch, course done to credited again",
                     f"{sum(lost) / len(lost):.0f} s (longest {max(lost):.0f} s)", "< 30 s"))
        rows.append(("    each, at simulated minute", ", ".join(f"{x:.0f} s at {m / 60:.0f}" for m, x in zip(at, lost)), ""))
    if r["done_to_open"]:
        mean = sum(r["done_to_open"]) / len(r["done_to_open"])
        rows.append(("    of which course done to next player loaded", f"{mean:.0f} s", ""))
    rows.append(("reopens of crediting players", str(r["crediting_reopens"]), "0"))

    def mem(key, label):
        x = s.get(key)
        if not x:
            rows.append((label, "not reached", ""))
            return None
        total = x["kovrel"] + x["engine"]
        bare = x["bare"] + x["bare_engine"]
        rows.append((f"PSS kovrel + web engine, {label}",
                     f"{mib(total):.1f} MiB (kovrel {mib(x['kovrel']):.1f} + {x['engines']} engine processes {mib(x['engine']):.1f})", ""))
        rows.append((f"PSS bare window + web engine, {label}",
                     f"{mib(bare):.1f} MiB (window {mib(x['bare']):.1f} + {x['bare_engines']} engine processes {mib(x['bare_engine']):.1f})", ""))
        rows.append((f"kovrel / bare, {label}", f"{total / bare:.2f}x" if bare else "n/a", "<= 1.10x"))
        return total

    h1 = mem("hour1", "hour 1")
    h8 = mem("end", f"hour {t / 3600:.0f}")
    if h1 is not None and h8 is not None:
        rows.append(("PSS growth kovrel + web engine, hour 1 to end", f"{mib(h8 - h1):+.1f} MiB", "< 10 MB"))
    cpu = s["end"]["cpu"]
    rows.append(("kovrel CPU per simulated hour", f"{cpu / (t / 3600):.2f} s (total {cpu:.1f} s)", ""))
    if s.get("hour1"):
        rows.append(("  hours 1 to end", f"{(cpu - s['hour1']['cpu']) / ((t - s['hour1']['t']) / 3600):.2f} s", ""))
    due = int(t // 240)
    rows.append(("study cycle ticks run / due (skipped)", f"{r['log']['ticks']} / {due} ({r['log']['skipped']})", ""))
    rows.append(("courses finished, logins, credited heartbeats",
                 f"{r['done']} of {args.courses}, {r['logins']}, {r['heartbeats']}", ""))
    rows.append(("bare window's credited heartbeats", str(r["bare_heartbeats"]), "> 0"))
    if args.guards or args.question_minutes > 0:
        w, e = r["withheld"], r["events"]
        rows.append(("guarded players' beats withheld: media still, page hidden, question open",
                     f"{w['silentBeats']}, {w['hiddenBeats']}, {w['askedBeats']}", ""))
        rows.append(("  questions asked / answered; links away followed",
                     f"{e.get('asked', 0)} / {e.get('answered', 0)}; {e.get('left', 0)}", "0 left"))
        rows.append(("  play() refused, untrusted clicks, page hidden, media paused",
                     f"{e.get('refused', 0)}, {e.get('untrusted', 0)}, {e.get('hidden', 0)}, {e.get('paused', 0)}", "0, 0, 0"))

    cycle = "quick switching" if args.quick_switch else "specified cycle"
    if args.guards or args.question_minutes > 0:
        cycle += f", players guarded ({args.guards or 'no guards'}; question every {args.question_minutes:g} min)"
    print(f"\nStudy run: mode 1, {cycle}, {args.courses} x {args.minutes} min courses, {t / 3600:.2f} simulated hours "
          f"at time scale {args.time_scale}, expiries at {args.expire_at} h, stall at {args.stall_at} h"
          + (f", kovrel exited {r['exit_code']}" if r["exit_code"] is not None else ""))
    print_table(("measure", "value", "target"), rows)


def main():
    run_in_temp_folder("kovrel-study-run-", parse_args(), run, report)


if __name__ == "__main__":
    main()
