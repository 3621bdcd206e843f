#!/usr/bin/env python3
"""Every package's zip (dist/pack_zip.py), packed from a small site of its own: the browser's
site for a game host, with a launcher among its files as the handhelds' zips have.

- Two copies of one folder, their files written in another order, at other times, with other
  permissions and under another umask, make the same bytes; the entries are sorted, relative,
  dated SOURCE_DATE_EPOCH, 0644, or 0755 where the owner may run the file, with no extra fields.
- Without SOURCE_DATE_EPOCH every entry carries one fixed date all the same.
- Empty folders named on the command line are entries of their own.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PACK = os.path.join(ROOT, "dist", "pack_zip.py")
# A site's shape: the page at the top, the sounds in folders below.
FILES = {
    "index.html": b"<!doctype html><title>page</title>",
    "page.js": b"'use strict';\n",
    "sound/bgm/02.ogg": bytes(range(256)) * 40,
    "sound/se/atk1.wav": b"RIFF" + bytes(3000),
    "velmorine.wasm": b"\0asm" + bytes(100),
    "launch.sh": b"#!/bin/sh\nexec ./velmorine\n",
}
RUNNABLE = {"launch.sh"}
EMPTY = ["save", "replay/0"]
EPOCH = 1766000000  # 2025-12-17 19:33:20 UTC

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL:", message, flush=True)


def make_site(folder, order, mtime, mode):
    for name in order:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(FILES[name])
        os.chmod(path, mode | (0o100 if name in RUNNABLE else 0))
        os.utime(path, (mtime, mtime))


def pack(site, zip_path, epoch, umask=0o022):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    old = os.umask(umask)
    try:
        return subprocess.run([sys.executable, PACK, site, zip_path] + EMPTY, env=env, capture_output=True,
                              text=True)
    finally:
        os.umask(old)


def main():
    work = tempfile.mkdtemp(prefix="velmorine-zip-")
    try:
        first, second = os.path.join(work, "a", "site"), os.path.join(work, "b", "deeper", "site")
        make_site(first, sorted(FILES), time.time(), 0o644)
        make_site(second, sorted(FILES, reverse=True), 1000000000, 0o600)
        zips = [os.path.join(work, "a.zip"), os.path.join(work, "b.zip")]
        ran = [pack(first, zips[0], EPOCH), pack(second, zips[1], EPOCH, umask=0o077)]
        for made in ran:
            check(made.returncode == 0, "packing failed: %s" % made.stderr)
        bytes_made = [open(z, "rb").read() for z in zips]
        check(bytes_made[0] == bytes_made[1], "one site packed twice gives two zips (%d and %d bytes)" % (
            len(bytes_made[0]), len(bytes_made[1])))
        with zipfile.ZipFile(zips[1]) as packed:
            entries = packed.infolist()
            names = [e.filename for e in entries]
            expected = sorted(list(FILES) + [e + "/" for e in EMPTY])
            check(names == expected, "the entries are %s, not %s" % (names, expected))
            for entry in entries:
                name = entry.filename
                mode = 0o40755 if name.endswith("/") else 0o100755 if name in RUNNABLE else 0o100644
                check(entry.date_time == time.gmtime(EPOCH)[:6], "%s dated %s" % (name, entry.date_time))
                check(entry.external_attr >> 16 == mode, "%s has mode %o" % (name, entry.external_attr >> 16))
                check(entry.extra == b"", "%s carries extra fields %r" % (name, entry.extra))
                if name in FILES:
                    check(packed.read(entry) == FILES[name], "%s's bytes differ" % name)
        print("one site packed twice: the same %d bytes, %d entries" % (len(bytes_made[0]), len(names)), flush=True)

        made = pack(first, zips[0], None)
        check(made.returncode == 0, "packing without SOURCE_DATE_EPOCH failed: %s" % made.stderr)
        with zipfile.ZipFile(zips[0]) as packed:
            dates = set(e.date_time for e in packed.infolist())
        check(len(dates) == 1 and max(dates) >= (1980, 1, 1, 0, 0, 0),
              "without SOURCE_DATE_EPOCH the entries are dated %s" % sorted(dates))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
