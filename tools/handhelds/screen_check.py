#!/usr/bin/env python3
"""Checks a frame the display showed (a BMP that SDL 2's dummy video driver saved, or the XWD
screen image that Xvfb keeps with -fbdir) against the game's own frames: the 320x240 picture must
be there whole, at the largest whole factor that fits the display, centred between black borders,
every game pixel a crisp square of one colour, and its picture one of the frames the x86 runner
dumped (8-bit BMPs), and not of one colour alone (a screen the game has not drawn on yet).

Usage: screen_check.py SHOWN DUMPS_DIR    Prints what it found; exits 1 when it is wrong.
"""
import os
import struct
import sys

GAME_W, GAME_H = 320, 240


def read_xwd(path, data):
    """An XWD image of a 24-bit TrueColor screen, as read_bmp gives it."""
    fields = struct.unpack_from(">25I", data, 0)
    header, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits, pitch = fields[7], fields[11], fields[12]
    masks, colours = fields[14:17], fields[19]
    if version != 7 or pixmap_format != 2 or bits != 32 or depth != 24:
        raise ValueError(f"{path}: not a 24-bit ZPixmap XWD image")
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    order = "little" if byte_order == 0 else "big"
    offset = header + 12 * colours
    rows = []
    for y in range(height):
        row = data[offset + y * pitch : offset + y * pitch + 4 * width]
        pixels = [int.from_bytes(row[4 * x : 4 * x + 4], order) for x in range(width)]
        rows.append([tuple((p & m) >> s for m, s in zip(masks, shifts)) for p in pixels])
    return width, height, rows


def read_bmp(path):
    """(width, height, rows of (r, g, b) tuples, top row first)."""
    data = open(path, "rb").read()
    if data[:2] != b"BM" and len(data) >= 100 and struct.unpack_from(">I", data, 4)[0] == 7:
        return read_xwd(path, data)
    if data[:2] != b"BM":
        raise ValueError(f"{path} is neither a BMP nor an XWD image")
    offset = struct.unpack_from("<I", data, 10)[0]
    header = struct.unpack_from("<I", data, 14)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    top_down = height < 0
    height = abs(height)
    palette = []
    if bits == 8:
        colours = struct.unpack_from("<I", data, 46)[0] or 256
        start = 14 + header
        for i in range(colours):
            b, g, r, _ = data[start + 4 * i : start + 4 * i + 4]
            palette.append((r, g, b))
    elif bits not in (24, 32):
        raise ValueError(f"{path}: {bits}-bit BMPs are not read here")
    pitch = (width * bits // 8 + 3) // 4 * 4
    rows = []
    for y in range(height):
        at = offset + (y if top_down else height - 1 - y) * pitch
        row = data[at : at + pitch]
        if bits == 8:
            rows.append([palette[p] for p in row[:width]])
        else:
            step = bits // 8
            rows.append([(row[x * step + 2], row[x * step + 1], row[x * step]) for x in range(width)])
    return width, height, rows


def read_palette(path):
    data = open(path, "rb").read()
    header = struct.unpack_from("<I", data, 14)[0]
    colours = struct.unpack_from("<I", data, 46)[0] or 256
    start = 14 + header
    return [tuple(reversed(data[start + 4 * i : start + 4 * i + 3])) for i in range(colours)]


def dump_indices(path):
    """An 8-bit BMP's pixels as palette indices, top row first, in one bytes object."""
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    pitch = (width + 3) // 4 * 4
    order = range(abs(height)) if height < 0 else range(abs(height) - 1, -1, -1)
    return b"".join(data[offset + y * pitch : offset + y * pitch + width] for y in order)


def main():
    shown_path, dumps = sys.argv[1], sys.argv[2]
    w, h, shown = read_bmp(shown_path)
    factor = min(w // GAME_W, h // GAME_H)
    left, top = (w - GAME_W * factor) // 2, (h - GAME_H * factor) // 2
    problems = []
    black = (0, 0, 0)
    for y in range(h):
        for x in range(w):
            inside = left <= x < left + GAME_W * factor and top <= y < top + GAME_H * factor
            if not inside and shown[y][x] != black:
                problems.append(f"the border is not black at ({x}, {y})")
                break
        if problems:
            break
    picture = []
    for gy in range(GAME_H):
        row = []
        for gx in range(GAME_W):
            colour = shown[top + gy * factor][left + gx * factor]
            for dy in range(factor):
                line = shown[top + gy * factor + dy]
                block = line[left + gx * factor : left + (gx + 1) * factor]
                if any(c != colour for c in block):
                    if not problems or "not one colour" not in problems[-1]:
                        problems.append(f"game pixel ({gx}, {gy}) is not one colour at {factor}x")
            row.append(colour)
        picture.append(row)
    if all(c == picture[0][0] for row in picture for c in row):
        problems.append("the picture is of one colour: the game has drawn nothing there")
    # The screen's palette is set once, so the dumps are compared by their palette indices.
    names = sorted(os.listdir(dumps))
    match = None
    if names:
        palette = read_palette(os.path.join(dumps, names[0]))
        index_of = {}
        for i, colour in enumerate(palette):
            index_of.setdefault(colour, i)
        # Entries of one colour count as one.
        same = bytes(index_of[palette[i]] if i < len(palette) else i for i in range(256))
        known = all(c in index_of for row in picture for c in row)
        wanted = bytes(index_of.get(c, 0) for row in picture for c in row)
        for name in names if known else []:
            if dump_indices(os.path.join(dumps, name)).translate(same) == wanted:
                match = name
                break
    if match is None:
        problems.append("the picture is none of the x86 runner's frames")
    if problems:
        for p in problems:
            print(f"screen check: {p}", file=sys.stderr)
        sys.exit(1)
    print(f"screen check: {w}x{h} display, the game at {factor}x from ({left}, {top}), "
          f"crisp, black around it, the x86 runner's {match}")


if __name__ == "__main__":
    main()
