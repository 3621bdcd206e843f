#!/usr/bin/env python3
"""What a first visit to the browser build costs, and the phone screenshots of docs/browser.md.

Prints what each file of the site transfers, as it lies and gzip-compressed as a static host
serves text and WebAssembly (the .data file, application/octet-stream, is sent as it is), then
for a first visit on a slow phone connection (1.6 Mbit/s with 150 ms round trips, as the usual
mobile audit sets it) and a fair one (10 Mbit/s, 40 ms) in a headless Chromium whose network
DevTools throttles, the files served as that host would: the bytes that arrived before the game's
first frame, the time from the start of loading to the page being ready and to that first frame
(the start tapped at once), when the tune arrived, and when the whole game was kept for offline
play. With --shots DIR it also writes phone-portrait.png, phone-landscape.png and
phone-paused.png there: the page on a 390x844 phone at 3 device pixels a CSS pixel, held on a frame
of the demo's game, and the same in portrait paused; and web-record.png (a 1280x800 desktop page
after the demo's record, its link shared) and web-watched.png (that link's game held on its
result).

Usage: tools/web/measure.py --site build-web/site [--shots docs/screenshots] [--frame 518]
"""
import argparse
import base64
import gzip
import io
import http.server
import os
import sys
import tempfile
import shutil
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from browser_test import wait_phase  # noqa: E402  (the tests' drivers)
from engines import Chromium  # noqa: E402
from page_test import PHONE, centre  # noqa: E402

COMPRESSED = (".html", ".js", ".wasm", ".webmanifest", ".json", ".txt", ".css", ".svg", ".ico")
# (label, bits a second, round trip in ms)
SPEEDS = [("1.6 Mbit/s, 150 ms", 1.6e6, 150), ("10 Mbit/s, 40 ms", 10e6, 40)]


def first_visit(site):
    """The files a first visit fetches (the service worker then keeps the same files): before the
    first frame, and the sounds that follow it."""
    names = ["index.html", "page.js", "velmorine.js", "velmorine.wasm", "velmorine.data.gz",
             "manifest.webmanifest", "favicon.ico", "icon-192.png", "sw.js"]
    if not os.path.exists(os.path.join(site, "velmorine.data.gz")):
        names[4] = "velmorine.data"
    for folder in ("sound/bgm", "sound/se"):
        if os.path.isdir(os.path.join(site, folder)):
            names += sorted(folder + "/" + n for n in os.listdir(os.path.join(site, folder)))
    return [n for n in names if os.path.exists(os.path.join(site, n))]


def sizes(site):
    rows = []
    for name in first_visit(site):
        data = open(os.path.join(site, name), "rb").read()
        sent = len(gzip.compress(data, 6)) if name.endswith(COMPRESSED) else len(data)
        rows.append((name, len(data), sent))
    return rows


class HostHandler(http.server.SimpleHTTPRequestHandler):
    """Serves gzip to a browser that asks for it, for the types a static host compresses."""

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if (not path.endswith(COMPRESSED) or "gzip" not in self.headers.get("Accept-Encoding", "")
                or not os.path.isfile(path)):
            return super().send_head()
        body = gzip.compress(open(path, "rb").read(), 6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)


def serve(site):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), lambda *a, **k: HostHandler(*a, directory=site, **k))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# What arrived before a moment (ms since loading began): the page and every resource done by
# then, as they crossed the network.
ARRIVED_BY = """
const by = arguments[0];
return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
  .filter((e) => e.responseEnd > 0 && e.responseEnd <= by).reduce((sum, e) => sum + e.transferSize, 0);
"""


def first_visit_costs(site, work, bits_per_second, round_trip_ms):
    """A first visit on a throttled network: the seconds from the start of loading until the page
    is ready and until the first frame (the start tapped at once), the bytes that arrived before
    that frame, the seconds until the tune is there and until the whole game is kept offline."""
    server = serve(site)
    folder = os.path.join(work, "profile-%d" % bits_per_second)
    os.makedirs(folder)
    page = Chromium(folder, touch_screen=True)
    try:
        page.phone(*PHONE)
        page.cdp("Network.enable")
        page.cdp("Network.emulateNetworkConditions", offline=False, latency=round_trip_ms,
                 downloadThroughput=bits_per_second / 8, uploadThroughput=bits_per_second / 8)
        page.open("http://127.0.0.1:%d/index.html" % server.server_address[1])
        page.js("navigator.serviceWorker.ready.then(() => (window.measuredKept = performance.now()))")
        wait_phase(page, ["ready"], 300)
        ready = page.js("return performance.now()")
        page.tap(centre(page, "#start"))
        first = page.wait_for("return velmorine.frame > 0 && performance.now()", 60, "the first frame")
        before = page.js(ARRIVED_BY, first)
        tune = page.wait_for("const got = (Module.dataArrived || []).find((a) => a[0] === 'sound/bgm/02.ogg');"
                             "return got ? got[1] : (Module.dataArrived ? 0 : -1)", 300, "the tune")
        kept = page.wait_for("return window.measuredKept", 600, "the offline copy")
        return ready / 1000, first / 1000, before, tune / 1000, kept / 1000
    finally:
        page.quit()
        server.shutdown()
        server.server_close()


def shots(site, work, into, frame):
    server = serve(site)
    folder = os.path.join(work, "profile-shots")
    os.makedirs(folder)
    page = Chromium(folder, touch_screen=True)
    try:
        base = "http://127.0.0.1:%d" % server.server_address[1]
        for name, (width, height) in (("phone-portrait.png", PHONE), ("phone-landscape.png", PHONE[::-1]),
                                      ("phone-paused.png", PHONE)):
            page.phone(width, height)
            page.open(base + "/index.html?demo&hold=%d" % frame)
            page.wait_for("return window.velmorine && velmorine.held", 300, "frame %d" % frame)
            if name == "phone-paused.png":
                page.tap(centre(page, "#pause-button"))
                page.wait_for("return velmorine.paused", 10, "the pause")
            png = page.cdp("Page.captureScreenshot", format="png")["data"]
            open(os.path.join(into, name), "wb").write(base64.b64decode(png))
            page.js("velmorine.release()")
            print("wrote " + os.path.join(into, name))
    finally:
        page.quit()
        server.shutdown()
        server.server_close()


def sharing_shots(site, work, into):
    server = serve(site)
    folder = os.path.join(work, "profile-sharing")
    os.makedirs(folder)
    page = Chromium(folder)
    try:
        base = "http://127.0.0.1:%d" % server.server_address[1]
        page.desktop()
        page.open(base + "/index.html?demo")
        wait_phase(page, ["ended"], 600)
        page.js("return new Promise((done) => Module.saves.settled(done))")
        # The record beside a game begun anew, its link shared (the clipboard's way).
        page.open(base + "/index.html?hold=40")
        wait_phase(page, ["ready"], 120)
        page.click("start")
        page.wait_for("return velmorine.held", 60, "the logo")
        page.js("Object.defineProperty(navigator, 'share', {value: undefined, configurable: true})")
        page.click("share-button")
        link = page.wait_for("return velmorine.sharedLink", 10, "the link")
        page.js("document.activeElement.blur(); getSelection().removeAllRanges()")
        shot(page, into, "web-record.png")
        page.open(base + "/index.html#r=" + link.split("#r=")[1])
        wait_phase(page, ["ready"], 120)
        page.click("start")
        wait_phase(page, ["watched"], 300)
        shot(page, into, "web-watched.png")
    finally:
        page.quit()
        server.shutdown()
        server.server_close()


def shot(page, into, name):
    png = page.cdp("Page.captureScreenshot", format="png")["data"]
    open(os.path.join(into, name), "wb").write(base64.b64decode(png))
    print("wrote " + os.path.join(into, name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True, help="the browser build (build-web/site)")
    parser.add_argument("--shots", help="write the phone screenshots into this folder")
    parser.add_argument("--frame", type=int, default=518, help="the demo's frame they show")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    work = tempfile.mkdtemp(prefix="velmorine-measure-")
    try:
        rows = sizes(site)
        print("%-22s %10s %10s" % ("first visit", "bytes", "sent"))
        for name, size, sent in rows:
            print("%-22s %10d %10d" % (name, size, sent))
        print("%-22s %10d %10d" % ("total", sum(r[1] for r in rows), sum(r[2] for r in rows)))
        for label, speed, round_trip in SPEEDS:
            ready, first, before, tune, kept = first_visit_costs(site, work, speed, round_trip)
            heard = ("the tune there at %.1f s (%.1f s after the first frame; the logo lasts 3 s)" % (tune, tune - first)
                     if tune > 0 else "the tune packed with the rest")
            print("%s: ready %.1f s, first frame %.1f s after loading began, %d bytes before it; %s; "
                  "the whole game kept offline at %.1f s" % (label, ready, first, before, heard, kept))
        if args.shots:
            shots(site, work, os.path.abspath(args.shots), args.frame)
            sharing_shots(site, work, os.path.abspath(args.shots))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
