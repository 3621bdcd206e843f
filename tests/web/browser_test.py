#!/usr/bin/env python3
"""The browser build, played in one browser engine (tests/web/engines.py) from a loopback server.

1. The page's demo (index.html?demo) plays the headless runner's demo input; the screen of one
   frame of each scene (logo, title, stage select, game, result) must equal the runner's dump of
   that frame pixel for pixel, and the game must end on the same frame. The server holds the
   tune back until the stage has started: the title and the stage start without it, and it
   plays once it arrives. The page is hidden while the decide's store of the record's replay
   sleeps before its rename: what it then puts into IndexedDB holds the record and that game's
   replay. The stack, painted before the demo starts, is less than half used by its end.
2. "Play again", clicked without waiting for the saves' copy to IndexedDB, reloads the page and
   starts the game at once; the saves (settings, work saves, replay) come back from IndexedDB
   byte for byte as the runner wrote them after the same demo.
   The demo's record-setting game, as the link the runner's --share makes (index.html#r=CODE),
   plays in the page frame for frame as the runner plays that link, and is held on its result;
   the player's saves are the same after it. A link with a character too many or cut short says
   it is damaged and leads on to play; a link or code pasted in the help opens its game, and a
   damaged one says so. Share and Save clip show only once the program runs. After the demo's
   record, the page's Share gives that game's link: the public page the site was built with
   (--page) and the code the runner's --share makes; without a public page, the page's own address. In
   Chromium, the shared game's clip (index.html#r=CODE&clip) is recorded as a video as long as
   the game's frames played.
3. A click starts the game and unlocks the sound; real key presses and a gamepad in the browser's
   standard layout reach the game's buttons.
4. A second tab waits while the first plays, also while the first plays again ("Play again"
   keeps the game in its tab), and starts once the first is closed.
5. The site as the zip a game host takes (dist/pack_zip.py, as tools/web/build.sh --zip packs it), unpacked into a folder of one
   origin and played in a sandboxed iframe of a page of another site, as a game host shows it:
   the first click starts the game with sound, full screen is entered from inside the frame, the
   saves the game stored are there again after the host's page is reloaded, the service worker is
   registered or refused without an uncaught error, and Share gives the game's public page with
   the code, never an address of the host or of the frame's files (nor, without a public page,
   any address at all).
6. The demo held on a frame of the game (index.html?hold=F) keeps that frame's screen.

Prints the frame timing measured in the browser. With --screenshot it also writes a picture of
the page as a player sees it, held on that frame.
"""
import argparse
import base64
import functools
import http.server
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

from selenium.webdriver.common.keys import Keys

from engines import ENGINES, show_logs

# The one tune the game plays; it follows the start.
TUNE = "sound/bgm/02.ogg"
SAVED_FILES = ["save/config", "save/work.sav", "save/item_wk.sav", "replay/0/replay_data_j0.dat"]
SCORE_RECORD_WORD = 308  # the only stage's best score in save/config
# Keys pressed in the page and the raw buttons (0-18) they must hold.
KEY_CASES = [
    ([Keys.ARROW_UP], [0]), ([Keys.ARROW_LEFT], [2]), ([Keys.ARROW_DOWN], [4]),
    ([Keys.ARROW_RIGHT], [6]), ([Keys.ARROW_UP, Keys.ARROW_LEFT], [0, 2]),
    ([Keys.NUMPAD7], [1]), ([Keys.NUMPAD3], [5]), ([Keys.ENTER], [8]), ([Keys.BACKSPACE], [9]),
    (["l"], [10]), (["r"], [11]), (["a"], [12]), (["b"], [13]), (["x"], [14]), (["y"], [15]),
    (["="], [16]), (["-"], [17]), (["c"], [18]),
]
# Standard-layout gamepad buttons and the raw buttons they must hold.
PAD_BUTTON_CASES = [
    (0, [14]), (1, [13]), (2, [12]), (3, [15]), (4, [10]), (5, [11]), (6, []), (8, [9]), (9, [8]),
    (10, [18]), (12, [0]), (13, [4]), (14, [2]), (15, [6]), (16, []),
]
# Left-stick positions (x, y from -1 to 1) and the raw buttons they must hold.
PAD_STICK_CASES = [((-1, 0), [2]), ((1, 0), [6]), ((0, -1), [0]), ((0, 1), [4]),
                   ((0.2, -0.2), []), ((0.9, 0.9), [4, 6])]

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return ok


def parse_trace(path):
    lines = []
    with open(path) as f:
        for line in f:
            lines.append({k: int(v, 16) if k == "held" else int(v)
                          for k, v in (item.split("=") for item in line.split())})
    return lines


def scene_frames(trace):
    """One frame of each scene, chosen as tools/demo/run-demo.sh chooses its screenshots."""
    picks, logo, title = {}, 0, 0
    for t in trace:
        if t["scene"] == 5:
            logo += 1
            if logo == 40:
                picks["logo"] = t["frame"]
        if t["scene"] == 1:
            title += 1
            if title == 30:
                picks["title"] = t["frame"]
        if t["scene"] == 6:
            picks["stage select"] = t["frame"]
        if (t["scene"] == 2 and t["playState"] == 1 and t["symbolShown"] == 1 and t["slideIn"] <= 6
                and t["flying"] > 0 and t["score"] >= 10 and "game" not in picks):
            picks["game"] = t["frame"]
        if t["scene"] == 2 and t["playState"] == 2:
            picks["result"] = t["frame"]
    return picks


def native_game_dir(game, into):
    os.makedirs(into)
    for sub in ("image", "sound"):
        shutil.copytree(os.path.join(game, sub), os.path.join(into, sub))
    os.makedirs(os.path.join(into, "save"))
    os.makedirs(os.path.join(into, "replay", "0"))
    return into


def run_native(runner, game, demo, work):
    """The demo through the runner: its trace, the saves it leaves, its dumps of the scenes."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    played = native_game_dir(game, os.path.join(work, "played"))
    subprocess.run([runner, "--input", demo, "--trace", "trace.txt"], cwd=played, env=env,
                   check=True)
    trace = parse_trace(os.path.join(played, "trace.txt"))
    picks = scene_frames(trace)
    dumped = native_game_dir(game, os.path.join(work, "dumped"))
    frames = ",".join(str(f) for f in sorted(picks.values()))
    subprocess.run([runner, "--input", demo, "--dump", "dumps", "--dump-frames", frames],
                   cwd=dumped, env=env, check=True)
    saves = {}
    for name in SAVED_FILES:
        path = os.path.join(played, name)
        saves[name] = open(path, "rb").read() if os.path.exists(path) else None
    dumps = {scene: os.path.join(dumped, "dumps", "frame-%06d.bmp" % f) for scene, f in picks.items()}
    # The demo's record-setting game as a link, and the frames the runner plays from it.
    shared = subprocess.run([runner, "--share", os.path.join("replay", "0", "replay_data_j0.dat")],
                            cwd=played, env=env, check=True, capture_output=True, text=True).stdout
    # A link where the build names a page, else the code alone.
    code = shared.strip().split("#r=")[-1]
    watched = native_game_dir(game, os.path.join(work, "watched"))
    frames = ",".join(str(f) for f in WATCH_FRAMES)
    subprocess.run([runner, "--replay", code, "--dump", "dumps", "--dump-frames", frames, "--frames",
                    str(WATCH_FRAMES[-1])], cwd=watched, env=env, check=True)
    watch = {f: os.path.join(watched, "dumps", "frame-%06d.bmp" % f) for f in WATCH_FRAMES}
    return trace, picks, saves, dumps, code, watch


def bmp_rgb(path):
    """The runner's 8-bit BMP dump as rows of (r, g, b), top row first."""
    data = open(path, "rb").read()
    offset, info = struct.unpack_from("<I", data, 10)[0], struct.unpack_from("<I", data, 14)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 8, path
    palette = [(data[14 + info + 4 * i + 2], data[14 + info + 4 * i + 1], data[14 + info + 4 * i])
               for i in range((offset - 14 - info) // 4)]
    stride = (width + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = y if height < 0 else abs(height) - 1 - y
        start = offset + row * stride
        rows.append([palette[p] for p in data[start:start + width]])
    return width, abs(height), rows


def differing_pixels(bmp_path, rgba_base64):
    width, height, rows = bmp_rgb(bmp_path)
    rgba = base64.b64decode(rgba_base64)
    if len(rgba) != width * height * 4:
        return width * height
    diff = 0
    for y in range(height):
        for x in range(width):
            i = (y * width + x) * 4
            if tuple(rgba[i:i + 3]) != rows[y][x] or rgba[i + 3] != 255:
                diff += 1
    return diff


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # Files (their paths in the site) held back until their event is set: a slow network's
    # late arrivals.
    held = {}
    # Addresses (path and query) answered 503 at once: a network that fails them.
    refused = set()
    # What the page sent, by path.
    posted = {}

    def do_GET(self):
        if self.path.lstrip("/") in self.refused:
            return self.send_error(503)
        gate = self.held.get(self.path.split("?")[0].lstrip("/"))
        if gate is not None:
            gate.wait(600)
        super().do_GET()

    def do_POST(self):
        self.posted[self.path] = self.rfile.read(int(self.headers["Content-Length"]))
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def serve(site):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def wait_phase(browser, phases, timeout):
    try:
        return browser.wait_for("const p = window.velmorine && velmorine.phase; return %s.includes(p) && p"
                                % list(phases), timeout, "the page to be " + " or ".join(phases))
    except TimeoutError as error:
        # Where it stopped: the page's phase and what its status line said.
        seen = browser.js("const s = document.getElementById('status');"
                          "return [window.velmorine && velmorine.phase, s && s.textContent]")
        raise TimeoutError("%s; it is %s, saying %r" % (error, seen[0], seen[1])) from None


READ_FILE = """
const bytes = Module.saves.read(arguments[0]);
if (!bytes) return null;
let text = '';
for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
return btoa(text);
"""

FAKE_PAD = """
window.testPad = {id: 'test pad (standard)', index: 0, connected: true, mapping: 'standard',
  timestamp: 0, axes: [0, 0, 0, 0],
  buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
navigator.getGamepads = () => [window.testPad, null, null, null];
"""


def bits(buttons):
    return sum(1 << b for b in buttons)


def player_buttons_become(browser, expected, what):
    try:
        browser.wait_for("return Module._velmorine_player_buttons() === %d" % expected, 5, what)
        return True
    except TimeoutError:
        got = browser.js("return Module._velmorine_player_buttons()")
        return check(False, "%s: raw buttons %#x, expected %#x" % (what, got, expected))


def check_demo(browser, base, picks, dumps, trace, before_start):
    """The demo, on a network that brings the tune only once the game's stage has started: the
    title and the stage start without it, and look as the runner's do; the tune starts once it
    arrives."""
    frames = ",".join(str(f) for f in sorted(picks.values()))
    tune = threading.Event()
    QuietHandler.held[TUNE] = tune
    demo = threading.Event()
    QuietHandler.held["demo.txt"] = demo
    try:
        browser.open(base + "/index.html?demo&capture=" + frames)
        # The demo starts once its input arrives, which the server holds until the page is ready.
        wait_phase(browser, ["ready"], 120)
        before_start(browser)
        demo.set()
        browser.wait_for("return velmorine.frame >= %d" % (picks["title"] + 60), 120, "the title")
        check(browser.js("return Module.dataComing().includes(arguments[0]) && !Module.soundState().music", TUNE),
              "the title: the tune held back, yet it arrived or music plays")
        browser.wait_for("return velmorine.frame >= %d" % picks["game"], 120, "the game")
        check(browser.js("return Module.dataComing().includes(arguments[0])", TUNE),
              "the stage started with the tune there, though it was held back")
        print("  the title and the stage started before the tune arrived", flush=True)
        tune.set()
        # Decoded by the browser, the tune starts about a second after it arrives.
        browser.wait_for("return Module.soundState().music", 60, "the tune, once it arrived")
    finally:
        tune.set()
        del QuietHandler.held[TUNE]
        demo.set()
        del QuietHandler.held["demo.txt"]
    phase = wait_phase(browser, ["ended", "failed"], 600)
    said = browser.js("return document.getElementById('failure').textContent")
    check(phase == "ended", "the demo did not end as the game's quit: %s, saying %r" % (phase, said))
    state = browser.js("return velmorine")
    check(state["frame"] == trace[-1]["frame"],
          "the browser ended after frame %d, the runner after %d" % (state["frame"], trace[-1]["frame"]))
    for scene, frame in sorted(picks.items(), key=lambda p: p[1]):
        shot = state["captures"].get(str(frame))
        if not check(shot is not None, "no screen kept of frame %d (%s)" % (frame, scene)):
            continue
        diff = differing_pixels(dumps[scene], shot)
        check(diff == 0, "%s (frame %d): %d of 76800 pixels differ from the runner's" % (scene, frame, diff))
        print("  %-12s frame %4d: %d pixels differ" % (scene, frame, diff), flush=True)
    check(browser.shown("ended"), "the end of the game is not shown")
    return state


# Frames of a shared game's page: in play, and its result (the page holds there).
WATCH_FRAMES = (900, 1902)


def check_share(browser, code, page):
    """The demo set a record: Share gives its game's link, the very code the runner makes of the
    replay file it stored, after the game's public page; a build that names none gives the page's
    own address instead."""
    check(browser.shown("share-button") and browser.shown("clip-button"),
          "after a record the page offers no Share and no Save clip")
    # A share sheet waits for a person: the page's other way, the link copied and shown, is taken.
    browser.js("Object.defineProperty(navigator, 'share', {value: undefined, configurable: true})")
    browser.click("share-button")
    browser.wait_for("return !!velmorine.sharedLink", 10, "the shared link")
    link = browser.js("return velmorine.sharedLink")
    shown = browser.js("return document.getElementById('share-link').value")
    check(link == shown and link == page + "#r=" + code,
          "Share gives %r (showing %r); the public page is %r, the runner's code %r" % (link, shown, page, code))
    print("  Share: a link of %d characters, the public page and the runner's code" % len(link), flush=True)
    # As a build without a public page would have it.
    browser.js("document.documentElement.dataset.page = ''; velmorine.sharedLink = null")
    browser.click("share-button")
    browser.wait_for("return !!velmorine.sharedLink", 10, "the shared link")
    own = browser.js("return location.origin + location.pathname")
    link = browser.js("return velmorine.sharedLink")
    check(link == own + "#r=" + code, "without a public page Share gives %r, not the page's own %r" % (link, own))


def webm_blocks(data):
    """A WebM file read element by element: its Info's duration in ms and, for each track, its
    blocks' times in ms (the cluster's time and the block's own)."""
    masters = {0x18538067, 0x1549A966, 0x1654AE6B, 0x1F43B675}

    def number(at, keep_marker):
        length, mask = 1, 0x80
        while not data[at] & mask:
            length, mask = length + 1, mask >> 1
        value = data[at] if keep_marker else data[at] & (mask - 1)
        for byte in data[at + 1:at + length]:
            value = value << 8 | byte
        return value, at + length

    duration, cluster, blocks = None, 0, {}
    ends, at = [len(data)], 0
    while at < len(data):
        while at >= ends[-1]:
            ends.pop()
        element, at = number(at, True)
        size, at = number(at, False)
        if element in masters:
            ends.append(at + size)
            continue
        body = data[at:at + size]
        if element == 0x4489:
            duration = struct.unpack(">d" if size == 8 else ">f", body)[0]
        elif element == 0xE7:
            cluster = int.from_bytes(body, "big")
        elif element == 0xA3:
            track, start = number(at, False)
            relative = struct.unpack_from(">h", data, start)[0]
            blocks.setdefault(track, []).append(cluster + relative)
        at += size
    return duration, blocks


def check_clip(browser, base, code):
    """A shared game recorded as a clip. Where the engine has WebCodecs the game runs at its own
    pace and each frame is stamped with the game's time: the file lasts the game's frames at
    16 ms each (read back by a <video> element, and from its own blocks), holds every frame of
    the game at its frame's time, and its sound as long beside them, however busy the machine.
    Elsewhere MediaRecorder records the page as it plays, and the clip lasts as long as its
    frames took to play."""
    QuietHandler.posted.pop("/clip", None)
    # From the page at index.html the link differs in its fragment alone: the browser stays on
    # the page, which loads itself again on the hash's change. Until then the old page is the
    # one "ready".
    browser.js("window.testLeft = true")
    browser.open(base + "/index.html#r=%s&clip" % code)
    browser.wait_for("return !window.testLeft && window.velmorine && velmorine.phase === 'ready'",
                     120, "the clip's page")
    webcodecs = browser.js("return typeof VideoEncoder === 'function'")
    sound_encoder = browser.js("return typeof AudioEncoder === 'function'")
    browser.click("start")
    phase = wait_phase(browser, ["watched", "failed"], 300)
    check(phase == "watched", "the clip's game did not play to its result: " + phase)
    browser.wait_for("return velmorine.clip && (velmorine.clip.seconds !== undefined"
                     " || velmorine.clip.state === 'failed')", 120, "the clip's length")
    clip = browser.js("return velmorine.clip")
    if not check(clip["state"] == "saved", "the clip was not made: %s" % clip.get("error")):
        return
    frames = clip["lastFrame"] - clip["firstFrame"] + 1
    game = frames * 0.016
    played = clip["playedSeconds"]
    check(clip["frames"] == frames == WATCH_FRAMES[-1],
          "the clip holds %d frames of frames %d-%d; the game has %d" % (
              clip["frames"], clip["firstFrame"], clip["lastFrame"], WATCH_FRAMES[-1]))
    said = browser.js("return document.getElementById('clip-said').textContent")
    if webcodecs:
        check(clip["encoder"] == "webcodecs", "with WebCodecs the clip was made by " + clip["encoder"])
        check(abs(clip["seconds"] - game) <= 0.016,
              "the clip lasts %.3f s, its %d frames %.3f s at the game's pace" % (clip["seconds"], frames, game))
        # The file itself, sent to the test's server.
        browser.js("window.testSent = false; fetch(velmorine.clip.address).then((r) => r.blob())"
                   ".then((b) => fetch('/clip', {method: 'POST', body: b})).then(() => (window.testSent = true))")
        browser.wait_for("return window.testSent", 60, "the clip's file")
        duration, blocks = webm_blocks(QuietHandler.posted["/clip"])
        pictures, sound = blocks.get(1, []), blocks.get(2, [])
        check(pictures == [16 * i for i in range(frames)],
              "the clip's pictures are not one a frame at 16 ms each: %d of them, the first at %s ms, "
              "the last at %s ms" % (len(pictures), pictures[:3], pictures[-1:]))
        check(abs(duration - 16 * frames) <= 16, "the clip's file says it lasts %s ms" % duration)
        if sound_encoder:
            check(clip["sound"] and sound == [20 * i for i in range(len(sound))]
                  and abs(20 * len(sound) - 16 * frames) <= 20,
                  "the clip's sound: %d packets of 20 ms against %d ms of pictures" % (len(sound), 16 * frames))
        print("  the file: %d pictures 16 ms apart, %d sound packets of 20 ms, %.0f ms long" % (
            len(pictures), len(sound), duration), flush=True)
    else:
        check(clip["encoder"] == "mediarecorder" and "as the page played it" in said,
              "without WebCodecs: made by %s, saying %r" % (clip["encoder"], said))
        check(abs(clip["seconds"] - played) <= 0.05 * played,
              "the clip lasts %.2f s, its frames played for %.2f s" % (clip["seconds"], played))
    print("  clip (%s): %s, %.1f MB, %d frames, %.3f s (%.3f s at the game's pace); made in %.2f s, "
          "%.1f times the game's pace; the page says %r" % (
              clip["encoder"], clip["type"], clip["bytes"] / 1e6, clip["frames"], clip["seconds"], game,
              played, game / played, said), flush=True)


def player_saves(browser):
    saves = {}
    for name in SAVED_FILES:
        got = browser.js(READ_FILE, "/" + name)
        saves[name] = base64.b64decode(got) if got is not None else None
    return saves


def check_watch(browser, base, code, dumps):
    """A shared game's link plays in the page frame for frame as the runner plays it, and leaves
    the player's saves as they were; a damaged link says so."""
    # The page left while it plays stores as a quit would: the saves are read once that is done.
    browser.open(base + "/index.html")
    wait_phase(browser, ["ready"], 120)
    before = player_saves(browser)
    frames = ",".join(str(f) for f in WATCH_FRAMES)
    browser.open(base + "/index.html?capture=%s#r=%s" % (frames, code))
    wait_phase(browser, ["ready"], 120)
    check("watch" in browser.js("return document.getElementById('status').textContent"),
          "the start of a shared game does not say it is one")
    check(not browser.shown("share-button") and not browser.shown("clip-button"),
          "a shared game offers Share and Save clip before its link was read")
    browser.click("start")
    browser.wait_for("return velmorine.frame > 0", 60, "the shared game's first frame")
    check(browser.shown("share-button") and browser.shown("clip-button"),
          "a shared game in play offers no Share and no Save clip")
    phase = wait_phase(browser, ["watched", "failed"], 300)
    check(phase == "watched", "the shared game did not play to its result: " + phase)
    captures = browser.js("return velmorine.captures")
    for frame in WATCH_FRAMES:
        shot = captures.get(str(frame))
        if check(shot is not None, "no screen kept of the shared game's frame %d" % frame):
            diff = differing_pixels(dumps[frame], shot)
            check(diff == 0, "shared game, frame %d: %d of 76800 pixels differ from the runner's" % (frame, diff))
            print("  shared game frame %4d: %d pixels differ" % (frame, diff), flush=True)
    check(browser.shown("watched") and browser.js("return velmorine.frame") == WATCH_FRAMES[-1],
          "the shared game is not held on its result")
    browser.click("play-yourself")
    wait_phase(browser, ["ready"], 120)
    after = player_saves(browser)
    for name in SAVED_FILES:
        check(after[name] == before[name], "%s after watching a shared game: changed" % name)
    # The record's game is kept, but its code is the running program's to make.
    check(not browser.shown("share-button") and not browser.shown("clip-button"),
          "before the game starts the page offers Share and Save clip, which cannot work yet")


# Links as a chat leaves them, or cut short: (what follows "#r=" in the link, of the code).
DAMAGED_LINKS = [
    ("a full stop after it", lambda code: code + "."),
    ("a bracket after it", lambda code: code + ")"),
    ("an ellipsis after it", lambda code: code + "%E2%80%A6"),
    ("half of it", lambda code: code[:len(code) // 2]),
    ("19 characters of it", lambda code: code[:19]),
    ("none of it", lambda code: ""),
]


def damaged_link_said(browser, what):
    """The start of a damaged link's page clicked: what the page then says. It must say that
    the link is damaged, offer to play instead, and offer nothing of the link to send on."""
    browser.click("start")
    phase = wait_phase(browser, ["failed", "watched", "running"], 60)
    said = browser.js("return document.getElementById('failure').textContent")
    check(phase == "failed" and said.startswith("this link is damaged: "),
          "a link with %s: the page is %s, saying %r" % (what, phase, said))
    check(browser.shown("failed-play") and not browser.shown("share-button") and not browser.shown("clip-button"),
          "a link with %s: Play yourself %s, Share %s, Save clip %s" % (
              what, *(["hidden", "shown"][browser.shown(e)] for e in ("failed-play", "share-button", "clip-button"))))
    return said


def check_damaged_links(browser, base, code):
    """A damaged link says so and leads on to the player's own page."""
    for what, damage in DAMAGED_LINKS:
        browser.open(base + "/index.html?damaged#r=" + damage(code))
        wait_phase(browser, ["ready"], 120)
        said = damaged_link_said(browser, what)
        print("  a link with %s: %s" % (what, said), flush=True)
    browser.click("failed-play")
    wait_phase(browser, ["ready"], 120)
    where = browser.js("return [location.search, location.hash, document.getElementById('status').textContent]")
    check(where[:2] == ["", ""] and where[2].endswith(" to start"),
          "Play yourself after a damaged link: the page is at %r%r, saying %r" % tuple(where))


def check_paste(browser, base, code):
    """A link or code pasted in the help opens the shared game; a damaged paste says so as a
    damaged link does; keys typed there reach neither the page nor the game."""
    browser.open(base + "/index.html")
    wait_phase(browser, ["ready"], 120)
    browser.js("document.getElementById('watch-input').focus()")
    browser.key("x")
    typed = browser.js("return [velmorine.phase, document.getElementById('watch-input').value]")
    check(typed == ["ready", "x"], "a key typed into the paste field: the page is %s, the field holds %r" % tuple(typed))
    pastes = [("a link, spaces around it", " http://example.org/velmorine/index.html#r=%s&clip \n" % code, code),
              ("a bare code", code, code), ("a code with a full stop", code + ".", None)]
    for what, pasted, plays in pastes:
        # At the foot of the help, which may scroll in a short window.
        browser.js("window.testLeft = true; document.getElementById('watch-input').value = arguments[0];"
                   "document.getElementById('watch-button').scrollIntoView({block: 'center'})", pasted)
        browser.click("watch-button")
        browser.wait_for("return !window.testLeft && window.velmorine && velmorine.phase === 'ready'",
                         120, "the pasted game's page")
        status = browser.js("return document.getElementById('status').textContent")
        check("watch the shared game" in status, "%s pasted: the page says %r" % (what, status))
        if plays:
            hash = browser.js("return location.hash")
            check(hash == "#r=" + plays, "%s pasted: the page opened #%s" % (what, hash))
        else:
            said = damaged_link_said(browser, what + " pasted")
            print("  %s pasted: %s" % (what, said), flush=True)
        browser.open(base + "/index.html")
        wait_phase(browser, ["ready"], 120)


def check_saves_after_reload(browser, saves):
    """Play again reloads the page and starts the program anew, without the start cover."""
    browser.click("again")
    wait_phase(browser, ["running"], 120)
    check(not browser.shown("start"), "play again shows the start cover")
    try:
        browser.wait_for("return velmorine.frame > 0 && !document.getElementById('share-button').hidden", 30,
                         "Share once the game runs")
    except TimeoutError:
        check(False, "the game runs, and its record's Share is not offered")
    for name, expected in saves.items():
        got = browser.js(READ_FILE, "/" + name)
        got = base64.b64decode(got) if got is not None else None
        check(got == expected, "%s after a reload: %s bytes, the runner wrote %s" % (
            name, None if got is None else len(got), None if expected is None else len(expected)))
        print("  %-28s %s" % (name, "same" if got == expected else "DIFFERENT"), flush=True)


# The stack below its pointer, painted before the program starts: how much of it the game ever
# used is read back at the end.
PAINT_STACK = """
const end = Module._emscripten_stack_get_end(), base = Module._emscripten_stack_get_base();
Module.HEAPU8.fill(0xa5, end, Module.stackSave());
window.testStack = [end, base];
"""
STACK_USED = """
const [end, base] = testStack;
let deepest = end;
while (deepest < base && Module.HEAPU8[deepest] === 0xa5) ++deepest;
return [base - deepest, base - end];
"""

# The decide's replay store sleeps in its temporary file's flush (the first look at IndexedDB's
# replay folder once the result shows): the page is hidden there, and what it puts into
# IndexedDB in one go is kept, as a phone dropping the page then would keep it.
HIDE_IN_STORE = """
const resultFrame = arguments[0];
function base64(bytes) {
  if (!bytes) return null;
  // The file system keeps some files' bytes signed (a copy of the program's memory).
  bytes = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
window.testHidden = null;
const transaction = IDBDatabase.prototype.transaction;
IDBDatabase.prototype.transaction = function (names, mode) {
  const made = transaction.apply(this, arguments);
  if (this.name === '/replay' && mode === 'readonly' && !testHidden && velmorine.frame >= resultFrame) {
    testHidden = {};
    made.addEventListener('complete', function () {
      testHidden.replayThen = base64(Module.saves.read('/replay/0/replay_data_j0.dat'));
      const puts = {}, put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (entry, path) {
        if (entry.contents) puts[path] = base64(entry.contents);
        return put.apply(this, arguments);
      };
      try {
        testHidden.stored = Module.saves.storeNow();
        testHidden.puts = puts;
        // Share reads the kept replay aside too.
        testHidden.shared = Module.saves.shareCode();
      } catch (error) {
        testHidden.error = String(error);
      } finally {
        IDBObjectStore.prototype.put = put;
      }
    });
  }
  return made;
};
"""


def watch_store_in_flight(browser, trace):
    """Before the demo starts on a page that never stored anything: the stack painted, and the
    page to be hidden in the decide's store of the record's replay."""
    result = min(t["frame"] for t in trace if t["scene"] == 2 and t["playState"] == 2)
    browser.js(PAINT_STACK)
    browser.js(HIDE_IN_STORE, result)


def check_hidden_in_store(browser, saves):
    """The page hidden while the decide's store of a new record's replay sleeps before its rename:
    what it puts into IndexedDB then pairs the new record with its own game, not with no game (or
    the game whose replay the store replaces). The stack, painted before the program started, is
    read back: the game's deepest frames and the calls made beside them fit it with room to
    spare."""
    replay = "replay/0/replay_data_j0.dat"
    hidden = browser.js("return testHidden")
    if check(hidden and "puts" in hidden, "the page was never hidden in the decide's store: %s" % hidden):
        check(hidden["replayThen"] is None, "hidden too late: the record's replay was already under its name")
        check(hidden["stored"] == 1, "hidden in the decide's store, the page stored nothing")
        puts = {path.lstrip("/"): base64.b64decode(data) for path, data in hidden["puts"].items()}
        print("  hidden in the replay's store, the page put %s" % ", ".join(sorted(puts)), flush=True)
        check(puts.get(replay) == saves[replay],
              "hidden in the decide's store, the page put %s as the new record's replay" % (
                  "nothing" if replay not in puts else "%d other bytes" % len(puts[replay])))
        config = puts.get("save/config")
        if check(config is not None, "hidden in the decide's store, the page put no settings"):
            record = struct.unpack_from("<i", config, SCORE_RECORD_WORD * 4)[0]
            expected = struct.unpack_from("<i", saves["save/config"], SCORE_RECORD_WORD * 4)[0]
            check(record == expected, "the settings put hold the record %d, the runner's %d" % (record, expected))
        check(hidden["shared"] is not None, "Share beside the decide's store found no game to share")
    used, size = browser.js(STACK_USED)
    print("  the game used %.1f KB of its %d KB stack at most" % (used / 1024, size // 1024), flush=True)
    check(used <= size // 2, "the game used %d bytes of its %d byte stack: give it more in web/CMakeLists.txt"
          % (used, size))


def check_controls(browser, base):
    browser.open(base + "/index.html")
    wait_phase(browser, ["ready"], 120)
    browser.click("start")
    wait_phase(browser, ["running"], 30)
    # The click that started the game lets the page sound.
    browser.wait_for("return Module.soundState().context === 'running'", 30, "the sound unlocked")
    for keys, expected in KEY_CASES:
        what = "keys " + "+".join(repr(k) for k in keys)
        browser.keys(keys, down=True)
        player_buttons_become(browser, bits(expected), what + " held")
        browser.keys(keys, down=False)
        player_buttons_become(browser, 0, what + " let go")
    browser.js(FAKE_PAD)
    for button, expected in PAD_BUTTON_CASES:
        browser.js("testPad.buttons[%d].pressed = true; testPad.timestamp++" % button)
        player_buttons_become(browser, bits(expected), "gamepad button %d held" % button)
        browser.js("testPad.buttons[%d].pressed = false; testPad.timestamp++" % button)
        player_buttons_become(browser, 0, "gamepad button %d let go" % button)
    for (x, y), expected in PAD_STICK_CASES:
        browser.js("testPad.axes[0] = %s; testPad.axes[1] = %s" % (x, y))
        player_buttons_become(browser, bits(expected), "left stick at %s, %s" % (x, y))
    browser.js("testPad.axes[0] = 0; testPad.axes[1] = 0")


def check_second_tab(browser, base):
    """A second tab of the page says the game is open in the first and does not start, also while
    the first plays again; once the first is closed, it starts afresh."""
    first = browser.tab()
    browser.open(base + "/index.html")
    wait_phase(browser, ["ready"], 120)
    second = browser.new_tab()
    browser.open(base + "/index.html")
    wait_phase(browser, ["elsewhere", "ready"], 120)
    says = browser.js("return document.getElementById('status').textContent")
    check("another tab" in says, "the second tab says: " + says)
    browser.click("start")
    time.sleep(0.5)
    phase = browser.js("return velmorine.phase")
    check(phase == "elsewhere", "the second tab started the game: " + phase)
    # "Play again" reloads the first tab, which lets go of the saves for a moment: the game must
    # stay there, and the tab that waits for them must not even be handed them (it would start
    # afresh, and whichever of the two loads first would play).
    browser.js("window.testWaiting = true")
    browser.to_tab(first)
    browser.key(Keys.ENTER)
    wait_phase(browser, ["running"], 30)
    browser.key(Keys.ESCAPE)
    browser.wait_for("return velmorine.paused", 5, "Escape to pause")
    browser.key("q")
    wait_phase(browser, ["ended"], 30)
    browser.click("again")
    phase = wait_phase(browser, ["running", "elsewhere", "failed"], 120)
    says = browser.js("return document.getElementById('status').textContent")
    check(phase == "running", "Play again: the first tab is %s, saying %r" % (phase, says))
    browser.to_tab(second)
    phase = browser.js("return window.testWaiting ? velmorine.phase : 'started afresh, ' + velmorine.phase")
    check(phase == "elsewhere", "Play again in the first tab: the second tab is " + phase)
    browser.to_tab(first)
    browser.close_tab()
    browser.to_tab(second)
    wait_phase(browser, ["ready"], 120)
    print("  the second tab waited, and started once the first was closed", flush=True)


# A game host's page, on a site of its own, showing the game from its files' origin in a frame
# sandboxed as game hosts do.
HOST_PAGE = """<!doctype html>
<title>A game host</title>
<h1>A game on a game host</h1>
<iframe id="game" src="%s" width="960" height="640"
  sandbox="allow-scripts allow-same-origin allow-pointer-lock allow-popups allow-fullscreen"
  allow="fullscreen; autoplay" allowfullscreen></iframe>
"""
# Where the host keeps the game's files: any folder of its files' origin.
HOSTED_FOLDER = "html/20261218/"


def host_the_zip(site, work):
    """The site packed as a game host takes it, unpacked into a folder of one origin, and a page
    of another site showing it in a frame: (the host's page's address, the game's, both servers)."""
    packed = os.path.join(work, "velmorine-web.zip")
    subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "..", "..", "dist", "pack_zip.py"),
                    site, packed], check=True, capture_output=True)
    files = os.path.join(work, "host-files")
    with zipfile.ZipFile(packed) as unpacking:
        names = unpacking.namelist()
        check(all(not n.startswith("/") and ".." not in n.split("/") for n in names),
              "the zip holds paths outside its folder: %s" % names)
        unpacking.extractall(os.path.join(files, HOSTED_FOLDER))
    files_server = serve(files)
    game = "http://127.0.0.1:%d/%sindex.html" % (files_server.server_address[1], HOSTED_FOLDER)
    host = os.path.join(work, "host")
    os.makedirs(host)
    with open(os.path.join(host, "index.html"), "w") as f:
        f.write(HOST_PAGE % game)
    # "localhost" and 127.0.0.1 are different sites: the frame is a third party's, as on a host.
    host_server = serve(host)
    page = "http://localhost:%d/index.html" % host_server.server_address[1]
    print("  the zip: %d files, %d bytes, played from %s inside %s" % (
        len(names), os.path.getsize(packed), game, page), flush=True)
    return page, game, (files_server, host_server)


def frame_ready(browser):
    """Into the host's frame, once its page there is ready to start."""
    browser.into_frame("game")
    wait_phase(browser, ["ready"], 120)


def check_no_uncaught(browser, what):
    said = browser.js("return velmorine.uncaught")
    check(said == [], "%s: the page left uncaught %s" % (what, said))


def enter_full_screen(browser):
    """The page's Full screen, clicked in the frame, takes the screen for the frame's document."""
    browser.click("full-button")
    try:
        browser.wait_for("return document.fullscreenElement === document.documentElement", 10,
                         "full screen inside the frame")
        print("  full screen entered from inside the frame", flush=True)
    except TimeoutError:
        check(False, "the frame's Full screen did not take the screen (the button %s)" % (
            "shown" if browser.shown("full-button") else "hidden"))


def share_in_frame(browser):
    """Share clicked: (the link it gave, the text it showed, what it said), or None, failed, when
    it showed nothing."""
    browser.js("document.getElementById('share-link').value = ''")
    browser.click("share-button")
    try:
        browser.wait_for("return document.getElementById('share-link').value !== ''", 10, "the shared link")
    except TimeoutError:
        check(False, "Share in the host's frame showed nothing; the page left uncaught %s"
              % browser.js("return velmorine.uncaught"))
        return None
    return tuple(browser.js("return [velmorine.sharedLink, document.getElementById('share-link').value,"
                            " document.getElementById('share-said').textContent]"))


def check_frame(browser, site, work, code, page):
    """The site as a game host takes it, played in a frame of the host's page on another site."""
    host, game, servers = host_the_zip(site, work)
    # The first visit is refused its service worker, as a browser may refuse one to another
    # site's frame; the next is given it.
    worker = HOSTED_FOLDER + "sw.js"
    QuietHandler.refused.add(worker)
    try:
        browser.open(host)
        frame_ready(browser)
        where = browser.js("try { return 'the same origin: ' + top.location.href; } catch (error) {"
                           " return error.name; }")
        check(where == "SecurityError", "the host's page is not another origin to the frame: %s" % where)
        # The first click starts the game and lets it sound.
        browser.click("start")
        wait_phase(browser, ["running"], 30)
        browser.wait_for("return Module.soundState().context === 'running'", 30, "the sound in the frame")
        print("  the first click in the frame started the game with its sound", flush=True)
        if not browser.full_screen:
            check(browser.shown("full-button"), "the frame's page offers no Full screen")
            print("  %s cannot be driven to full screen: left to the other engines (its Full screen is"
                  " offered in the frame)" % browser.name, flush=True)
        else:
            enter_full_screen(browser)
        browser.js("return document.fullscreenElement ? document.exitFullscreen().then(() => true) : true")
        browser.wait_for("return velmorine.offline !== 'not yet'", 60, "the service worker asked for")
        offline = browser.js("return velmorine.offline")
        check(offline.startswith("refused: "), "a service worker not to be had: the page says %r" % offline)
        print("  the service worker refused, the game played on: %s" % offline, flush=True)
        QuietHandler.refused.discard(worker)
        # The game's quit stores its settings (the play time in them); they are kept once every
        # copy to IndexedDB has settled.
        browser.key(Keys.ESCAPE)
        browser.wait_for("return velmorine.paused", 5, "Escape to pause")
        browser.key("q")
        wait_phase(browser, ["ended"], 30)
        browser.js("return new Promise((done) => Module.saves.settled(() => done(true)))")
        stored = browser.js(READ_FILE, "/save/config")
        check(stored is not None, "the game in the frame stored no settings")
        check_no_uncaught(browser, "the game in the frame")
        browser.out_of_frame()
        browser.reload()
        frame_ready(browser)
        kept = browser.js(READ_FILE, "/save/config")
        check(stored is not None and kept == stored, "the host's page reloaded, the frame's settings are %s" % (
            "gone" if kept is None else "other bytes"))
        print("  the settings stored in the frame were there after the host's page was reloaded", flush=True)
        browser.wait_for("return velmorine.offline !== 'not yet'", 60, "the service worker asked for again")
        offline = browser.js("return velmorine.offline")
        print("  the service worker in the frame, once to be had: %s" % offline, flush=True)
        check_no_uncaught(browser, "the game in the reloaded host's page")
        # The same address as a page of its own: the browser keeps its storage apart from the
        # host's frame's, so the player's records on a host are that host's alone.
        browser.out_of_frame()
        browser.open(game)
        wait_phase(browser, ["ready"], 120)
        own = browser.js(READ_FILE, "/save/config")
        check(own is None, "the game's address as a page of its own finds the settings stored in the host's frame")
        print("  the game's address as a page of its own: %s" % (
            "no settings, its storage apart from the frame's" if own is None else "the frame's settings"), flush=True)
        browser.open(host)
        frame_ready(browser)
        # A shared game in the frame, to share on. Only the fragment changes: the page reloads
        # itself for it, and the old page must be gone.
        browser.js("window.testLeft = true")
        browser.out_of_frame()
        browser.js("document.getElementById('game').src = arguments[0]", game + "#r=" + code)
        browser.into_frame("game")
        browser.wait_for("return !window.testLeft && window.velmorine && velmorine.phase === 'ready'", 120,
                         "the shared game's page in the frame")
        browser.click("start")
        browser.wait_for("return velmorine.frame > 0 && !document.getElementById('share-button').hidden", 60,
                         "Share in the frame")
        browser.js("Object.defineProperty(navigator, 'share', {value: undefined, configurable: true})")
        shared = share_in_frame(browser)
        check(shared is None or shared[0] == page + "#r=" + code,
              "Share in the host's frame gives %r, not the public page %r with the code" % (shared and shared[0], page))
        # A build without a public page: no address at all, and the page says so.
        browser.js("document.documentElement.dataset.page = ''")
        shared = share_in_frame(browser)
        check(shared is None or (shared[0] is None and shared[1] == code and "no page of its own" in shared[2]),
              "without a public page, Share in the host's frame gives (link, shown, said) %r" % (shared,))
        print("  Share in the frame: the public page with the code; without one, the code alone", flush=True)
        check_no_uncaught(browser, "a shared game in the host's frame")
        browser.out_of_frame()
    finally:
        QuietHandler.refused.discard(worker)
        browser.out_of_frame()
        for server in servers:
            server.shutdown()


READ_SCREEN = """
const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 240).data;
let text = '';
for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
return btoa(text);
"""


SLOW_FRAME = """
const slow = arguments[0], presented = Module.page.framePresented;
Module.page.framePresented = function (frame) {
  presented(frame);
  for (const until = performance.now() + 40; frame === slow && performance.now() < until;) {}
};
"""


def check_hold(browser, base, frame, dump, screenshot):
    """The demo held on a frame keeps that frame on the page (the documentation's screenshot)."""
    # A laptop's window: room for the screen three times enlarged beside the controls.
    browser.viewport(1440, 900)
    browser.open(base + "/index.html?demo&hold=%d" % frame)
    # The held frame overruns its 16 ms, as a slow engine's frames often do; the hold must keep
    # it all the same.
    browser.js(SLOW_FRAME, frame)
    browser.wait_for("return window.velmorine && velmorine.held", 300, "the game held on frame %d" % frame)
    held = browser.js("return velmorine.frame")
    check(held == frame, "asked to hold frame %d, the game held frame %d" % (frame, held))
    diff = differing_pixels(dump, browser.js(READ_SCREEN))
    check(diff == 0, "held on frame %d: %d pixels differ from the runner's" % (frame, diff))
    print("  held on frame %d: %d pixels differ" % (held, diff), flush=True)
    if screenshot:
        browser.screenshot(screenshot)
        print("  the page as a player sees it: " + screenshot, flush=True)
    browser.js("velmorine.release()")


def report_timing(state):
    intervals, busy = state["intervals"], state["busy"]
    if not intervals or not busy:
        return
    q = lambda xs, p: sorted(xs)[min(len(xs) - 1, int(p * len(xs)))]
    print("Frame timing in the browser over %d frames: interval median %.1f ms, 95th percentile "
          "%.1f ms, longest %.1f ms; the game held the thread %.2f ms a frame (median, 95th "
          "percentile %.2f ms)" % (len(intervals), statistics.median(intervals), q(intervals, 0.95),
                                   max(intervals), statistics.median(busy), q(busy, 0.95)), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True, choices=sorted(ENGINES), help="the browser engine")
    parser.add_argument("--site", required=True, help="the browser build (build-web/site)")
    parser.add_argument("--runner", required=True, help="velmorine-run of the native build")
    parser.add_argument("--game", required=True, help="the native build's game directory")
    parser.add_argument("--demo", required=True, help="the demo input (tools/demo/demo.txt)")
    parser.add_argument("--page", required=True,
                        help="the game's public page the site was built with (tools/web/build.sh --page)")
    parser.add_argument("--screenshot", help="also write a screenshot of the page here (PNG)")
    args = parser.parse_args()
    for name in ("site", "runner", "game", "demo", "screenshot"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    work = tempfile.mkdtemp(prefix="velmorine-web-")
    server = serve(args.site)
    browser = None
    try:
        trace, picks, saves, dumps, code, watch = run_native(args.runner, args.game, args.demo, work)
        print("Runner: %d frames; scene frames %s" % (trace[-1]["frame"], picks), flush=True)
        check(len(picks) == 5, "the demo did not show all five scenes: %s" % picks)
        browser = ENGINES[args.engine](work)
        base = "http://127.0.0.1:%d" % server.server_address[1]
        print("Demo in %s:" % args.engine, flush=True)
        state = check_demo(browser, base, picks, dumps, trace, lambda b: watch_store_in_flight(b, trace))
        print("Hidden in the decide's store:", flush=True)
        check_hidden_in_store(browser, saves)
        print("Share:", flush=True)
        check_share(browser, code, args.page)
        print("Saves after a reload:", flush=True)
        check_saves_after_reload(browser, saves)
        print("A shared game:", flush=True)
        check_watch(browser, base, code, watch)
        print("Damaged links:", flush=True)
        check_damaged_links(browser, base, code)
        print("A pasted link:", flush=True)
        check_paste(browser, base, code)
        print("A clip of a shared game:", flush=True)
        check_clip(browser, base, code)
        print("Keys and gamepad:", flush=True)
        check_controls(browser, base)
        print("  %d key and %d gamepad cases" % (len(KEY_CASES), len(PAD_BUTTON_CASES) + len(PAD_STICK_CASES)))
        print("Two tabs:", flush=True)
        check_second_tab(browser, base)
        print("In a game host's frame:", flush=True)
        started = time.monotonic()
        check_frame(browser, args.site, work, code, args.page)
        print("  %.1f s" % (time.monotonic() - started), flush=True)
        print("Held on a frame:", flush=True)
        check_hold(browser, base, picks["game"], dumps["game"], args.screenshot)
        report_timing(state)
    except BaseException:
        show_logs(work)
        raise
    finally:
        if browser is not None:
            browser.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed in %s" % (len(failures), args.engine))
        return 1
    print("The browser build plays in %s as the runner does." % args.engine)
    return 0


if __name__ == "__main__":
    sys.exit(main())
