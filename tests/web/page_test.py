#!/usr/bin/env python3
"""The page's own side of the browser build, in a headless Chromium driven through the DevTools
protocol: real touch input, device emulation, network emulation and the installability check.

1. A phone (390x844 CSS pixels, 3 device pixels each, touch): the touch controls show around a
   crisp screen without covering it, in portrait and in landscape; real touches start the game,
   play it from the title through a game (calling cards and answering them, several fingers at
   once, a finger slid from one button to another, a tap between two frames) to the result with a
   score above 0, and the page never scrolls or zooms.
2. The pause: the pause button, P and a hidden tab pause; no frame passes and the sound holds;
   a tap or a key goes on, and the game does not see it. M mutes and the page shows it. Escape
   pauses, and in the pause Escape or Q quits as the quit chord does, storing the settings.
3. Offline and installable: after one visit the page starts with no network from its service
   worker's copy; a new build replaces the old copy whole; Chromium finds nothing missing to
   install the page.
"""
import argparse
import base64
import os
import shutil
import struct
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import WebDriverException

from browser_test import check, failures, serve

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--hide-scrollbars", "--autoplay-policy=no-user-gesture-required",
]
# Raw buttons, as the game numbers them.
UP, LEFT, DOWN, RIGHT, START, SELECT, A, B, X, Y = 0, 2, 4, 6, 8, 9, 12, 13, 14, 15
SCORE_RECORD_WORD = 308  # the only stage's best score in save/config
GAME_FRAMES = 1800


def bit(*buttons):
    return sum(1 << b for b in buttons)


class Page:
    """One Chromium tab, driven as a player's fingers and keys would drive it."""

    def __init__(self, profile):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + profile]:
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.fingers = {}

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def phone(self, width=PHONE["width"], height=PHONE["height"]):
        self.cdp("Emulation.setDeviceMetricsOverride", **dict(PHONE, width=width, height=height))
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def desktop(self):
        self.cdp("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1,
                 mobile=False)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=False)

    def wait_for(self, script, timeout, what, *args):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.js(script, *args)
            except WebDriverException:  # the page is being replaced
                value = None
            if value:
                return value
            time.sleep(0.03)
        raise TimeoutError("timed out waiting for " + what)

    def phase(self, phases, timeout):
        return self.wait_for("const p = window.velmorine && velmorine.phase; return %s.includes(p) && p"
                             % list(phases), timeout, "the page to be " + " or ".join(phases))

    def centre(self, selector):
        box = self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                      "return [r.left + r.width / 2, r.top + r.height / 2]", selector)
        return box[0], box[1]

    def dpad(self, way):
        """A point well inside one way of the d-pad: up, down, left, right."""
        x, y, size = self.js("const r = document.querySelector('.dpad').getBoundingClientRect();"
                             "return [r.left + r.width / 2, r.top + r.height / 2, r.width]")
        dx, dy = {"up": (0, -1), "down": (0, 1), "left": (-1, 0), "right": (1, 0)}[way]
        return x + dx * size * 0.35, y + dy * size * 0.35

    # Touches go through the DevTools protocol: Chromium makes real touch and pointer events.
    def _send(self, kind):
        points = [{"x": x, "y": y, "id": i} for i, (x, y) in sorted(self.fingers.items())]
        self.cdp("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def touch(self, finger, point):
        self.fingers[finger] = point
        self._send("touchStart")

    def move(self, finger, point):
        self.fingers[finger] = point
        self._send("touchMove")

    def lift(self, finger):
        # Chromium ends the touches that a sequence's next event leaves out; the last one ends
        # with an empty touchEnd.
        del self.fingers[finger]
        if self.fingers:
            self._send("touchMove")
        else:
            self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def tap(self, point):
        self.touch(9, point)
        self.lift(9)

    def key(self, key, code, key_code):
        for kind in ("rawKeyDown", "keyUp"):
            self.cdp("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                     windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)

    def file(self, path):
        data = self.js("const b = Module.saves.read(arguments[0]); if (!b) return null;"
                       "let t = ''; for (const c of b) t += String.fromCharCode(c); return btoa(t)", path)
        return None if data is None else base64.b64decode(data)

    def sampled_since(self, frame):
        """The raw buttons the game's input saw held, frame by frame, after frame."""
        return [(f, m) for f, m in self.js("return velmorine.sampled") if f > frame]

    def frames_pass(self, count, timeout=10):
        start = self.js("return velmorine.frame")
        self.wait_for("return velmorine.frame >= %d" % (start + count), timeout, "%d frames" % count)

    def quit(self):
        self.driver.quit()


# The page's screenshot, decoded by the page itself: every game pixel must be a square of scale x
# scale device pixels of its own colour at the canvas's place.
CRISP = """
const [png, scale] = arguments;
const done = arguments[arguments.length - 1];
const picture = new Image();
picture.onload = () => {
  const shot = document.createElement('canvas');
  shot.width = picture.width;
  shot.height = picture.height;
  const context = shot.getContext('2d');
  context.drawImage(picture, 0, 0);
  const box = document.getElementById('screen').getBoundingClientRect();
  const game = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 240).data;
  // Where the layout puts the screen, give or take the device pixel that painting snaps to.
  let fewest = Infinity;
  for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1], [-1, 0], [0, -1], [-1, -1], [1, -1], [-1, 1]]) {
    const left = Math.round(box.left * devicePixelRatio) + dx, top = Math.round(box.top * devicePixelRatio) + dy;
    const got = context.getImageData(left, top, 320 * scale, 240 * scale).data;
    let wrong = 0;
    for (let y = 0; y < 240 * scale; ++y) {
      for (let x = 0; x < 320 * scale; ++x) {
        const g = (Math.floor(y / scale) * 320 + Math.floor(x / scale)) * 4, s = (y * 320 * scale + x) * 4;
        if (got[s] !== game[g] || got[s + 1] !== game[g + 1] || got[s + 2] !== game[g + 2]) ++wrong;
      }
    }
    fewest = Math.min(fewest, wrong);
    if (wrong === 0) break;
  }
  done(fewest);
};
picture.src = 'data:image/png;base64,' + png;
"""


def screen_layout(page, what):
    """The screen is drawn at a whole factor of device pixels, on their grid, and the controls
    sit in the viewport without covering it."""
    shape = page.js("""
        const ratio = devicePixelRatio, c = document.getElementById('screen').getBoundingClientRect();
        const boxes = [...document.querySelectorAll('.pad .dpad, .pad .face, .pad .pill, .bar')]
          .map((e) => e.getBoundingClientRect());
        const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const inside = (a) => a.left >= 0 && a.top >= 0 && a.right <= innerWidth && a.bottom <= innerHeight;
        return {w: c.width * ratio, h: c.height * ratio, scale: velmorine.scale,
                covered: boxes.some((b) => overlap(b, c)),
                outside: boxes.filter((b) => !inside(b)).length + (inside(c) ? 0 : 1),
                shown: boxes.every((b) => b.width > 0)}""")
    scale = shape["scale"]
    # Layout keeps 1/64 of a CSS pixel; the painted screen is what counts (below).
    check(abs(shape["w"] - 320 * scale) < 0.1 and abs(shape["h"] - 240 * scale) < 0.1,
          "%s: the screen is %.2f x %.2f device pixels, not %d times 320x240" % (what, shape["w"], shape["h"], scale))
    check(shape["shown"] and not shape["covered"], "%s: the controls are missing or cover the screen" % what)
    check(shape["outside"] == 0, "%s: %d controls lie outside the viewport" % (what, shape["outside"]))
    png = page.cdp("Page.captureScreenshot", format="png")["data"]
    wrong = page.driver.execute_async_script(CRISP, png, scale)
    check(wrong == 0, "%s: %d device pixels of the screen are not the game's pixel %dx%d" % (what, wrong, scale, scale))
    return scale


def check_phone_page(page, base):
    page.phone()
    page.driver.get(base + "/index.html")
    page.phase(["ready"], 120)
    cover = page.js("const c = document.getElementById('start');"
                    "return [c.tagName, c.textContent.replace(/\\s+/g, ' ').trim(), document.activeElement === c]")
    check(cover[0] == "BUTTON" and "Tap or press a key to start" in cover[1],
          "the start cover is a %s saying %r" % (cover[0], cover[1]))
    check(bool(page.js("return document.getElementById('screen').getAttribute('aria-label')")),
          "the game's screen has no accessible name")
    check(page.js("return velmorine.touch"), "a touch screen shows no touch controls")
    # From the start button, which has the focus, through the page's own buttons.
    order = []
    for _ in range(5):
        page.key("Tab", "Tab", 9)
        order.append(page.js("return document.activeElement.id"))
    check(cover[2] and order == ["pause-button", "mute-button", "full-button", "touch-button", "help-button"],
          "Tab goes through %s" % order)
    page.tap(page.centre("#start"))
    page.phase(["running"], 30)
    page.frames_pass(60)
    page.js("velmorine.hold()")
    page.wait_for("return velmorine.held", 5, "the game held")
    portrait = screen_layout(page, "portrait")
    check(portrait == 3, "portrait: %d device pixels a game pixel, 3 fill the width" % portrait)
    page.phone(PHONE["height"], PHONE["width"])
    page.wait_for("return document.body.classList.contains('landscape')", 5, "the landscape layout")
    landscape = screen_layout(page, "landscape")
    check(landscape == 4, "landscape: %d device pixels a game pixel, 4 fit the height" % landscape)
    page.phone()
    page.wait_for("return !document.body.classList.contains('landscape')", 5, "the portrait layout")
    page.js("velmorine.release()")
    print("  screen at %dx device pixels in portrait, %dx in landscape" % (portrait, landscape), flush=True)


def play_with_touches(page):
    """From the logo to the result of a game and back to the title, by touch alone."""
    # The logo and the title: B passes both; the title's new game writes the work saves.
    deadline = time.monotonic() + 60
    while page.file("/save/work.sav") is None:
        check(time.monotonic() < deadline, "B taps did not start a game")
        if time.monotonic() > deadline:
            return
        page.tap(page.centre(".face .b"))
        time.sleep(0.25)
    started = page.js("return velmorine.frame")
    face = {b: page.centre(".face ." + n) for b, n in ((X, "x"), (B, "b"), (Y, "y"))}
    right = page.dpad("right")

    # A call and an answer by two fingers at once: the game sees both held in one frame.
    page.touch(0, right)
    page.touch(1, face[X])
    page.wait_for("return Module._velmorine_player_buttons() === %d" % bit(RIGHT, X), 5, "right and X held")
    page.frames_pass(2)
    check(any(m & bit(RIGHT, X) == bit(RIGHT, X) for _, m in page.sampled_since(started)),
          "two fingers: right and X never held in the same frame")
    page.lift(1)
    page.lift(0)

    # A finger slid from B to Y lets go of B and holds Y.
    page.touch(0, face[B])
    page.wait_for("return Module._velmorine_player_buttons() === %d" % bit(B), 5, "B held")
    page.move(0, face[Y])
    page.wait_for("return Module._velmorine_player_buttons() === %d" % bit(Y), 5, "Y held after sliding")
    page.lift(0)
    page.wait_for("return Module._velmorine_player_buttons() === 0", 5, "nothing held")

    # A tap between two frames: the game held still, touched and let go, then let run.
    page.js("velmorine.hold()")
    page.wait_for("return velmorine.held", 5, "the game held")
    held_at = page.js("return velmorine.frame")
    page.tap(right)
    page.js("velmorine.release()")
    page.frames_pass(3)
    taps = [f for f, m in page.sampled_since(held_at) if m & bit(RIGHT)]
    check(len(taps) == 1, "a tap between two frames was seen in %d frames: %s" % (len(taps), taps))

    # Calls and answers until time is up, answering with each button in turn.
    answers = [face[X], face[B], face[Y]]
    n = 0
    scroll_checked = False
    while page.js("return velmorine.frame") < started + GAME_FRAMES + 10:
        page.tap(right)
        time.sleep(0.05)
        page.tap(answers[n % 3])
        n += 1
        time.sleep(0.05)
        if not scroll_checked and n == 10:
            # A finger dragged over the screen and the controls moves nothing on the page.
            page.touch(0, page.centre("#screen"))
            page.move(0, (page.centre("#screen")[0], page.centre("#screen")[1] + 300))
            page.lift(0)
            page.touch(0, face[B])
            page.move(0, (face[B][0] - 200, face[B][1] - 400))
            page.lift(0)
            scroll_checked = True
            view = page.js("return [scrollX, scrollY, visualViewport.scale, document.scrollingElement.scrollTop]")
            check(view == [0, 0, 1, 0], "the page moved under a finger: scroll, zoom %s" % view)
    print("  %d calls and answers by touch" % n, flush=True)
    # The result takes a decide after 60 frames; the stage's end stores the score.
    page.frames_pass(70, 20)
    deadline = time.monotonic() + 30
    while page.file("/save/config") is None and time.monotonic() < deadline:
        page.tap(face[B])
        time.sleep(0.3)
    config = page.file("/save/config")
    if not check(config is not None, "the result screen did not end on a B tap"):
        return
    score = struct.unpack_from("<i", config, SCORE_RECORD_WORD * 4)[0]
    check(0 < score < 99, "the game's score by touch is %d" % score)
    print("  score %d" % score, flush=True)


def check_pause(page):
    """The pause button, a tap to go on; P, a key to go on; M; a hidden tab."""
    def paused_still(what):
        page.wait_for("return velmorine.paused", 5, what + " to pause")
        check(page.js("return !document.getElementById('paused').hidden"), what + ": no PAUSED panel")
        frame = page.js("return velmorine.frame")
        time.sleep(0.5)
        check(page.js("return velmorine.frame") == frame, what + ": frames went on in the pause")
        state = page.js("return Module.soundState().context")
        check(state == "suspended", what + ": the sound is %s in the pause" % state)
        return frame

    page.tap(page.centre("#pause-button"))
    frame = paused_still("the pause button")
    page.tap(page.centre("#screen"))
    page.wait_for("return !velmorine.paused", 5, "a tap to go on")
    page.frames_pass(5)
    check(page.js("return Module.soundState().context") == "running", "the sound did not go on")
    check(not any(m for f, m in page.sampled_since(frame)), "the tap that went on reached the game")

    page.key("p", "KeyP", 80)
    frame = paused_still("P")
    page.key("x", "KeyX", 88)
    page.wait_for("return !velmorine.paused", 5, "a key to go on")
    page.frames_pass(5)
    check(not any(m for f, m in page.sampled_since(frame)), "the key that went on reached the game")

    page.key("m", "KeyM", 77)
    muted = page.js("return [velmorine.muted, Module.soundState().gain, document.getElementById('mute-button').textContent]")
    check(muted == [True, 0, "Sound off"], "M did not mute, or the page does not say so: %s" % muted)
    page.key("m", "KeyM", 77)
    check(page.js("return Module.soundState().gain") == 1, "M again did not bring the sound back")

    # Another tab in front hides this one; back in front, it waits for the player.
    page.driver.switch_to.new_window("tab")
    page.driver.close()
    page.driver.switch_to.window(page.driver.window_handles[0])
    frame = paused_still("a hidden tab")
    time.sleep(0.3)
    check(page.js("return velmorine.paused && velmorine.frame") == frame, "the tab came back and the game went on")
    page.tap(page.centre("#screen"))
    page.wait_for("return !velmorine.paused", 5, "a tap to go on after the tab came back")


def play_time(config):
    """The settings' play time in frames (frames, seconds, minutes, hours from word 107)."""
    if config is None:
        return -1
    frames, seconds, minutes, hours = struct.unpack_from("<4i", config, 107 * 4)
    return ((hours * 60 + minutes) * 60 + seconds) * 60 + frames


def check_quit_keys(page, base):
    """Escape pauses; in the pause Escape or Q quits as the chord does: the settings are stored."""
    page.desktop()
    for key, code, key_code in (("Escape", "Escape", 27), ("q", "KeyQ", 81)):
        page.driver.get(base + "/index.html")
        page.phase(["ready"], 60)
        before = play_time(page.file("/save/config"))
        page.key("Enter", "Enter", 13)
        page.phase(["running"], 10)
        page.frames_pass(30)
        page.key("Escape", "Escape", 27)
        page.wait_for("return velmorine.paused", 5, "Escape to pause")
        page.key(key, code, key_code)
        ended = page.phase(["ended", "failed"], 10)
        check(ended == "ended", "Escape, then %s: the game did not end (%s)" % (key, ended))
        # The page asks before it is left while the saves are still being copied.
        page.driver.execute_async_script("Module.saves.settled(arguments[arguments.length - 1])")
        after = play_time(page.file("/save/config"))
        check(after >= before + 30, "Escape, then %s: the settings stored hold %d frames of play, %d before"
              % (key, after, before))


def caches(page):
    return page.driver.execute_async_script(
        "caches.keys().then(arguments[arguments.length - 1])")


def controlled(page, timeout):
    """Reloads until the service worker serves the page (it claims the page that installed it)."""
    page.wait_for("return navigator.serviceWorker.controller !== null && velmorine.phase !== 'loading'",
                  timeout, "the service worker to serve the page")


def check_offline(page, base, server):
    """A visit keeps the page for offline play; Chromium finds it installable."""
    page.phone()
    page.driver.get(base + "/index.html")
    page.phase(["ready"], 60)
    controlled(page, 60)
    errors = page.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
    check(errors == [], "Chromium would not install the page: %s" % errors)
    favicon = page.driver.execute_async_script(
        "fetch('favicon.ico').then((r) => r.blob()).then(createImageBitmap)"
        ".then((b) => arguments[0]([b.width, b.height]), () => arguments[0](null))")
    check(favicon is not None, "favicon.ico is not a picture")
    # No network at all: the server gone and the browser offline.
    server.shutdown()
    server.server_close()
    page.cdp("Network.enable")
    page.cdp("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
             uploadThroughput=-1)
    try:
        page.driver.refresh()
        phase = page.phase(["ready", "failed"], 60)
        check(phase == "ready", "offline, the page did not load: " + phase)
        if phase == "ready":
            page.tap(page.centre("#start"))
            page.phase(["running"], 10)
            page.frames_pass(60)
            print("  offline: the game runs from the service worker's copy", flush=True)
    finally:
        page.cdp("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)


def check_new_build(page, site, work):
    """A new build at the same address replaces the kept one whole, never mixed with the old."""
    copy = os.path.join(work, "site")
    shutil.copytree(site, copy)
    server = serve(copy)
    try:
        base = "http://127.0.0.1:%d" % server.server_address[1]
        page.driver.get(base + "/index.html")
        page.phase(["ready"], 60)
        controlled(page, 60)
        old = page.js("return document.documentElement.dataset.version")
        check(caches(page) == ["velmorine-" + old], "the first visit keeps %s" % caches(page))
        # The next build: another name for the same program, as a rebuild stamps it.
        new = "0" * len(old)
        for name in ("index.html", "sw.js"):
            path = os.path.join(copy, name)
            text = open(path).read()
            open(path, "w").write(text.replace(old, new))
        page.driver.refresh()
        page.wait_for("return document.documentElement.dataset.version === '%s' && velmorine.phase === 'ready'"
                      % new, 60, "the new build to take over")
        check(caches(page) == ["velmorine-" + new], "after the new build the kept copies are %s" % caches(page))
        stale = page.driver.execute_async_script(
            "fetch('velmorine.wasm?v=%s').then((r) => arguments[0](r.status), () => arguments[0]('refused'))" % old)
        check(stale == "refused", "the old build's program was answered with %s" % stale)
        print("  build %s replaced %s" % (new, old), flush=True)
    finally:
        server.shutdown()
        server.server_close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True, help="the browser build (build-web/site)")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    work = tempfile.mkdtemp(prefix="velmorine-page-")
    server = serve(site)
    page = None
    try:
        page = Page(os.path.join(work, "profile"))
        base = "http://127.0.0.1:%d" % server.server_address[1]
        print("The phone page:", flush=True)
        check_phone_page(page, base)
        print("A game by touch:", flush=True)
        play_with_touches(page)
        print("Pause and mute:", flush=True)
        check_pause(page)
        print("Escape:", flush=True)
        check_quit_keys(page, base)
        print("A new build:", flush=True)
        check_new_build(page, site, work)
        print("Offline and installable:", flush=True)
        check_offline(page, base, server)
    finally:
        if page is not None:
            page.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("The page plays on a phone, pauses, mutes and quits as it should.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
