#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/TARGET/): small, valid-looking
inputs from which the fuzzers start. Run it again after changing a seed; the output is the same
every time."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- settings_fuzz: 4 control bytes, then the file "save/config" ---------------------------
def default_settings():
    words = [0] * 1024
    words[0:12] = [0, 4, 2, 6, 14, 13, 15, 12, 10, 11, 8, 9]
    words[60] = 128
    words[70] = words[71] = 1
    words[100] = 1
    words[111], words[112], words[113] = 59, 59, 99
    words[120] = 1
    words[121] = 50
    words[123] = -1
    words[137], words[138] = 1595959, 999
    for w in range(200, 300):
        words[w] = 1105959
    for w in range(300, 400):
        words[w] = 99
    return words


def settings_bytes(words):
    return struct.pack("<1024i", *words)


def control(scene, frames, buttons):
    # scene: 0 logo, 1 title, 2 stage, 3 select; buttons held on odd frames (raw bits 0-18)
    return bytes([scene | (frames - 1) << 2, buttons & 0xFF, buttons >> 8 & 0xFF, buttons >> 16])


B, X, Y, RIGHT, LEFT, VOLUP = 1 << 13, 1 << 14, 1 << 15, 1 << 6, 1 << 2, 1 << 16
good = settings_bytes(default_settings())
put("settings_fuzz", "logo-skip", control(0, 8, B) + good)
put("settings_fuzz", "title-moves", control(1, 16, RIGHT | LEFT | B) + good)
put("settings_fuzz", "stage-answers", control(2, 16, RIGHT | X | B | Y | VOLUP) + good)
put("settings_fuzz", "select", control(3, 8, B | Y) + good)
put("settings_fuzz", "short-file", control(1, 4, B) + good[:100])
damaged = default_settings()
damaged[0:12] = [-1, 19, 20, 2**31 - 1, -2**31, 13, 15, 12, 10, 11, 8, 9]
damaged[60] = 2**31 - 1                      # masterVolume
damaged[107:111] = [2**31 - 1] * 4           # play time
damaged[120] = 2**31 - 1                     # startStage
damaged[123] = 1000                          # resumeStage
damaged[126] = -7                            # gameMode
damaged[308] = -2**31                        # a record
put("settings_fuzz", "damaged-words", control(2, 16, RIGHT | X | B) + settings_bytes(damaged))

# --- debug_file_fuzz: the text of "debug.txt" ----------------------------------------------
for name, text in [
    ("plain", b"DebugDisp=12\n"),
    ("other-keys", b"Sound=1\nDebugDisplay=7\nDebugDisp=3\n"),
    ("equals-first", b"a=5 DebugDisp=9\n"),
    ("no-value", b"DebugDisp\nDebugDisp=4\n"),
    ("long-line", b"x=1" + b"z" * 257 + b"DebugDisp=6" + b"q" * 30 + b"\n"),
    ("big-number", b"DebugDisp=99999999999999999999\r\n"),
]:
    put("debug_file_fuzz", name, text)


# --- picture_fuzz: small BMP files of each kind the loader accepts ------------------------
def bmp(w, h, depth, compression=0, core=False, top_down=False):
    colours = 1 << depth if depth <= 8 else 0
    entry = 3 if core else 4
    header = 12 if core else 40
    masks = b""
    if compression == 3:
        masks = struct.pack("<3I", 0xF800, 0x07E0, 0x001F) if depth == 16 else \
            struct.pack("<3I", 0xFF0000, 0x00FF00, 0x0000FF)
    palette = b"".join(bytes([i * 7 & 0xFF, 255 - i & 0xFF, i // 2][:entry] + [0] * (entry - 3))
                       for i in range(colours))
    row = (w * depth + 31) // 32 * 4
    pixels = bytes((x + y) % 251 + 1 for y in range(h) for x in range(row))
    offset = 14 + header + len(masks) + len(palette)
    if core:
        info = struct.pack("<IHHHH", 12, w, h, 1, depth)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, depth, compression,
                           len(pixels), 2835, 2835, colours, 0)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + masks + palette + pixels


put("picture_fuzz", "8bit", bmp(12, 9, 8))
put("picture_fuzz", "8bit-top-down", bmp(5, 3, 8, top_down=True))
put("picture_fuzz", "4bit", bmp(9, 4, 4))
put("picture_fuzz", "1bit", bmp(17, 3, 1))
put("picture_fuzz", "24bit", bmp(6, 5, 24))
put("picture_fuzz", "16bit-masks", bmp(4, 4, 16, compression=3))
put("picture_fuzz", "32bit-masks", bmp(3, 3, 32, compression=3))
put("picture_fuzz", "oldest-header", bmp(7, 2, 8, core=True))

# --- input_script_fuzz: runner input files (and frame lists) -------------------------------
for name, text in [
    ("game", b"# skip the logo, new game\n1 B\n2 -\n40 B\n41 -\n60 RIGHT\n61 X\n62 -\n"),
    ("numbers", b"4 UPLEFT\n6 15+a   # by number and in lower case\n8 -\n"),
    ("chord", b"10 START+L+R\n"),
    ("frame-list", b"1,10-20,300"),
]:
    put("input_script_fuzz", name, text)
