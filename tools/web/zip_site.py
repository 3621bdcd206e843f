#!/usr/bin/env python3
"""Packs the built browser site (build-web/site) into a zip that a game host can serve from any
folder: index.html at the top, every other file under its path relative to it.

The same site makes the same bytes, whoever packs it and when: the entries in sorted order, each
with the same date (SOURCE_DATE_EPOCH when set, else the time of the commit checked out) and the
same permissions (0644), no owner, no extra fields.

Usage: tools/web/zip_site.py SITE ZIP
"""
import os
import subprocess
import sys
import time
import zipfile

# A zip's dates are MS-DOS dates, which begin in 1980.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def fixed_date():
    """The date every entry carries, as a zip keeps it (no time zone: UTC is written)."""
    told = os.environ.get("SOURCE_DATE_EPOCH")
    if told is None:
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        try:
            told = subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct"], check=True,
                                  capture_output=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError) as error:
            sys.exit("zip_site.py: no SOURCE_DATE_EPOCH and no commit to take the time from (%s)" % error)
    return max(EARLIEST, tuple(time.gmtime(int(told))[:6]))


def site_files(site):
    """Every file of the site, as a path relative to it with / between its folders, sorted."""
    found = []
    for folder, _, files in os.walk(site):
        for name in files:
            path = os.path.relpath(os.path.join(folder, name), site)
            found.append(path.replace(os.sep, "/"))
    return sorted(found)


def pack(site, zip_path):
    files = site_files(site)
    if "index.html" not in files:
        sys.exit("zip_site.py: %s has no index.html: build the site first (tools/web/build.sh)" % site)
    date = fixed_date()
    partial = zip_path + ".part"
    with zipfile.ZipFile(partial, "w") as packed:
        for path in files:
            entry = zipfile.ZipInfo(path, date_time=date)
            entry.create_system = 3  # Unix, so that the permissions below are read as such
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(site, path), "rb") as f:
                packed.writestr(entry, f.read(), compresslevel=9)
    os.replace(partial, zip_path)
    return files


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tools/web/zip_site.py SITE ZIP")
    files = pack(sys.argv[1], sys.argv[2])
    print("%s: %d files, %d bytes" % (sys.argv[2], len(files), os.path.getsize(sys.argv[2])))


if __name__ == "__main__":
    main()
