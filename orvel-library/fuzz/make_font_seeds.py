#!/usr/bin/env python3
"""Writes the small seed fonts of the font-faces fuzz target.

Each seed is a minimal TrueType file with the tables the engine reads (head,
hhea, maxp, hmtx, loca, glyf with one square glyph, OS/2, post, cmap, and fvar
in the variable seed), so the fuzzer starts from inputs that parse.
Run it from anywhere: python3 make_font_seeds.py
"""
import os
import struct


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def sfnt(tables):
    tags = sorted(tables)
    n = len(tags)
    out = struct.pack(">IHHHH", 0x00010000, n, 16, 0, n * 16 - 16)
    offset = 12 + 16 * n
    body = b""
    for tag in tags:
        data = tables[tag]
        out += struct.pack(">4sIII", tag.encode(), table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def cmap(fmt12):
    # Format 4: 'A' to glyph 1 by delta, then the end marker.
    f4 = struct.pack(">HHHHHHH", 4, 32, 0, 4, 4, 1, 0)
    f4 += struct.pack(">HHH", 0x41, 0xFFFF, 0) + struct.pack(">HH", 0x41, 0xFFFF)
    f4 += struct.pack(">hh", -0x40, 1) + struct.pack(">HH", 0, 0)
    subtables = [(3, 1, f4)]
    if fmt12:
        f12 = struct.pack(">HHIII", 12, 0, 40, 0, 2)
        f12 += struct.pack(">III", 0x41, 0x41, 1) + struct.pack(">III", 0x436, 0x436, 1)
        subtables.append((3, 10, f12))
    head = struct.pack(">HH", 0, len(subtables))
    offset = 4 + 8 * len(subtables)
    body = b""
    for platform, encoding, data in subtables:
        head += struct.pack(">HHI", platform, encoding, offset + len(body))
        body += data
    return head + body


def font(variable, fixed_pitch):
    # Glyph 0 empty, glyph 1 a square from (100, -50) to (500, 700).
    square = struct.pack(">hhhhh", 1, 100, -50, 500, 700) + struct.pack(">HH", 3, 0)
    square += bytes([1, 1, 1, 1])  # four on-curve points, long coordinates
    square += struct.pack(">hhhh", 100, 0, 400, 0) + struct.pack(">hhhh", -50, 750, 0, -750)
    tables = {
        "head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000,
                            0, 0, 100, -50, 500, 700, 0, 8, 2, 0, 0),
        "hhea": struct.pack(">Ihhh", 0x10000, 800, -200, 0) + b"\0" * 24 + struct.pack(">H", 2),
        "maxp": struct.pack(">IH", 0x10000, 2) + b"\0" * 26,
        "hmtx": struct.pack(">HhHh", 0, 0, 600, 100),
        "loca": struct.pack(">HHH", 0, 0, len(square) // 2),
        "glyf": square,
        "OS/2": struct.pack(">HhHH", 4, 500, 700 if variable else 400, 5) + b"\0" * 24
        + bytes([2, 3] + [0] * 8) + b"\0" * 20 + struct.pack(">H", 0x40) + b"\0" * 4
        + struct.pack(">hhhHH", 800, -200, 0, 900, 300) + b"\0" * 8
        + struct.pack(">hhHHH", 450, 650, 0, 32, 1),
        "post": struct.pack(">IIhhI", 0x30000, 0, -100, 50, 1 if fixed_pitch else 0) + b"\0" * 16,
        "cmap": cmap(fmt12=variable),
    }
    if variable:
        axis = struct.pack(">Iiii HH", 0x77676874, 100 << 16, 400 << 16, 900 << 16, 0, 256)
        tables["fvar"] = struct.pack(">HHHHHHHH", 1, 0, 16, 2, 1, 20, 0, 8) + axis
    return sfnt(tables)


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "font-faces")
os.makedirs(here, exist_ok=True)
for name, data in {"static.ttf": font(False, False), "variable.ttf": font(True, False),
                   "mono.ttf": font(False, True)}.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
