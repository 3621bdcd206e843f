#!/usr/bin/env python3
"""The page's own side of the browser build, in one browser engine (tests/web/engines.py), each
engine driven as far as it can be; what one cannot drive it says, and the others check.

1. A phone (390x844 CSS pixels, 3 device pixels each, touch): the touch controls show around a
   crisp screen without covering it, in portrait and in landscape; real touches start the game,
   play it from the title through a game (calling cards and answering them, several fingers at
   once, a finger slid from one button to another, a tap between two frames) to the result with a
   score above 0, and the page never scrolls or zooms. The tab is closed on the result, never
   decided, and a new tab finds the record, its replay and the stage's work save; the page shows
   the record under the game.
2. The pause: the pause button, P and a hidden tab pause; no frame passes and the sound holds;
   a tap or a key goes on, and the game does not see it. M mutes and the page shows it, + and -
   show the volume. In the pause every page control answers a tap (Mute, Go on, Help and its
   ways out, Quit). Escape pauses, and in the pause Escape or Q quits as the quit chord does,
   storing the settings; a desktop's window shows the help whole.
3. Offline and installable: after one visit the page starts with no network from its service
   worker's copy; a new build replaces the old copy whole; two deployments under two paths of
   one origin keep their own copies, and a new build of one replaces only its own; a worker whose
   page is already of another build keeps nothing, not even an empty cache; a tab of an older
   build taken over by a newer one stops asking for the sounds it still lacks; Chromium finds
   nothing missing to install the page.

Chromium emulates the phone whole through its DevTools protocol. Firefox has its device pixels
and a touch screen, but no installability check. WebKitGTK has neither device pixels nor a touch
screen (its phone is a narrow window whose controls are shown by their button, its fingers are
the mouse, one at a time), no network to cut (the server alone stops) and no installability
check.
"""
import argparse
import base64
import os
import shutil
import struct
import sys
import tempfile
import time

from selenium.webdriver.common.keys import Keys

from browser_test import QuietHandler, check, failures, serve, wait_phase
from engines import ENGINES, show_logs

PHONE = (390, 844)
# Raw buttons, as the game numbers them.
UP, LEFT, DOWN, RIGHT, START, SELECT, A, B, X, Y = 0, 2, 4, 6, 8, 9, 12, 13, 14, 15
SCORE_RECORD_WORD = 308  # the only stage's best score in save/config
GAME_FRAMES = 1800
NEW_GAME_WORK_WORD = 256  # the first word of the work save a new game writes; a stage's end another
left_out = []


def bit(*buttons):
    return sum(1 << b for b in buttons)


def cannot(browser, what):
    """What this engine cannot be made to do, said, and left to the engines that can."""
    left_out.append(what)
    print("  %s cannot %s: left to the other engines" % (browser.name, what), flush=True)


def centre(browser, selector):
    box = browser.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                     "return [r.left + r.width / 2, r.top + r.height / 2]", selector)
    return box[0], box[1]


def dpad(browser, way):
    """A point well inside one way of the d-pad: up, down, left, right."""
    x, y, size = browser.js("const r = document.querySelector('.dpad').getBoundingClientRect();"
                            "return [r.left + r.width / 2, r.top + r.height / 2, r.width]")
    dx, dy = {"up": (0, -1), "down": (0, 1), "left": (-1, 0), "right": (1, 0)}[way]
    return x + dx * size * 0.35, y + dy * size * 0.35


def file(browser, path):
    data = browser.js("const b = Module.saves.read(arguments[0]); if (!b) return null;"
                      "let t = ''; for (const c of b) t += String.fromCharCode(c); return btoa(t)", path)
    return None if data is None else base64.b64decode(data)


def sampled_since(browser, frame):
    """The raw buttons the game's input saw held, frame by frame, after frame."""
    return [(f, m) for f, m in browser.js("return velmorine.sampled") if f > frame]


def frames_pass(browser, count, timeout=10):
    start = browser.js("return velmorine.frame")
    try:
        browser.wait_for("return velmorine.frame >= %d" % (start + count), timeout, "%d frames" % count)
    except TimeoutError:
        state = browser.js("return [velmorine.phase, velmorine.paused, velmorine.held, velmorine.frame,"
                           " document.body.className, document.hidden]")
        raise TimeoutError("%d frames did not pass after frame %d: phase, paused, held, frame, page, hidden %s"
                           % (count, start, state))


def settled(browser):
    """Waits for the saves' copy to IndexedDB to finish."""
    browser.js("return new Promise((done) => Module.saves.settled(done))")


# The page's screenshot, decoded by the page itself: every game pixel must be a square of scale x
# scale device pixels of its own colour at the canvas's place.
CRISP = """
const [png, scale] = arguments;
return new Promise((done) => {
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
});
"""


def screen_layout(browser, what):
    """The screen is drawn at a whole factor of device pixels, on their grid, and the controls
    sit in the viewport without covering it."""
    shape = browser.js("""
        const ratio = devicePixelRatio, c = document.getElementById('screen').getBoundingClientRect();
        const boxes = [...document.querySelectorAll('.pad .dpad, .pad .face, .pad .pill, .bar')]
          .map((e) => e.getBoundingClientRect());
        const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const inside = (a) => a.left >= 0 && a.top >= 0 && a.right <= innerWidth && a.bottom <= innerHeight;
        const record = document.getElementById('records').getBoundingClientRect();
        return {w: c.width * ratio, h: c.height * ratio, scale: velmorine.scale, ratio: ratio,
                covered: boxes.some((b) => overlap(b, c)) || overlap(record, c),
                crowded: boxes.some((b) => overlap(b, record)),
                outside: boxes.filter((b) => !inside(b)).length + (inside(c) ? 0 : 1),
                shown: boxes.every((b) => b.width > 0)}""")
    scale = shape["scale"]
    check(shape["ratio"] == browser.device_pixels, "%s: %s device pixels to a CSS pixel, not %d"
          % (what, shape["ratio"], browser.device_pixels))
    # Layout keeps 1/64 of a CSS pixel; the painted screen is what counts (below).
    check(abs(shape["w"] - 320 * scale) < 0.1 and abs(shape["h"] - 240 * scale) < 0.1,
          "%s: the screen is %.2f x %.2f device pixels, not %d times 320x240" % (what, shape["w"], shape["h"], scale))
    check(shape["shown"] and not shape["covered"], "%s: the controls are missing or cover the screen" % what)
    check(not shape["crowded"], "%s: the record lies over the controls" % what)
    check(shape["outside"] == 0, "%s: %d controls lie outside the viewport" % (what, shape["outside"]))
    wrong = browser.js(CRISP, browser.screenshot_data(), scale)
    check(wrong == 0, "%s: %d device pixels of the screen are not the game's pixel %dx%d" % (what, wrong, scale, scale))
    thumb_sized(browser, what)
    caption_clear(browser, what)
    return scale


# The page's controls in sight that a thumb would miss: under 44 CSS pixels one way or the other.
SMALL_CONTROLS = """
return [...document.querySelectorAll('button, input, .pad [data-button], .dpad span')]
  .map((e) => [e.id || e.className || e.textContent, e.getBoundingClientRect()])
  .filter(([, r]) => r.width > 0 && r.height > 0 && (r.width < 44 || r.height < 44))
  .map(([name, r]) => name + ' ' + Math.round(r.width) + 'x' + Math.round(r.height))"""


def thumb_sized(browser, what):
    if browser.js("return velmorine.touch"):
        small = browser.js(SMALL_CONTROLS)
        check(not small, "%s: controls smaller than a thumb: %s" % (what, ", ".join(small)))


# A shared game's caption over its result, shown on the screen as it stands: the lowest game row
# any of its parts reaches up to. The result's words and symbols end above row 190; below lies only
# its hint line, which the page's caption takes the place of.
CAPTION_TOP = """
const cover = document.getElementById('watched'), screen = document.getElementById('screen').getBoundingClientRect();
cover.hidden = false;
const parts = [...cover.children].map((e) => e.getBoundingClientRect()).filter((r) => r.width > 0 && r.height > 0);
cover.hidden = true;
return Math.min(...parts.map((r) => (r.top - screen.top) * 240 / screen.height))"""
RESULT_WORDS_END = 190


def caption_clear(browser, what):
    top = browser.js(CAPTION_TOP)
    check(top >= RESULT_WORDS_END, "%s: a shared game's caption reaches up to the game's row %d, over its words"
          % (what, top))


# The whole factor that fills a 390x844 phone: (portrait, landscape) by device pixels to a CSS pixel.
PHONE_SCALES = {3: (3, 4), 1: (1, 1)}


def check_phone_page(browser, base):
    browser.phone(*PHONE)
    browser.open(base + "/index.html")
    wait_phase(browser, ["ready"], 120)
    size = browser.js("return [innerWidth, innerHeight]")
    if size != list(PHONE):
        cannot(browser, "make its window a phone's %d CSS pixels wide (it keeps %d x %d)" % (PHONE[0], *size))
    if browser.touch_screen:
        check(browser.js("return velmorine.touch"), "a touch screen shows no touch controls")
    else:
        cannot(browser, "be a touch screen (the controls are shown by their button)")
        browser.click("touch-button")
        browser.reload()  # the page remembers the choice, and starts with it
        wait_phase(browser, ["ready"], 120)
    cover = browser.js("const c = document.getElementById('start');"
                       "return [c.tagName, c.textContent.replace(/\\s+/g, ' ').trim(), document.activeElement === c]")
    check(cover[0] == "BUTTON" and "Tap or press a key to start" in cover[1],
          "the start cover is a %s saying %r" % (cover[0], cover[1]))
    check(bool(browser.js("return document.getElementById('screen').getAttribute('aria-label')")),
          "the game's screen has no accessible name")
    record = browser.js("return document.getElementById('record').textContent")
    check(record == "No record yet", "before any game the page shows the record %r" % record)
    # From the start button, which has the focus, through the page's own buttons.
    order = []
    for _ in range(5):
        browser.key(Keys.TAB)
        order.append(browser.js("return document.activeElement.id"))
    check(cover[2] and order == ["pause-button", "mute-button", "full-button", "touch-button", "help-button"],
          "Tab goes through %s" % order)
    browser.tap(centre(browser, "#start"))
    wait_phase(browser, ["running"], 30)
    frames_pass(browser, 60)
    browser.js("velmorine.hold()")
    browser.wait_for("return velmorine.held", 5, "the game held")
    expected = PHONE_SCALES[browser.device_pixels]
    if browser.device_pixels == 1:
        cannot(browser, "have 3 device pixels to a CSS pixel (its phone has 1)")
    portrait = screen_layout(browser, "portrait")
    check(portrait == expected[0], "portrait: %d device pixels a game pixel, %d fill the width" % (portrait, expected[0]))
    browser.phone(PHONE[1], PHONE[0])
    browser.wait_for("return document.body.classList.contains('landscape')", 5, "the landscape layout")
    landscape = screen_layout(browser, "landscape")
    check(landscape == expected[1], "landscape: %d device pixels a game pixel, %d fit the height" % (landscape, expected[1]))
    browser.phone(*PHONE)
    browser.wait_for("return !document.body.classList.contains('landscape')", 5, "the portrait layout")
    browser.js("velmorine.release()")
    print("  screen at %dx device pixels in portrait, %dx in landscape" % (portrait, landscape), flush=True)


def play_with_touches(browser):
    """From the logo to the result of a game, by touch alone; the frame the game started on."""
    # The logo and the title: B passes both; the title's new game writes the work saves.
    deadline = time.monotonic() + 60
    while file(browser, "/save/work.sav") is None:
        check(time.monotonic() < deadline, "B taps did not start a game")
        if time.monotonic() > deadline:
            return None
        browser.tap(centre(browser, ".face .b"))
        time.sleep(0.25)
    started = browser.js("return velmorine.frame")
    face = {b: centre(browser, ".face ." + n) for b, n in ((X, "x"), (B, "b"), (Y, "y"))}
    right = dpad(browser, "right")

    # A call and an answer by two fingers put down at once: the game sees both held in one frame.
    if browser.touch_points > 1:
        browser.touch_at({0: right, 1: face[X]})
        browser.wait_for("return Module._velmorine_player_buttons() === %d" % bit(RIGHT, X), 5, "right and X held")
        frames_pass(browser, 2)
        check(any(m & bit(RIGHT, X) == bit(RIGHT, X) for _, m in sampled_since(browser, started)),
              "two fingers: right and X never held in the same frame")
        browser.lift(1)
        browser.lift(0)
    else:
        cannot(browser, "put two fingers down at once (its driver makes a finger the mouse)")

    # A finger slid from B to Y lets go of B and holds Y.
    browser.touch(0, face[B])
    browser.wait_for("return Module._velmorine_player_buttons() === %d" % bit(B), 5, "B held")
    browser.move(0, face[Y])
    browser.wait_for("return Module._velmorine_player_buttons() === %d" % bit(Y), 5, "Y held after sliding")
    browser.lift(0)
    browser.wait_for("return Module._velmorine_player_buttons() === 0", 5, "nothing held")

    # A tap between two frames: the game held still, touched and let go, then let run.
    browser.js("velmorine.hold()")
    browser.wait_for("return velmorine.held", 5, "the game held")
    held_at = browser.js("return velmorine.frame")
    browser.tap(right)
    browser.js("velmorine.release()")
    frames_pass(browser, 3)
    taps = [f for f, m in sampled_since(browser, held_at) if m & bit(RIGHT)]
    check(len(taps) == 1, "a tap between two frames was seen in %d frames: %s" % (len(taps), taps))

    # Calls and answers until time is up, answering with each button in turn.
    answers = [face[X], face[B], face[Y]]
    n = 0
    scroll_checked = False
    while browser.js("return velmorine.frame") < started + GAME_FRAMES + 10:
        browser.tap(right)
        time.sleep(0.05)
        browser.tap(answers[n % 3])
        n += 1
        time.sleep(0.05)
        if not scroll_checked and n == 10:
            # A finger dragged over the screen and the controls moves nothing on the page.
            screen = centre(browser, "#screen")
            browser.touch(0, screen)
            browser.move(0, (screen[0], screen[1] + 300))
            browser.lift(0)
            browser.touch(0, face[B])
            browser.move(0, (face[B][0] - 200, face[B][1] - 400))
            browser.lift(0)
            scroll_checked = True
            view = browser.js("return [scrollX, scrollY, visualViewport.scale, document.scrollingElement.scrollTop]")
            check(view == [0, 0, 1, 0], "the page moved under a finger: scroll, zoom %s" % view)
    print("  %d calls and answers by touch" % n, flush=True)
    return started


def check_closed_on_result(browser, base, started):
    """The tab is closed on the result screen, never decided: the game's result is stored as
    the quit would store it, and a new tab finds the record and the replay."""
    browser.wait_for("return velmorine.frame >= %d" % (started + GAME_FRAMES + 10), 20, "the result screen")
    check(file(browser, "/save/config") is None, "the settings were stored before the result was decided")
    browser.js("window.testSeen = []; document.addEventListener('visibilitychange',"
               "() => testSeen.push(document.visibilityState))")
    # Another tab in front hides this one, as a phone's switch to another app does; WebKit's
    # MiniBrowser leaves it shown, and its window is minimised instead.
    first = browser.tab()
    second = browser.new_tab()
    browser.to_tab(first)
    if not browser.js("return testSeen.includes('hidden')"):
        browser.hide()
        browser.show()
    # Shown again, the game is where it was: paused on its result, the record already stored.
    state = browser.js("return [velmorine.phase, velmorine.paused]")
    check(state == ["running", True], "back from hiding on the result, the page is %s" % state)
    stored = file(browser, "/save/config")
    if check(stored is not None, "hidden on the result, the page stored nothing"):
        earned = struct.unpack_from("<i", stored, SCORE_RECORD_WORD * 4)[0]
        shown = browser.js("return document.getElementById('record').textContent")
        check(shown == "Record: %d" % earned, "the record stored is %d, the page shows %r" % (earned, shown))
    browser.close_tab()
    browser.to_tab(second)
    browser.phone(*PHONE)
    browser.open(base + "/index.html")
    wait_phase(browser, ["ready"], 60)
    config = file(browser, "/save/config")
    if check(config is not None, "a tab closed on the result screen: the new tab finds no settings"):
        score = struct.unpack_from("<i", config, SCORE_RECORD_WORD * 4)[0]
        check(0 < score < 99, "a tab closed on the result screen: the record kept is %d" % score)
        shown = browser.js("return document.getElementById('record').textContent")
        check(shown == "Record: %d" % score, "the new tab shows %r beside the game, the record is %d" % (shown, score))
        check(file(browser, "/replay/0/replay_data_j0.dat") is not None,
              "a tab closed on the result screen: the new tab finds no replay of the record")
        work = file(browser, "/save/work.sav")
        check(work is not None and struct.unpack_from("<i", work)[0] != NEW_GAME_WORK_WORD,
              "a tab closed on the result screen: the work save is still the new game's")
        print("  closed on the result: the new tab finds the record %d" % score, flush=True)
    check(not browser.shown("share-button"), "before the game starts the page offers Share, which cannot work yet")
    browser.tap(centre(browser, "#start"))
    wait_phase(browser, ["running"], 30)
    frames_pass(browser, 30)
    check(browser.shown("share-button") and browser.shown("clip-button"),
          "the game runs, and its record's Share and Save clip are not offered")
    thumb_sized(browser, "the record's Share and Save clip")
    # On its side the phone puts the record, Share and Save clip beside the game.
    browser.js("velmorine.hold()")
    browser.wait_for("return velmorine.held", 5, "the game held")
    browser.phone(PHONE[1], PHONE[0])
    browser.wait_for("return document.body.classList.contains('landscape')", 5, "the landscape layout")
    scale = screen_layout(browser, "landscape with the record's Share")
    check(scale == PHONE_SCALES[browser.device_pixels][1], "landscape with the record's Share: the game at %dx" % scale)
    browser.phone(*PHONE)
    browser.wait_for("return !document.body.classList.contains('landscape')", 5, "the portrait layout")
    browser.js("velmorine.release()")


def check_pause(browser):
    """The pause button, a tap to go on; P, a key to go on; M; a hidden tab."""
    def paused_still(what):
        browser.wait_for("return velmorine.paused", 5, what + " to pause")
        check(browser.js("return !document.getElementById('paused').hidden"), what + ": no PAUSED panel")
        frame = browser.js("return velmorine.frame")
        time.sleep(0.5)
        check(browser.js("return velmorine.frame") == frame, what + ": frames went on in the pause")
        # A suspend takes its time in a loaded browser; the sound must stop soon, not at once.
        try:
            browser.wait_for("return Module.soundState().context === 'suspended'", 3, "the sound to stop")
        except TimeoutError:
            state = browser.js("return Module.soundState().context")
            check(False, what + ": the sound is %s in the pause" % state)
        return frame

    browser.tap(centre(browser, "#pause-button"))
    frame = paused_still("the pause button")
    browser.tap(centre(browser, "#screen"))
    browser.wait_for("return !velmorine.paused", 5, "a tap to go on")
    frames_pass(browser, 5)
    try:
        browser.wait_for("return Module.soundState().context === 'running'", 5, "the sound")
    except TimeoutError:
        check(False, "the sound did not go on")
    check(not any(m for f, m in sampled_since(browser, frame)), "the tap that went on reached the game")

    browser.key("p")
    frame = paused_still("P")
    browser.key("x")
    browser.wait_for("return !velmorine.paused", 5, "a key to go on")
    frames_pass(browser, 5)
    check(not any(m for f, m in sampled_since(browser, frame)), "the key that went on reached the game")

    # A pause asked for between two frames (as nearly every key arrives: while the game sleeps)
    # holds the frame then on the screen; none follows it.
    asked_at = browser.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'p'}));"
                          "return velmorine.frame")
    frame = paused_still("P between frames")
    check(frame == asked_at, "asked to pause on frame %d, the game went on to %d" % (asked_at, frame))
    browser.key("x")
    browser.wait_for("return !velmorine.paused", 5, "a key to go on")
    frames_pass(browser, 5)

    # Paused and gone on before the sound had stopped: the sound goes on, and stays on.
    browser.wait_for("return Module.soundState().context === 'running'", 5, "the sound")
    browser.js("for (const key of ['p', 'x']) window.dispatchEvent(new KeyboardEvent('keydown', {key}))")
    time.sleep(1)
    state = browser.js("return [velmorine.paused, Module.soundState().context]")
    check(state == [False, "running"], "paused and gone on at once: paused, sound %s" % state)

    browser.key("m")
    muted = browser.js("return [velmorine.muted, Module.soundState().gain, document.getElementById('mute-button').textContent]")
    check(muted == [True, 0, "Unmute"], "M did not mute, or the sound button does not offer to undo it: %s" % muted)
    browser.key("m")
    check(browser.js("return Module.soundState().gain") == 1, "M again did not bring the sound back")
    check(browser.js("return document.getElementById('mute-button').textContent") == "Mute",
          "with the sound on, the sound button does not offer to mute")

    # + and - show the volume on the sound button for a moment, in per cent of the game's 0-128.
    shown = []
    for key in ("+", "-"):
        browser.key(key)
        browser.wait_for("return /^Volume \\d+%$/.test(document.getElementById('mute-button').textContent)"
                         " && velmorine.volume !== arguments[0]", 5, key + " to show the volume",
                         shown[-1] if shown else None)
        shown.append(browser.js("return velmorine.volume"))
    check(shown[0] > shown[1], "+ then - showed the volume %s" % shown)
    browser.wait_for("return document.getElementById('mute-button').textContent === 'Mute'", 5,
                     "the volume to leave the sound button")

    # Another tab in front (or the window minimised) hides this one; back in front, it waits
    # for the player.
    browser.js("window.testSeen = []; document.addEventListener('visibilitychange',"
               "() => testSeen.push(document.visibilityState))")
    browser.hide()
    browser.show()
    seen = browser.js("return testSeen")
    check(seen[:1] == ["hidden"], "the page was not hidden behind another: %s" % seen)
    frame = paused_still("a hidden tab")
    time.sleep(0.3)
    check(browser.js("return velmorine.paused && velmorine.frame") == frame, "the tab came back and the game went on")
    browser.tap(centre(browser, "#screen"))
    browser.wait_for("return !velmorine.paused", 5, "a tap to go on after the tab came back")


def check_paused_controls(browser):
    """While paused, every page control answers a finger (a real touch where the engine has
    one): the sound button, the bar's Go on, the panel's Go on, Help and its ways out, Quit; the
    panel speaks in taps; none of these taps reaches the game."""
    def pause():
        browser.tap(centre(browser, "#pause-button"))
        browser.wait_for("return velmorine.paused", 5, "the pause button to pause")
        return browser.js("return velmorine.frame")

    def still_paused(what):
        time.sleep(0.3)
        check(browser.js("return velmorine.paused && velmorine.phase === 'running'"), what + ": the pause ended")

    frame = pause()
    thumb_sized(browser, "the pause")
    if browser.touch_screen:
        text = browser.js("return document.getElementById('paused').innerText")
        check("Tap to go on" in text and "Esc" not in text and "key" not in text,
              "on a touch screen the pause says %r" % text)
    browser.tap(centre(browser, "#mute-button"))
    browser.wait_for("return velmorine.muted", 5, "a tap on Mute in the pause")
    still_paused("Mute")
    browser.tap(centre(browser, "#mute-button"))
    browser.wait_for("return !velmorine.muted", 5, "a tap on Unmute in the pause")
    browser.tap(centre(browser, "#pause-button"))
    browser.wait_for("return !velmorine.paused", 5, "a tap on the bar's Go on")

    pause()
    browser.tap(centre(browser, "#go-on"))
    browser.wait_for("return !velmorine.paused", 5, "a tap on the pause's Go on")

    # Help pauses; it closes by its button, by a tap beside it (on the paused game) and by
    # Escape, each leaving the pause on show.
    for way in ("Close", "a tap beside it", "Escape"):
        browser.tap(centre(browser, "#help-button"))
        browser.wait_for("return document.body.classList.contains('help-open') && velmorine.paused", 5,
                         "Help to open")
        thumb_sized(browser, "the help")
        if way == "Close":
            browser.tap(centre(browser, "#help-close"))
        elif way == "Escape":
            browser.key(Keys.ESCAPE)
        else:
            beside = browser.js("const h = document.getElementById('help').getBoundingClientRect();"
                                "const s = document.getElementById('screen').getBoundingClientRect();"
                                "const x = s.left + 10, y = s.top + 10;"
                                "return x < h.left || x > h.right || y < h.top || y > h.bottom ? [x, y] : null")
            if not check(beside is not None, "Help covers the whole game: nothing to tap beside it"):
                browser.key(Keys.ESCAPE)
                continue
            browser.tap(beside)
        browser.wait_for("return !document.body.classList.contains('help-open')", 5, "Help's %s to close it" % way)
        still_paused("Help's " + way)
    browser.tap(centre(browser, "#go-on"))
    browser.wait_for("return !velmorine.paused", 5, "a tap on Go on after Help")
    frames_pass(browser, 5)
    check(not any(m for f, m in sampled_since(browser, frame)), "a tap on the page's controls reached the game")

    pause()
    before = play_time(file(browser, "/save/config"))
    browser.tap(centre(browser, "#quit"))
    ended = wait_phase(browser, ["ended", "failed"], 10)
    check(ended == "ended", "a tap on Quit in the pause: the game did not end (%s)" % ended)
    settled(browser)
    check(play_time(file(browser, "/save/config")) > before, "a tap on Quit stored no settings")


def play_time(config):
    """The settings' play time in frames (frames, seconds, minutes, hours from word 107)."""
    if config is None:
        return -1
    frames, seconds, minutes, hours = struct.unpack_from("<4i", config, 107 * 4)
    return ((hours * 60 + minutes) * 60 + seconds) * 60 + frames


# The help beside the screen, whole: (its bottom, the window's height, how much it hides).
HELP_FITS = """
const help = document.querySelector('aside');
return [help.getBoundingClientRect().bottom, innerHeight, help.scrollHeight - help.clientHeight,
        document.scrollingElement.scrollHeight - innerHeight]"""


def check_quit_keys(browser, base):
    """Escape pauses; in the pause Escape or Q quits as the chord does: the settings are stored.
    On a desktop's window the help beside the game shows whole."""
    browser.desktop()
    for key in (Keys.ESCAPE, "q"):
        name = "Escape" if key == Keys.ESCAPE else key
        browser.open(base + "/index.html")
        wait_phase(browser, ["ready"], 60)
        if key == Keys.ESCAPE:
            bottom, height, hidden, scrolled = browser.js(HELP_FITS)
            check(bottom <= height and hidden <= 1 and scrolled <= 1,
                  "in a %d pixel high window the help ends at %d, hides %d pixels, the page scrolls %d"
                  % (height, bottom, hidden, scrolled))
        before = play_time(file(browser, "/save/config"))
        browser.key(Keys.ENTER)
        wait_phase(browser, ["running"], 10)
        frames_pass(browser, 30)
        browser.key(Keys.ESCAPE)
        browser.wait_for("return velmorine.paused", 5, "Escape to pause")
        browser.key(key)
        ended = wait_phase(browser, ["ended", "failed"], 10)
        check(ended == "ended", "Escape, then %s: the game did not end (%s)" % (name, ended))
        # The page asks before it is left while the saves are still being copied.
        settled(browser)
        after = play_time(file(browser, "/save/config"))
        check(after >= before + 30, "Escape, then %s: the settings stored hold %d frames of play, %d before"
              % (name, after, before))


# Every cache of the origin, whatever its name: the path of the page it keeps, the build that page
# names, and the files it holds (the build's name replaced by V).
KEPT = """
return caches.keys().then((names) => Promise.all(names.map((name) => caches.open(name).then((cache) =>
  cache.keys().then((requests) => {
    const files = requests.map((r) => r.url.slice(r.url.lastIndexOf('/') + 1));
    const page = requests.find((r) => new URL(r.url).pathname.endsWith('/index.html'));
    if (!page) return ['', '', files];
    return cache.match(page).then((r) => r.text()).then((text) => {
      const version = (/data-version="([^"]*)"/.exec(text) || ['', ''])[1];
      return [new URL(page.url).pathname, version, files.map((f) => f.replace(version, 'V'))];
    });
  })))));
"""


def kept(browser):
    """The kept copies of the origin: (the page's path, the build it names), sorted."""
    return sorted((page, version) for page, version, _ in browser.js(KEPT))


def controlled(browser, timeout):
    """Waits until the service worker serves the page (it claims the page that installed it)."""
    browser.wait_for("return navigator.serviceWorker.controller !== null && velmorine.phase !== 'loading'",
                     timeout, "the service worker to serve the page")


def check_offline(browser, site):
    """A visit keeps the page for offline play; Chromium finds it installable. On an origin of
    its own: WebKit's automated session empties an origin's kept copy once a tab of it was
    closed, though its worker stays (the phone's checks close one)."""
    server = serve(site)
    base = "http://127.0.0.1:%d" % server.server_address[1]
    browser.phone(*PHONE)
    browser.open(base + "/index.html")
    wait_phase(browser, ["ready"], 60)
    controlled(browser, 60)
    errors = browser.installability_errors()
    if errors is None:
        cannot(browser, "tell whether the page is installable")
    else:
        check(errors == [], "%s would not install the page: %s" % (browser.name, errors))
    # The copy is whole before the network goes: the page, the program and its data of this build.
    version = browser.js("return document.documentElement.dataset.version")
    copies = browser.js(KEPT)
    check(len(copies) == 1 and copies[0][:2] == ["/index.html", version],
          "the offline copies are %s, not one of build %s" % ([c[:2] for c in copies], version))
    held = copies[0][2] if copies else []
    needed = ["index.html", "velmorine.js?v=V", "velmorine.wasm?v=V", "velmorine.data.gz?v=V"]
    check(all(n in held for n in needed), "the offline copy holds only %s" % held)
    favicon = browser.js("return fetch('favicon.ico').then((r) => r.blob()).then(createImageBitmap)"
                         ".then((b) => [b.width, b.height], () => null)")
    check(favicon is not None, "favicon.ico is not a picture")
    # No network at all: the server gone and the browser offline.
    server.shutdown()
    server.server_close()
    if not browser.offline(True):
        cannot(browser, "cut the page off the network (the server alone is stopped)")
    try:
        browser.reload()
        phase = wait_phase(browser, ["ready", "failed"], 60)
        check(phase == "ready", "offline, the page did not load: " + phase)
        if phase == "ready":
            browser.tap(centre(browser, "#start"))
            wait_phase(browser, ["running"], 10)
            frames_pass(browser, 60)
            print("  offline: the game runs from the service worker's copy", flush=True)
    finally:
        browser.offline(False)


def check_new_build(browser, site, work):
    """A new build at the same address replaces the kept one whole, never mixed with the old."""
    copy = os.path.join(work, "site")
    shutil.copytree(site, copy)
    server = serve(copy)
    try:
        base = "http://127.0.0.1:%d" % server.server_address[1]
        browser.open(base + "/index.html")
        wait_phase(browser, ["ready"], 60)
        controlled(browser, 60)
        old = browser.js("return document.documentElement.dataset.version")
        check(kept(browser) == [("/index.html", old)], "the first visit keeps %s" % kept(browser))
        # The next build: another name for the same program, as a rebuild stamps it.
        new = "0" * len(old)
        restamp(copy, old, new)
        browser.reload()
        browser.wait_for("return document.documentElement.dataset.version === '%s' && velmorine.phase === 'ready'"
                         % new, 60, "the new build to take over")
        check(kept(browser) == [("/index.html", new)], "after the new build the kept copies are %s" % kept(browser))
        stale = browser.js("return fetch('velmorine.wasm?v=%s').then((r) => r.status, () => 'refused')" % old)
        check(stale == 410, "the old build's program was answered with %s, not 410 (gone)" % stale)
        print("  build %s replaced %s" % (new, old), flush=True)
    finally:
        server.shutdown()
        server.server_close()


# The page's fetches from now on, by address.
COUNT_FETCHES = """
window.testFetched = [];
const before = window.fetch;
window.fetch = function (input) {
  testFetched.push(String(input instanceof Request ? input.url : input));
  return before.apply(this, arguments);
};"""


def check_old_tab_taken_over(browser, site, work):
    """A tab of an older build that still waits for a sound that follows the start (its fetch
    failing and tried again) is taken over by a newer build's worker: it stops asking, since no
    worker of a newer build has the old build's sounds, rather than asking every 3 s for ever."""
    copy = os.path.join(work, "taken-over")
    shutil.copytree(site, copy)
    old = open(os.path.join(copy, "index.html")).read().split('data-version="')[1].split('"')[0]
    tune = "sound/bgm/02.ogg?v=" + old
    QuietHandler.refused.add(tune)
    server = serve(copy)
    try:
        base = "http://127.0.0.1:%d" % server.server_address[1]
        browser.open(base + "/index.html")
        wait_phase(browser, ["ready"], 60)
        browser.click("start")
        wait_phase(browser, ["running"], 30)
        browser.js(COUNT_FETCHES)
        asked = "return testFetched.filter((a) => a.endsWith(arguments[0])).length"
        browser.wait_for(asked + " > 0", 10, "the tune asked for again", tune)
        restamp(copy, old, "4" * len(old))
        state = browser.js(INSTALLED)
        check(state in ("installed", "activating", "activated"), "the newer build's worker is %s" % state)
        controlled(browser, 30)
        taken = browser.js(asked, tune)
        browser.wait_for(asked + " > %d" % taken, 10, "the tune asked of the newer worker", tune)
        refused = browser.js(asked, tune)
        time.sleep(7)
        again = browser.js(asked, tune) - refused
        if check(again == 0, "refused by the newer build's worker, the old tab asked for its tune %d times more" % again):
            print("  the old tab asked for its tune no more once the newer build's worker had taken it", flush=True)
        check(browser.js("return velmorine.phase") == "running", "the old build's game did not play on")
    finally:
        QuietHandler.refused.discard(tune)
        server.shutdown()
        server.server_close()


def restamp(folder, old, new, files=("index.html", "sw.js")):
    """Another build's name for the same program, as a rebuild stamps it."""
    for name in files:
        path = os.path.join(folder, name)
        text = open(path, encoding="utf-8").read()
        open(path, "w", encoding="utf-8").write(text.replace(old, new))


INSTALLED = """
return navigator.serviceWorker.register('sw.js').then((registration) => new Promise((done) => {
  const worker = registration.installing || registration.waiting || registration.active;
  const seen = () => { if (worker.state !== 'installing') done(worker.state); };
  worker.addEventListener('statechange', seen);
  seen();
}));
"""


def check_deployments(browser, site, work):
    """Two deployments under two paths of one origin keep their own offline copies, and a new
    build of one replaces only its own; an install whose page is already of another build keeps
    nothing (a build deployed while the previous one installed)."""
    origin = os.path.join(work, "origin")
    for folder in ("stable", "beta", "mixed"):
        shutil.copytree(site, os.path.join(origin, folder))
    build = open(os.path.join(site, "index.html")).read().split('data-version="')[1].split('"')[0]
    beta, newer, deployed = "1" * len(build), "3" * len(build), "2" * len(build)
    restamp(os.path.join(origin, "beta"), build, beta)
    restamp(os.path.join(origin, "mixed"), build, deployed, files=("index.html",))
    server = serve(origin)
    try:
        base = "http://127.0.0.1:%d" % server.server_address[1]
        for folder in ("stable", "beta"):
            browser.open("%s/%s/index.html" % (base, folder))
            wait_phase(browser, ["ready"], 60)
            controlled(browser, 60)
        both = [("/beta/index.html", beta), ("/stable/index.html", build)]
        check(kept(browser) == both, "after /stable/ and /beta/ the origin keeps %s" % kept(browser))

        browser.open(base + "/stable/index.html")
        wait_phase(browser, ["ready"], 60)
        restamp(os.path.join(origin, "stable"), build, newer)
        browser.reload()
        browser.wait_for("return document.documentElement.dataset.version === '%s' && velmorine.phase === 'ready'"
                         % newer, 60, "the new build of /stable/ to take over")
        both = [("/beta/index.html", beta), ("/stable/index.html", newer)]
        check(kept(browser) == both, "after a new build of /stable/ the origin keeps %s" % kept(browser))

        # /mixed/ serves the page of a build deployed after its worker: the worker must not keep it.
        browser.open(base + "/mixed/index.html")
        wait_phase(browser, ["ready"], 60)
        state = browser.js(INSTALLED)
        check(state == "redundant", "a worker installed beside a page of another build: it is %s" % state)
        mixed = [k for k in kept(browser) if k[0] == "/mixed/index.html"]
        check(mixed == [], "the worker of build %s keeps the page of %s" % (build, mixed))
        left = browser.js("return caches.keys().then((names) => names.filter((n) => n.endsWith('/mixed/')))")
        check(left == [], "the failed install of build %s left the caches %s" % (build, left))
        print("  /stable/ and /beta/ keep their own copies; /mixed/ keeps none", flush=True)
    finally:
        server.shutdown()
        server.server_close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True, choices=sorted(ENGINES), help="the browser engine")
    parser.add_argument("--site", required=True, help="the browser build (build-web/site)")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    work = tempfile.mkdtemp(prefix="velmorine-page-")
    server = serve(site)
    browser = None
    try:
        browser = ENGINES[args.engine](work, touch_screen=True)
        base = "http://127.0.0.1:%d" % server.server_address[1]
        print("The phone page in %s:" % args.engine, flush=True)
        check_phone_page(browser, base)
        print("A game by touch:", flush=True)
        started = play_with_touches(browser)
        if started is not None:
            print("A tab closed on the result:", flush=True)
            check_closed_on_result(browser, base, started)
        print("Pause and mute:", flush=True)
        check_pause(browser)
        print("Taps in the pause:", flush=True)
        check_paused_controls(browser)
        print("Escape:", flush=True)
        check_quit_keys(browser, base)
        print("A new build:", flush=True)
        check_new_build(browser, site, work)
        print("An old tab taken over:", flush=True)
        check_old_tab_taken_over(browser, site, work)
        print("Two deployments on one origin:", flush=True)
        check_deployments(browser, site, work)
        print("Offline and installable:", flush=True)
        check_offline(browser, site)
    except BaseException:
        show_logs(work)
        raise
    finally:
        if browser is not None:
            browser.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)
    if left_out:
        print("Left to the other engines: " + "; ".join(left_out))
    if failures:
        print("%d check(s) failed in %s" % (len(failures), args.engine))
        return 1
    print("The page plays on a phone, pauses, mutes and quits as it should in %s." % args.engine)
    return 0


if __name__ == "__main__":
    sys.exit(main())
