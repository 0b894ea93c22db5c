#!/usr/bin/env python3
"""The soak behind scripts/soak.sh, and the check that a session can still reach the main menu.

  soak.py soak [HOURS] [BUILD] [options]   many sessions of --autoplay and --monkey on data folders
                                           that carry on, SIGKILLs between some, invariants after
                                           each; a summary table; exit 1 on any breach
  soak.py reach --exe E --assets A --seed S --before DIR --actions FILE --state LINE [--ads MODE]
                                           replays a session's recorded actions on a copy of the data
                                           folder as it was, checks it ends where the session ended,
                                           then taps its way back to the main menu; exit 1 when the
                                           replay differs or no tap gets there

Each session runs headless (or in an offscreen or Xvfb window with --fixed-clock) with a play script
that only watches: a state line every half second of game time and a quit at its end. A session
chosen for a kill is killed with SIGKILL right after one of its state lines, a moment the game
reports, never after a wall-clock wait. After every session the stored profile (a copy of the data
folder, read with sqlite3) and the analytics log the session added are checked:

  - the session exited 0 (or died of the kill it was given), printed no sanitizer report and logged
    no error line but the ones --allow-error lets through;
  - the store reads; the level never goes back; no skin or house flag once set is cleared, the skins
    and houses counted never go down, and the skins owned are the skins counted;
  - coins: money plus the payout owed moves by what the session earned minus what it spent. Spent is
    the prices of the skins it bought (4000 + 2000 x skins owned before each, from the skin count).
    Earned is 50 for every "level_fail" and, for every win the stored level counts, a payout of 200
    to 499, or, when the win screen's "WatchAdsRewarded" named it, the payout P itself, doubled or
    tripled by a granted video. The log names neither the payout of a win whose video was not
    offered or pressed, nor whether a video was granted and which multiplier it had, nor the shop's
    video coins; so the check is a pair of bounds: at least the payouts the log and the level
    prove, at most those at their highest plus 2500 for every reward the ad network granted in the
    session (its count from the last state line; one more for a killed session, as for a loss whose
    event the kill cut off).

A breach prints the session's seed, its command line and the commands that replay it: its recorded
actions under --script on a copy of the data folder as it was before it, kept under the soak's
folder.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SANITIZER = re.compile(
    r"ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|UndefinedBehaviorSanitizer|SUMMARY: \w+Sanitizer")
ERROR_LINE = re.compile(r"^\[error\] ")
STEP_FRAMES = re.compile(r"^frames (\d+)\b")
ONE_FRAME_STEPS = ("press ", "move ", "release", "back", "hide", "show")
LAST_LAYOUT = 20  # stages with a layout of their own
# A new player's profile (game/session/UserData.h): what a store without one, or a field it lacks, holds.
FRESH = {"level": 1, "money": 100, "owed": 0, "totalSkin": 0, "completedHouse": 1}


def price(owned):
    """What the next skin costs with `owned` skins bought."""
    return 4000 + 2000 * owned


def read_store(folder):
    """The stored profile of a data folder (a copy: SQLite may tidy a store it opens): a dict, or a
    string saying why it cannot be read."""
    path = os.path.join(folder, "prefs.sqlite")
    if not os.path.exists(path):
        return dict(FRESH, skins=[True] + [False] * 5, houses=[False] * 8)
    try:
        con = sqlite3.connect(path)
        rows = dict(con.execute("SELECT key, value FROM prefs"))
        con.close()
    except sqlite3.Error as e:
        return f"the store cannot be read ({e})"
    try:
        data = json.loads(rows.get("_data", "{}"))
    except (TypeError, ValueError) as e:
        return f"the profile cannot be read ({e})"
    if not isinstance(data, dict):
        return "the profile is not an object"

    def flag(key, default):
        v = rows.get(key)
        return default if v is None else bool(int(v))
    owed = rows.get("PendingPayout", 0)
    return {"level": int(data.get("level", FRESH["level"])), "money": int(data.get("money", FRESH["money"])),
            "owed": int(owed) if isinstance(owed, int) else 0,
            "totalSkin": int(data.get("totalSkin", FRESH["totalSkin"])),
            "completedHouse": int(data.get("completedHouse", FRESH["completedHouse"])),
            "skins": [flag(f"SaveSkinBought{i}", i == 0) for i in range(6)],
            "houses": [flag(f"SaveHouseCollected{i}", False) for i in range(8)]}


def read_events(path, skip):
    """The analytics events after the first `skip` lines: (name, value) pairs, and the line count."""
    events, count = [], 0
    if not os.path.exists(path):
        return events, 0
    with open(path, encoding="utf-8", errors="replace") as f:
        for count, line in enumerate(f, 1):
            if count <= skip:
                continue
            try:
                j = json.loads(line)
                value = next(iter(j.get("params", {}).values()), "")
                events.append((j.get("name", ""), value))
            except (ValueError, AttributeError):
                events.append(("(unreadable line)", line.strip()))
    return events, count


def coin_bounds(events, wins_stored, grants, killed):
    """What a session's events and its stored wins (None when the level cannot tell) let money plus
    the payout owed grow by: (low, high)."""
    wins = []  # the plain payout the win screen named, or None
    fails = 0
    for name, value in events:
        if name == "level_end":
            wins.append(None)
        elif name == "level_fail":
            fails += 1
        elif name == "WatchAdsRewarded" and wins:
            try:
                wins[-1] = int(value)
            except ValueError:
                pass
    # Won and saved, killed before "level_end": the stored level counts it, or, across the draw past
    # level 20, at most the one the kill cut off.
    unlogged = max(0, wins_stored - len(wins)) if wins_stored is not None else 0
    most = unlogged if wins_stored is not None else killed
    low = 50 * fails + sum(200 if p is None else p for p in wins) + 200 * unlogged
    high = 50 * (fails + killed) + sum(499 if p is None else 3 * p for p in wins) + 499 * most
    high += 2500 * (grants + killed)
    return low, high


def invariants(before, after, events, grants, killed):
    """The breaches a session left in the store and the log, as sentences."""
    out = []
    if isinstance(after, str):
        return [after]
    # Past level 20 the next stage is drawn from the first nineteen and the level takes its number:
    # the one way down, after a win of level 20 (or from a stored 21 at the first stage load).
    wrapped = before["level"] > LAST_LAYOUT or any(e == ("level_end", str(LAST_LAYOUT)) for e in events)
    # From past 20 the drawn stage's number can be anything up to 19, and the wins after it may
    # count up to 20 and past it again.
    if before["level"] > LAST_LAYOUT:
        if not 1 <= after["level"] <= LAST_LAYOUT + 1:
            out.append(f"the level went from {before['level']} to {after['level']}")
    elif after["level"] < before["level"] and not (wrapped and 1 <= after["level"] < LAST_LAYOUT):
        out.append(f"the level went back from {before['level']} to {after['level']}")
    for what in ("skins", "houses"):
        lost = [i for i, (b, a) in enumerate(zip(before[what], after[what])) if b and not a]
        if lost:
            out.append(f"{what} {lost} were owned before and are not now")
    for what in ("totalSkin", "completedHouse"):
        if after[what] < before[what]:
            out.append(f"{what} went down from {before[what]} to {after[what]}")
    if sum(after["skins"]) != after["totalSkin"] + 1:
        out.append(f"{sum(after['skins'])} skins are flagged owned but {after['totalSkin']} are counted bought")
    wins = None if wrapped else max(0, after["level"] - before["level"])
    spent = sum(price(n) for n in range(before["totalSkin"], max(before["totalSkin"], after["totalSkin"])))
    earned = after["money"] + after["owed"] - before["money"] - before["owed"] + spent
    low, high = coin_bounds(events, wins, grants, killed)
    if not low <= earned <= high:
        out.append(f"coins: money {before['money']}+{before['owed']} owed became {after['money']}+{after['owed']} "
                   f"owed, with {spent} spent on skins: {earned} earned, where the log and the level allow "
                   f"{low} to {high}")
    return out


def frames_of(lines):
    """Frames a recorded script takes before its last step is done."""
    n = 0
    for line in lines:
        m = STEP_FRAMES.match(line)
        if m:
            n += int(m.group(1))
        elif line.startswith(ONE_FRAME_STEPS):
            n += 1
    return n


def state_lines(text):
    out = []
    for line in text.splitlines():
        if line.startswith("{"):
            try:
                out.append(json.loads(line))
            except ValueError:
                pass
    return out


def tap(target):
    return [f"wait until {target} interactable timeout 30", f"tap {target}", "wait idle timeout 30"]


def way_back(state):
    """The next steps towards the main menu from what a state line shows; [] when it is up."""
    ads = state.get("ads") or {}
    if ads.get("showing"):
        return ["ads close", "wait idle timeout 30"]
    name = state.get("state")
    runner = state.get("runner") or {}
    table = {"LEAVE": tap("UILeave.cancel"), "SETTINGS": tap("UISettings.accept"), "SHOP": tap("UIShop.backHome"),
             "HOUSE": tap("UIHouseView.close"), "PAUSE": tap("UIPause.home"), "WIN": tap("UIWin.cont"),
             "LOSE": tap("UILose.cont"), "PROGRESS_SKIN": tap("UIGetSkin.cont[1]"),
             "LOADING": ["wait state MENU timeout 60"]}
    if name in ("MENU", "SONGSELECT"):
        return []
    if name == "INGAME":
        playing = (state.get("run") or {}).get("IsGameplay") and not runner.get("isDie") and not runner.get("isFinish")
        return tap("UIGameplay.pause") if playing else ["wait 5"]
    return table.get(name, ["wait 5"])


def reach_menu(exe, assets, seed, before, actions, live_state, ads="fill", work=None, env=None):
    """Replays the recorded actions on a copy of `before`, checks they end where the session ended,
    and taps back to the main menu. Returns (ok, why, the last script tried)."""
    work = work or tempfile.mkdtemp(prefix="reach-")
    os.makedirs(work, exist_ok=True)
    with open(actions, encoding="utf-8") as f:
        recorded = [line.rstrip("\n") for line in f]
    # What reached the game before the session's last state line: an action recorded in the last
    # frame lands in a frame the session never ran.
    end = int(live_state["frame"])
    base, done = [], 0
    for line in recorded:
        m = STEP_FRAMES.match(line)
        take = int(m.group(1)) if m else (1 if line.startswith(ONE_FRAME_STEPS) else 0)
        if done + take > end:
            if m:
                base.append(f"frames {end - done}")
                done = end
            break
        base.append(line)
        done += take
    if done < end:
        base.append(f"frames {end - done}")
    # The finger lifted, and the app back if it was left in the background.
    shown = [line for line in recorded if line in ("hide", "show")]
    # What was under way when the session ended (a switch, a panel closing) settles first.
    nav = ["release"] + (["show"] if shown and shown[-1] == "hide" else []) + ["wait idle timeout 30"]
    script = os.path.join(work, "to-menu.txt")

    def play(steps):
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(steps) + "\n")
        data = os.path.join(work, "data")
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(before, data)
        p = subprocess.run([exe, "--assets", assets, "--headless", "--seed", str(seed), "--data-dir", data,
                            "--ads", ads, "--script", script], capture_output=True, text=True, env=env)
        fail = [line for line in p.stderr.splitlines() if line.startswith("axeway: --script")]
        return p.returncode, state_lines(p.stdout), (fail[-1] if fail else p.stderr.strip()[-300:])

    for _ in range(12):
        rc, lines, why = play(base + ["state"] + nav + ["state"])
        if not lines:
            return False, f"the replay printed no state (exit {rc}): {why}", script
        if lines[0] != live_state:
            diff = [k for k in live_state if lines[0].get(k) != live_state.get(k)]
            return False, f"the replay of the recorded actions ends elsewhere than the session did ({diff})", script
        if rc != 0 or len(lines) < 2:
            return False, f"no way back to the menu: {why}", script
        more = way_back(lines[-1])
        if not more:
            break
        nav += more
    else:
        return False, f"still not at the menu after {len(nav)} steps: {lines[-1].get('state')}", script
    rc, lines, why = play(base + nav + ["wait until UIMenu.play interactable timeout 30", "state"])
    if rc != 0 or not lines or lines[-1].get("state") not in ("MENU", "SONGSELECT"):
        return False, f"the menu is up but its play takes no tap: {why}", script
    return True, "", script


def kill_group(p):
    """SIGKILL to a session and everything it started."""
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def gone(group):
    """Waits until no process of the group is left (a game under xvfb-run outlives xvfb-run by a
    moment), so the next session on the data folder does not find it still held."""
    for _ in range(6000):
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return
        time.sleep(0.01)


class Soak:
    def __init__(self, args):
        self.args = args
        self.rngs = {k: random.Random(f"{args.seed}/{k}") for k in range(1, args.lanes + 1)}
        self.played = {k: 0 for k in range(1, args.lanes + 1)}
        self.exe = os.path.join(args.build, "axeway")
        self.assets = args.assets
        self.dir = args.dir
        self.rows = []
        self.breaches = []
        self.lock = threading.Lock()
        self.count = 0
        self.deadline = time.monotonic() + args.hours * 3600
        self.allowed = [re.compile(a) for a in args.allow_error]
        self.xvfb = shutil.which("xvfb-run") is not None and not args.no_xvfb
        self.sanitized = self._sanitized()

    def _sanitized(self):
        try:
            with open(self.exe, "rb") as f:
                return b"AddressSanitizer" in f.read()
        except OSError:
            return False

    def next_session(self, lane):
        # Each data folder has its own draws and its own share of the sessions, so the same seed
        # gives every folder the same history however the lanes' sessions interleave.
        with self.lock:
            if self.args.sessions is not None:
                share = self.args.sessions // self.args.lanes + (lane <= self.args.sessions % self.args.lanes)
                if self.played[lane] >= share:
                    return None
            elif time.monotonic() >= self.deadline:
                return None
            self.played[lane] += 1
            self.count += 1
            n = self.count
            r = self.rngs[lane]
            kind = r.choices(self.args.kinds, weights=[self.args.weights.get(k, 1) for k in self.args.kinds])[0]
            windowed = r.random() < self.args.windowed
            plan = {
                "n": n, "kind": kind, "seed": r.randrange(1, 2**31),
                "skill": round(r.uniform(0.3, 1.0), 2), "monkey": r.randrange(1, 2**31),
                "mode": ("xvfb" if self.xvfb and r.random() < 0.5 else "offscreen") if windowed else "headless",
                "ads": r.choices(["fill", "none", "fail", "skip"], weights=[80, 7, 7, 6])[0],
                "seconds": r.randint(20, 60) if windowed else (r.randint(30, 300) if kind == "monkey"
                                                                else r.randint(60, 600)),
                "kill": r.random() < self.args.kills,
            }
            plan["kill_at"] = r.randint(1, plan["seconds"] * 2) if plan["kill"] else None
            return plan

    def command(self, plan, data, folder):
        cmd = [self.exe, "--assets", self.assets, "--data-dir", data, "--seed", str(plan["seed"]),
               "--ads", plan["ads"], "--script", os.path.join(folder, "probe.txt"),
               "--record", os.path.join(folder, "actions.txt")]
        if plan["mode"] == "headless":
            cmd.append("--headless")
        else:
            cmd += ["--window", "540x960", "--fixed-clock"]
        cmd += ["--autoplay", str(plan["skill"])] if plan["kind"] == "autoplay" else ["--monkey", str(plan["monkey"])]
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        if plan["mode"] == "offscreen":
            env["SDL_VIDEODRIVER"] = "offscreen"
        elif plan["mode"] == "xvfb":
            env["SDL_VIDEODRIVER"] = "x11"
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 720x1280x24"] + cmd
        if self.sanitized:
            env.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1")
            env.setdefault("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1")
        return cmd, env

    def run(self, plan, lane):
        data = os.path.join(self.dir, "lanes", f"lane-{lane}")
        folder = os.path.join(self.dir, "sessions", f"{plan['n']:05d}")
        os.makedirs(folder, exist_ok=True)
        before_copy = os.path.join(folder, "before")
        os.makedirs(data, exist_ok=True)
        shutil.copytree(data, before_copy)
        before = read_store(before_copy)
        _, logged = read_events(os.path.join(before_copy, "analytics.jsonl"), 0)
        with open(os.path.join(folder, "probe.txt"), "w", encoding="utf-8") as f:
            for _ in range(plan["seconds"] * 2):
                f.write("wait 0.5\nstate\n")
            f.write("quit\n")
        cmd, env = self.command(plan, data, folder)
        started = time.monotonic()
        lines, last = 0, None
        with open(os.path.join(folder, "stderr.txt"), "w", encoding="utf-8") as err:
            # A group of its own: a kill reaches the game under xvfb-run too, not only xvfb-run.
            p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=err, env=env, text=True, bufsize=1,
                                 start_new_session=True)
            # A hang is caught, not waited out: far longer than any session of this length takes.
            guard = threading.Timer(max(900, 40 * plan["seconds"]), kill_group, args=(p,))
            guard.start()
            killed = False
            for line in p.stdout:
                if not line.startswith("{"):
                    continue
                lines += 1
                try:
                    last = json.loads(line)
                except ValueError:
                    pass
                if plan["kill_at"] and lines >= plan["kill_at"]:
                    kill_group(p)
                    killed = True
                    break
            p.stdout.close()
            rc = p.wait()
            gone(p.pid)
            hung = guard.finished.is_set() and not killed and rc == -signal.SIGKILL
            guard.cancel()
        wall = time.monotonic() - started
        after_copy = os.path.join(folder, "after")
        shutil.copytree(data, after_copy)
        after = read_store(after_copy)
        events, _ = read_events(os.path.join(after_copy, "analytics.jsonl"), logged)
        with open(os.path.join(folder, "stderr.txt"), encoding="utf-8", errors="replace") as f:
            stderr = f.read()
        grants = int(((last or {}).get("ads") or {}).get("rewardsGranted", 0))
        found = []
        if hung:
            found.append("the session hung: killed by the soak's guard")
        elif killed:
            if rc != -signal.SIGKILL:
                found.append(f"the session was killed but exited {rc}")
        elif rc != 0:
            found.append(f"the session exited {rc}")
        if SANITIZER.search(stderr):
            found.append("a sanitizer report: " + SANITIZER.search(stderr).group(0))
        for line in stderr.splitlines():
            if ERROR_LINE.match(line) and not any(a.search(line) for a in self.allowed):
                found.append("an error line: " + line.strip())
                break
        # A run that ended in the session's last moments (its runner down or over the line, its
        # screen still to come) has paid into the store but not yet logged its end: the session's
        # end cut it off as a kill would.
        runner = (last or {}).get("runner") or {}
        cut = bool(last) and last.get("state") in ("INGAME", "PAUSE") and bool(runner.get("isDie") or runner.get("isFinish"))
        found += invariants(before, after, events, grants, int(killed or cut))
        if (plan["kind"] == "monkey" and plan["mode"] == "headless" and not killed and rc == 0 and last
                and not self.args.no_reach):
            ok, why, script = reach_menu(self.exe, self.assets, plan["seed"], before_copy,
                                         os.path.join(folder, "actions.txt"), last, plan["ads"],
                                         os.path.join(folder, "reach"), env)
            if not ok:
                found.append(why + (f" (script {script})" if script else ""))
        row = {"plan": plan, "lane": lane, "rc": rc, "killed": killed, "wall": wall, "lines": lines,
               "runs": sum(1 for e in events if e[0] in ("level_end", "level_fail")),
               "wins": sum(1 for e in events if e[0] == "level_end"),
               "losses": sum(1 for e in events if e[0] == "level_fail"),
               "before": before, "after": after, "breaches": found, "cmd": cmd, "folder": folder,
               "env": {k: env[k] for k in ("SDL_VIDEODRIVER",) if k in env}}
        if not found and not self.args.keep:
            for sub in ("before", "after", "reach"):
                shutil.rmtree(os.path.join(folder, sub), ignore_errors=True)
        with self.lock:
            self.rows.append(row)
            if found:
                self.breaches.append(row)
            self.print_row(row)

    def print_row(self, r):
        p, a = r["plan"], r["after"]
        who = f"autoplay {p['skill']:.2f}" if p["kind"] == "autoplay" else f"monkey {p['monkey']}"
        level = f"{r['before']['level']}->{a['level']}" if isinstance(a, dict) and isinstance(r["before"], dict) else "?"
        money = f"{a['money'] + a['owed']}" if isinstance(a, dict) else "?"
        print(f"{p['n']:5d} {r['lane']:4d}  {who:<16} {p['mode']:<9} {p['ads']:<5} {p['seconds']:4d}s "
              f"{'kill@' + str(r['lines']) if r['killed'] else '':<9} {r['runs']:4d} {r['wins']:4d} {r['losses']:4d} "
              f"{level:>9} {money:>8} {r['wall']:7.1f}s  {'; '.join(r['breaches']) or 'ok'}", flush=True)

    def lane_worker(self, lane):
        while True:
            plan = self.next_session(lane)
            if plan is None:
                return
            try:
                self.run(plan, lane)
            except Exception as e:  # a session the soak could not run or check is a breach, not a lost lane
                row = {"plan": plan, "lane": lane, "rc": None, "killed": False, "wall": 0, "lines": 0, "runs": 0,
                       "wins": 0, "losses": 0, "before": "?", "after": "?", "cmd": [self.exe], "env": {},
                       "breaches": [f"the soak could not run or check the session: {type(e).__name__}: {e}"],
                       "folder": os.path.join(self.dir, "sessions", f"{plan['n']:05d}")}
                with self.lock:
                    self.rows.append(row)
                    self.breaches.append(row)
                    self.print_row(row)

    def go(self):
        os.makedirs(self.dir, exist_ok=True)
        # The game as it was built when the soak began: a rebuild meanwhile changes nothing here.
        played = os.path.join(self.dir, "axeway")
        shutil.copy2(self.exe, played)
        built, self.exe = self.exe, played
        print(f"soak: {built}{' (sanitizers)' if self.sanitized else ''}, seed {self.args.seed}, in {self.dir}; "
              + (f"{self.args.sessions} sessions" if self.args.sessions is not None else f"{self.args.hours} h")
              + f", {self.args.lanes} data folders", flush=True)
        print("    #  lane who              mode      ads   game kill      runs wins loss     level    coins    wall  "
              "breaches", flush=True)
        threads = [threading.Thread(target=self.lane_worker, args=(k + 1,)) for k in range(self.args.lanes)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.summary()
        return 1 if self.breaches else 0

    def summary(self):
        rows = self.rows
        n = len(rows)
        by = lambda k, v: sum(1 for r in rows if r["plan"][k] == v)
        print("\nsummary")
        print(f"  sessions        {n} ({by('kind', 'autoplay')} autoplay, {by('kind', 'monkey')} monkey; "
              f"{by('mode', 'headless')} headless, {by('mode', 'offscreen')} offscreen, {by('mode', 'xvfb')} Xvfb)")
        print(f"  kills           {sum(1 for r in rows if r['killed'])}")
        print(f"  runs finished   {sum(r['runs'] for r in rows)} ({sum(r['wins'] for r in rows)} won, "
              f"{sum(r['losses'] for r in rows)} lost)")
        print(f"  game time       {sum(r['lines'] for r in rows) / 2 / 3600:.1f} h in {sum(r['wall'] for r in rows) / 3600:.1f} "
              f"h of sessions")
        for lane in sorted({r["lane"] for r in rows}):
            last = [r for r in rows if r["lane"] == lane][-1]["after"]
            if isinstance(last, dict):
                print(f"  data folder {lane}   level {last['level']}, coins {last['money']} (+{last['owed']} owed), "
                      f"skins {last['totalSkin']}, houses {last['completedHouse']} "
                      f"({''.join('1' if h else '0' for h in last['houses'])})")
        print(f"  sanitizer       {'on' if self.sanitized else 'off'}; reports "
              f"{sum(1 for r in rows if any('sanitizer' in b for b in r['breaches']))}")
        print(f"  breaches        {len(self.breaches)}")
        for r in self.breaches:
            p = r["plan"]
            print(f"\nbreach in session {p['n']} (seed {p['seed']}"
                  + (f", monkey seed {p['monkey']}" if p["kind"] == "monkey" else f", skill {p['skill']}") + "):")
            for b in r["breaches"]:
                print(f"  - {b}")
            env = " ".join(f"{k}={v}" for k, v in r["env"].items())
            print(f"  ran:    {env + ' ' if env else ''}{' '.join(r['cmd'])}"
                  + (f"  (SIGKILL after state line {r['lines']})" if r["killed"] else ""))
            print(f"  replay: cp -r {r['folder']}/before /tmp/replay && {self.exe} --assets {self.assets} --headless "
                  f"--seed {p['seed']} --ads {p['ads']} --data-dir /tmp/replay --script {r['folder']}/actions.txt")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "reach":
        ap = argparse.ArgumentParser(prog="soak.py reach")
        ap.add_argument("--exe", required=True)
        ap.add_argument("--assets", required=True)
        ap.add_argument("--seed", required=True)
        ap.add_argument("--before", required=True)
        ap.add_argument("--actions", required=True)
        ap.add_argument("--state", required=True, help="the session's last state line (JSON)")
        ap.add_argument("--ads", default="fill")
        ap.add_argument("--work")
        a = ap.parse_args(sys.argv[2:])
        ok, why, script = reach_menu(a.exe, a.assets, a.seed, a.before, a.actions, json.loads(a.state), a.ads, a.work)
        print("reach: the main menu is up again" if ok else f"reach: {why}" + (f" (script {script})" if script else ""))
        return 0 if ok else 1
    argv = sys.argv[2:] if len(sys.argv) > 1 and sys.argv[1] == "soak" else sys.argv[1:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(prog="scripts/soak.sh", description="Sessions of --autoplay and --monkey, checked.")
    ap.add_argument("hours", nargs="?", type=float, default=1.0, help="how long to soak (default 1)")
    ap.add_argument("build", nargs="?", default=os.path.join(root, "build"),
                    help="the build folder whose axeway plays (default build; scripts/sanitize.sh's is "
                         "build-sanitize)")
    ap.add_argument("--sessions", type=int, help="this many sessions instead of a time")
    ap.add_argument("--seed", type=int, default=random.randrange(1, 2**31), help="the soak's own draws")
    ap.add_argument("--dir", help="where the data folders and sessions go (default a new folder under /tmp)")
    ap.add_argument("--lanes", type=int, default=2, help="data folders played side by side (default 2)")
    ap.add_argument("--kinds", default="autoplay,monkey", help="autoplay, monkey or both (default)")
    ap.add_argument("--kills", type=float, default=0.25, help="share of sessions killed (default 0.25)")
    ap.add_argument("--windowed", type=float, default=0.1, help="share of windowed sessions (default 0.1)")
    ap.add_argument("--no-xvfb", action="store_true", help="windowed sessions only under SDL's offscreen driver")
    ap.add_argument("--no-reach", action="store_true", help="skip the way back to the menu after monkey sessions")
    ap.add_argument("--allow-error", action="append", default=[], metavar="REGEX",
                    help="an error line a test planted (may be given more than once)")
    ap.add_argument("--keep", action="store_true", help="keep every session's data copies, not only breached ones")
    ap.add_argument("--assets", default=os.path.join(root, "assets"))
    args = ap.parse_args(argv)
    args.build = os.path.abspath(args.build)
    args.kinds = [k for k in args.kinds.split(",") if k]
    args.weights = {"autoplay": 3, "monkey": 2}
    if not os.access(os.path.join(args.build, "axeway"), os.X_OK):
        hint = " (scripts/sanitize.sh builds it)" if "sanitize" in args.build else ""
        print(f"soak: there is no axeway in {args.build}{hint}", file=sys.stderr)
        return 2
    if args.lanes < 1 or (args.sessions is not None and args.sessions < 0):
        print("soak: --lanes takes 1 or more, --sessions 0 or more", file=sys.stderr)
        return 2
    if any(k not in ("autoplay", "monkey") for k in args.kinds) or not args.kinds:
        print("soak: --kinds takes autoplay, monkey or both", file=sys.stderr)
        return 2
    args.dir = os.path.abspath(args.dir or tempfile.mkdtemp(prefix="axeway-soak-"))
    return Soak(args).go()


if __name__ == "__main__":
    sys.exit(main())
