#!/usr/bin/env python3
"""The desktop game in a real X window, as a player meets it: Xvfb, a window manager, keys typed
with xdotool and the window read back with xwd. Checked: the PAUSED panel after P, after the
window lost the focus and in full screen (each screenshot compared with the frozen frame:
dimmed, the panel on top), the game still paused when its window is back, Escape then Escape
quitting with the settings stored, Escape then another key playing on, M silencing the sound
(SDL's disk audio driver), Enter deciding on the title, and a keys.conf that moves B to K with
a bad line named.

usage: real_window.py GAME_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

GAME_W, GAME_H = 320, 240
# The pause panel's box on the 320x240 screen.
PANEL = (60, 85, 200, 70)
SETTINGS_VOLUME_WORD = 60

results = []


def check(ok, what):
    results.append((ok, what))
    print(("ok      " if ok else "FAILED  ") + what, flush=True)
    return ok


def run(*args, **kw):
    # Nothing here takes long; a call that hangs (a window that never takes the focus) fails.
    return subprocess.run(list(args), check=True, capture_output=True, text=True, timeout=20,
                          **kw).stdout


class Display:
    def __init__(self):
        self.xvfb = subprocess.Popen(
            # Without -noreset the server starts afresh whenever its last client leaves: a search
            # that came and went before the window manager or xlogo had connected would make
            # their connection fail ("Can't open display").
            ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        number = self.xvfb.stdout.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number.decode())
        self.logs = tempfile.TemporaryDirectory(prefix="velmorine-x-")
        self.other = None
        self.wm = self.start("openbox", "--sm-disable")
        # Another window to give the focus to.
        self.other = self.start("xlogo")
        self.other_id = self.find("xlogo", timeout=60.0)

    def start(self, *command):
        with open(os.path.join(self.logs.name, command[0] + ".log"), "w") as log:
            return subprocess.Popen(list(command), env=self.env, stdout=log, stderr=subprocess.STDOUT)

    def said(self):
        """What the helper programs said, and whether they still run: for a failure's message."""
        text = ""
        for p in (self.other, self.wm):
            if p is None:
                continue
            name = os.path.basename(p.args[0])
            state = "running" if p.poll() is None else "ended with status %s" % p.returncode
            with open(os.path.join(self.logs.name, name + ".log"), errors="replace") as log:
                text += "\n%s (%s): %s" % (name, state, log.read()[-1000:].strip() or "nothing said")
        return text

    def close(self):
        for p in (self.other, self.wm, self.xvfb):
            if p is not None:
                p.terminate()
                p.wait()
        self.logs.cleanup()

    def xdotool(self, *args):
        return run("xdotool", *args, env=self.env)

    def find(self, name, timeout=20.0):
        end = time.time() + timeout
        while time.time() < end:
            try:
                found = self.xdotool("search", "--onlyvisible", "--name", name).split()
                if found:
                    return found[-1]
            except subprocess.CalledProcessError:
                pass
            time.sleep(0.1)
        raise RuntimeError("no window called " + name + self.said())

    def focus(self, window):
        self.xdotool("windowactivate", "--sync", window)
        time.sleep(0.3)

    def key(self, window, *names):
        self.focus(window)
        for name in names:
            self.xdotool("key", "--delay", "60", name)
            time.sleep(0.25)

    def size(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["WIDTH"]), int(fields["HEIGHT"])

    def wait_for_size(self, window, size, timeout=30.0):
        """Waits for a switch of screen to settle; the size it settled on."""
        end = time.time() + timeout
        while time.time() < end and self.size(window) != size:
            time.sleep(0.1)
        time.sleep(0.3)
        return self.size(window)

    def shot(self, window="root"):
        """The window's pixels as (width, height, bytes of r, g, b)."""
        args = ["xwd", "-silent", "-root"] if window == "root" else ["xwd", "-silent", "-id", window]
        raw = subprocess.run(args, env=self.env, check=True, capture_output=True, timeout=20).stdout
        fields = struct.unpack(">25I", raw[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        bits, line, ncolors = fields[11], fields[12], fields[19]
        masks = fields[14:17]
        if bits != 32:
            raise RuntimeError("expected 32-bit pixels, got %d" % bits)
        data = raw[header_size + 12 * ncolors:]
        little = fields[7] == 0
        shifts = [m.bit_length() - 8 for m in masks]
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = data[y * line:y * line + width * 4]
            for x, (v,) in enumerate(struct.iter_unpack("<I" if little else ">I", row)):
                at = 3 * (y * width + x)
                rgb[at] = (v & masks[0]) >> shifts[0]
                rgb[at + 1] = (v & masks[1]) >> shifts[1]
                rgb[at + 2] = (v & masks[2]) >> shifts[2]
        return width, height, bytes(rgb)


def game_pixels(shot):
    """The 320x240 game screen inside a screenshot: the largest whole factor that fits, centred."""
    width, height, rgb = shot
    scale = max(1, min(width // GAME_W, height // GAME_H))
    ox, oy = (width - GAME_W * scale) // 2, (height - GAME_H * scale) // 2
    out = []
    for gy in range(GAME_H):
        for gx in range(GAME_W):
            at = 3 * ((oy + gy * scale + scale // 2) * width + ox + gx * scale + scale // 2)
            out.append(tuple(rgb[at:at + 3]))
    return out


def light(c):
    return (2 * c[0] + 5 * c[1] + c[2]) / 8


def in_panel(i):
    x, y = i % GAME_W, i // GAME_W
    return PANEL[0] <= x < PANEL[0] + PANEL[2] and PANEL[1] <= y < PANEL[1] + PANEL[3]


def panel_shown(paused):
    x0, y0, w, h = PANEL
    return len({paused[y0 * GAME_W + x] for x in range(x0, x0 + w)}) == 1 and \
        light(paused[y0 * GAME_W + x0]) > 200


def paused_screen(take):
    """A screenshot once the panel is up (a busy machine may take a moment to show it)."""
    for _ in range(20):
        shot = take()
        if panel_shown(shot):
            break
        time.sleep(0.5)
    return shot


def shows_pause(frame, paused, what):
    """The paused screenshot is the frame dimmed, with the panel over its middle."""
    lit = [(light(f), light(p)) for i, (f, p) in enumerate(zip(frame, paused))
           if not in_panel(i) and light(f) > 40]
    dimmed = sum(1 for f, p in lit if p < f * 0.6)
    ok = check(len(lit) > 2000 and dimmed == len(lit),
               "%s: the frame dimmed (%d of %d lit pixels darker)" % (what, dimmed, len(lit)))
    x0, y0, w, h = PANEL
    ring = [paused[y * GAME_W + x] for y in range(y0, y0 + h) for x in range(x0, x0 + w)
            if x < x0 + 2 or x >= x0 + w - 2 or y < y0 + 2 or y >= y0 + h - 2]
    ground = [paused[y * GAME_W + x] for y in range(y0 + 3, y0 + 8) for x in range(x0 + 3, x0 + w - 3)]
    ok &= check(len(set(ring)) == 1 and light(ring[0]) > 200 and all(light(c) < 30 for c in ground),
                "%s: the PAUSED panel drawn" % what)
    return ok


def same(a, b, what):
    differing = sum(1 for p, q in zip(a, b) if p != q)
    return check(differing == 0, "%s (%d pixels differ)" % (what, differing))


class Game:
    def __init__(self, display, built, root, keys_conf=None):
        self.display = display
        self.dir = os.path.join(root, "game")
        shutil.copytree(built, self.dir, ignore=shutil.ignore_patterns("save", "replay"))
        os.makedirs(os.path.join(self.dir, "save"))
        config = os.path.join(root, "config")
        os.makedirs(os.path.join(config, "velmorine"), exist_ok=True)
        if keys_conf is not None:
            with open(os.path.join(config, "velmorine", "keys.conf"), "w") as f:
                f.write(keys_conf)
        self.audio = os.path.join(root, "audio.raw")
        # The real X server, whatever drivers the test runner set for the headless tests.
        env = dict(display.env, XDG_CONFIG_HOME=config, SDL_VIDEODRIVER="x11",
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.audio)
        self.stderr = open(os.path.join(root, "stderr.txt"), "w+")
        self.process = subprocess.Popen([os.path.join(self.dir, "velmorine"), "--scale", "1"],
                                        cwd=self.dir, env=env, stderr=self.stderr)
        self.window = display.find("^Velmorine", timeout=60.0)
        # Past the logo (X skips it) to the title, which stands still.
        display.key(self.window, "x")
        time.sleep(1.0)

    def key(self, *names):
        self.display.key(self.window, *names)

    def shot(self):
        time.sleep(0.3)
        return game_pixels(self.display.shot(self.window))

    def ended(self, timeout=5.0):
        try:
            return self.process.wait(timeout) == 0
        except subprocess.TimeoutExpired:
            return False

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read()

    def stored_volume(self):
        with open(os.path.join(self.dir, "save", "config"), "rb") as f:
            block = f.read()
        return struct.unpack_from("<i", block, 4 * SETTINGS_VOLUME_WORD)[0]

    def audio_since(self, seconds):
        start = os.path.getsize(self.audio)
        time.sleep(seconds)
        with open(self.audio, "rb") as f:
            f.seek(start)
            return f.read()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


def pauses_and_keys(display, built, root):
    game = Game(display, built, root, keys_conf="B = k\nX = nosuchkey\n")
    try:
        check("keys.conf:2: no key called 'nosuchkey'; X keeps its keys" in game.errors(),
              "a bad line of keys.conf is named")
        title = game.shot()

        game.key("p")
        shows_pause(title, paused_screen(game.shot), "P")
        game.key("p")
        same(title, game.shot(), "P again: the frame as it was")

        display.focus(display.other_id)
        shows_pause(title, paused_screen(game.shot), "focus lost")
        display.focus(game.window)
        time.sleep(0.5)
        shows_pause(title, paused_screen(game.shot), "focus back: still paused")
        game.key("p")
        same(title, game.shot(), "a key after the focus came back: playing on")

        game.key("Escape")
        shows_pause(title, paused_screen(game.shot), "Escape")
        game.key("a")
        check(game.process.poll() is None, "Escape, then another key: still playing")
        same(title, game.shot(), "Escape, then another key: the frame as it was")

        sound = game.audio_since(1.0)
        check(any(sound), "the title's music plays")
        game.key("m")
        time.sleep(0.3)
        quiet = game.audio_since(1.0)
        check(len(quiet) > 100000 and not any(quiet), "M: silence (%d bytes)" % len(quiet))
        game.key("m")
        time.sleep(0.3)
        check(any(game.audio_since(1.0)), "M again: the music is back")

        game.key("b")
        same(title, game.shot(), "B's own key no longer decides")
        # Last, as the window may keep the full screen's size when it leaves it.
        game.key("F11")
        display.wait_for_size(game.window, (1280, 1024))
        game.key("p")
        shows_pause(title, paused_screen(lambda: game_pixels(display.shot("root"))),
                    "full screen")
        game.key("p", "F11", "Right", "Right", "k")
        check(game.ended(), "K, now B, decides QUIT")
    finally:
        game.close()


def escape_twice(display, built, root):
    game = Game(display, built, root)
    try:
        game.key("minus", "Escape", "Escape")
        check(game.ended(), "Escape, then Escape: the game ends")
        check(game.stored_volume() == 118, "the settings stored on the way out (volume 118)")
    finally:
        game.close()


def enter_decides(display, built, root):
    game = Game(display, built, root)
    try:
        game.key("Right", "Right", "Return")
        check(game.ended(), "Enter decides QUIT on the title")
    finally:
        game.close()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    built = sys.argv[1]
    display = Display()
    try:
        for scenario in (pauses_and_keys, escape_twice, enter_decides):
            with tempfile.TemporaryDirectory() as root:
                scenario(display, built, root)
    finally:
        display.close()
    failed = sum(1 for ok, _ in results if not ok)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
