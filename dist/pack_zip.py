#!/usr/bin/env python3
"""Packs a folder into a zip that is the same bytes wherever and whenever it is packed.

Usage: pack_zip.py FOLDER ZIP [EMPTY_FOLDER...]

Every file under FOLDER, and each EMPTY_FOLDER (relative to FOLDER) as a folder entry, in byte
order of their names; every entry dated SOURCE_DATE_EPOCH (else 2000-01-01), owned by nobody in
particular (no Unix owner field, no access or change times), and readable by all: 0755 where the
file is executable by its owner, else 0644, whatever the umask of the clone it came from.
"""
import os
import sys
import time
import zipfile


def entry_date():
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "946684800"))
    # A zip's dates start in 1980 and are kept to even seconds.
    return time.gmtime(max(epoch, 315532800))[:6]


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: pack_zip.py FOLDER ZIP [EMPTY_FOLDER...]")
    folder, zip_path, empty = argv[1], argv[2], argv[3:]
    names = []
    for top, dirs, files in os.walk(folder):
        for f in files:
            names.append(os.path.relpath(os.path.join(top, f), folder).replace(os.sep, "/"))
    entries = sorted([(n.encode(), n, False) for n in names] +
                     [((e.rstrip("/") + "/").encode(), e.rstrip("/") + "/", True) for e in empty])
    date = entry_date()
    tmp = zip_path + ".part"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for _, name, is_folder in entries:
            info = zipfile.ZipInfo(name, date)
            info.create_system = 3
            if is_folder:
                info.external_attr = (0o40755 << 16) | 0x10
                z.writestr(info, b"")
                continue
            path = os.path.join(folder, name)
            mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(tmp, zip_path)


if __name__ == "__main__":
    main(sys.argv)
