#!/usr/bin/env python3
"""The site's zip for a game host (tools/web/zip_site.py), packed from a small site of its own.

- Two copies of one site, their files written in another order, at other times, with other
  permissions and under another umask, make the same bytes; the entries are sorted, relative,
  dated SOURCE_DATE_EPOCH and 0644.
- Without SOURCE_DATE_EPOCH the date is the commit's.
- A folder with no index.html at its top is refused.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PACK = os.path.join(ROOT, "tools", "web", "zip_site.py")
# A site's shape: the page at the top, the sounds in folders below.
FILES = {
    "index.html": b"<!doctype html><title>page</title>",
    "page.js": b"'use strict';\n",
    "sound/bgm/02.ogg": bytes(range(256)) * 40,
    "sound/se/atk1.wav": b"RIFF" + bytes(3000),
    "velmorine.wasm": b"\0asm" + bytes(100),
}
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
        os.chmod(path, mode)
        os.utime(path, (mtime, mtime))


def pack(site, zip_path, epoch, umask=0o022):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    old = os.umask(umask)
    try:
        return subprocess.run([sys.executable, PACK, site, zip_path], env=env, capture_output=True, text=True)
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
            check(names == sorted(FILES), "the entries are %s" % names)
            for entry in entries:
                check(entry.date_time == time.gmtime(EPOCH)[:6], "%s dated %s" % (entry.filename, entry.date_time))
                check(entry.external_attr >> 16 == 0o100644, "%s has mode %o" % (entry.filename, entry.external_attr >> 16))
                check(entry.extra == b"", "%s carries extra fields %r" % (entry.filename, entry.extra))
                check(packed.read(entry) == FILES[entry.filename], "%s's bytes differ" % entry.filename)
        print("one site packed twice: the same %d bytes, %d entries" % (len(bytes_made[0]), len(names)), flush=True)

        committed = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], capture_output=True,
                                   text=True)
        if committed.returncode == 0:
            made = pack(first, zips[0], None)
            check(made.returncode == 0, "packing without SOURCE_DATE_EPOCH failed: %s" % made.stderr)
            with zipfile.ZipFile(zips[0]) as packed:
                dated = packed.infolist()[0].date_time
            expected = max((1980, 1, 1, 0, 0, 0), time.gmtime(int(committed.stdout))[:6])
            check(dated == expected, "without SOURCE_DATE_EPOCH the entries are dated %s, the commit %s" % (
                dated, expected))
        else:
            print("not in a git checkout: the commit's date is not checked", flush=True)

        os.remove(os.path.join(first, "index.html"))
        made = pack(first, zips[0], EPOCH)
        check(made.returncode != 0 and "no index.html" in made.stderr,
              "a site without index.html: status %d, saying %r" % (made.returncode, made.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
