#!/usr/bin/env python3
"""Writes the game part of demo.txt: calls a card every 24 frames and answers it 20 frames
later with the matching button (a few slips on purpose). The symbols are read from a first run
of the real game through velmorine-run: answers draw no random numbers, so the second run shows
the same cards. Rerun it (after tools/build.sh) when the game's use of rand() changes.
A developer's helper: the build, the tests and the demo itself never run it."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO = os.path.join(ROOT, "tools/demo/demo.txt")
RUNNER = os.path.join(ROOT, "build/tools/velmorine-run")
GAME_MARK = "# The game: RIGHT calls"
FIRST_CALL, LAST_CALL, EVERY, ANSWER_AFTER = 250, 2010, 24, 20
SLIPS = {6, 17, 31}  # indices of cards answered wrongly, as a person would now and then
BUTTON = {0: "B", 1: "Y", 2: "X"}
NAME = {0: "orb", 1: "triangle", 2: "diamond"}

front = open(DEMO).read()
front = front[: front.index(GAME_MARK)] if GAME_MARK in front else front
calls = list(range(FIRST_CALL, LAST_CALL, EVERY))


def game_lines(answers, notes=None):
    out = []
    for i, c in enumerate(calls):
        answer = f"{c + ANSWER_AFTER} {answers[i]}"
        out += [f"{c} RIGHT", f"{c + 2} -",
                f"{answer:<10}# {notes[i]}" if notes else answer, f"{c + ANSWER_AFTER + 2} -"]
    return out


def run(lines):
    work = tempfile.mkdtemp()
    try:
        for sub in ("image", "sound"):
            shutil.copytree(os.path.join(ROOT, "build/game", sub), os.path.join(work, sub))
        os.makedirs(os.path.join(work, "save"))
        os.makedirs(os.path.join(work, "replay/0"))
        with open(os.path.join(work, "in.txt"), "w") as f:
            f.write(front + "\n".join(lines) + "\n")
        subprocess.run([RUNNER, "--input", "in.txt", "--trace", "t.txt", "--frames", "2100"],
                       cwd=work, check=True)
        trace = {}
        for line in open(os.path.join(work, "t.txt")):
            d = dict(kv.split("=", 1) for kv in line.split())
            trace[int(d["frame"])] = d
        return trace
    finally:
        shutil.rmtree(work)


trace = run(game_lines(["B"] * len(calls)))
symbols = []
for c in calls:
    if trace[c + 1]["symbolShown"] != "1":
        sys.exit(f"compose-demo: the call at frame {c} showed no card")
    symbols.append(int(trace[c + 1]["symbol"]))
answers, notes = [], []
for i, s in enumerate(symbols):
    b = BUTTON[(s + 1) % 3] if i in SLIPS else BUTTON[s]
    answers.append(b)
    notes.append(f"card {i + 1}: {NAME[s]}" + ("" if b == BUTTON[s] else f", a slip ({BUTTON[s]} matches)"))
trace = run(game_lines(answers))
score = max(int(d["score"]) for d in trace.values())
last = max(f for f, d in trace.items() if d["playState"] == "1")
decide = last + 91

text = front + "\n".join(
    [f"{GAME_MARK} a card, and {ANSWER_AFTER} frames later the answer; a card every {EVERY} frames.",
     "# The symbols come from the game's fixed random sequence (rand() from seed 1), so they are",
     f"# known in advance (tools/demo/compose-demo.py wrote this part). {len(calls)} cards, "
     f"{score} matched."]
    + game_lines(answers, notes)
    + [f"# Result: time is up at frame {last}; decide is taken after 60 result frames.",
       f"{decide} B", f"{decide + 2} -",
       "# Title: left moves the bar from NEW GAME round to QUIT; decide ends the program.",
       f"{decide + 50} LEFT", f"{decide + 52} -", f"{decide + 80} B", f"{decide + 82} -"]) + "\n"
open(DEMO, "w").write(text)
print(f"compose-demo: {len(calls)} cards, score {score}; wrote {DEMO}")
