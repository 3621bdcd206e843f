#!/usr/bin/env python3
"""Reads a window dump (xwd, 24 or 32 bits a pixel) and writes it as a PNG; with --scale N, also
checks that the picture is the game's 320x240 screen at N times its size: every N x N block of one
colour (crisp, no smoothing), at most 256 colours, and not all one colour.

Usage: window_shot.py DUMP.xwd OUT.png [--scale N]
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits, line_bytes, colours = fields[11], fields[12], fields[19]
    if bits != 32:
        raise SystemExit(f"{path}: {bits} bits a pixel, not 32")
    start = header_size + colours * 12
    rows = []
    for y in range(height):
        row = data[start + y * line_bytes:start + y * line_bytes + width * 4]
        rows.append([(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]) for x in range(width)])
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def check_scale(width, height, rows, scale):
    if (width, height) != (320 * scale, 240 * scale):
        return f"the window is {width}x{height}, not {320 * scale}x{240 * scale}"
    for y in range(height):
        for x in range(width):
            if rows[y][x] != rows[y - y % scale][x - x % scale]:
                return f"pixel ({x}, {y}) differs from its block's at ({x - x % scale}, {y - y % scale})"
    colours = {p for row in rows for p in row}
    if len(colours) > 256 or len(colours) < 2:
        return f"{len(colours)} colours"
    return None


def main():
    args = sys.argv[1:]
    scale = None
    if "--scale" in args:
        i = args.index("--scale")
        scale = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        raise SystemExit(__doc__)
    width, height, rows = read_xwd(args[0])
    write_png(args[1], width, height, rows)
    if scale is not None:
        problem = check_scale(width, height, rows, scale)
        if problem:
            raise SystemExit(f"not the game's screen at {scale}x: {problem}")


if __name__ == "__main__":
    main()
