#!/usr/bin/env python3
"""Draws the default avatar (assets/images/avatar_exemplo.png): a teal figure on a pale teal disc.

Plain standard library: shapes are sampled 4x4 per pixel for smooth edges and written as an RGBA PNG.
"""
import struct
import sys
import zlib

SIZE = 144
SAMPLES = 4
DISC = (0xDC, 0xEF, 0xF1)
FIGURE = (0x0F, 0x6E, 0x78)


def inside_disc(x, y):
    return (x - 72) ** 2 + (y - 72) ** 2 <= 72 ** 2


def inside_figure(x, y):
    head = (x - 72) ** 2 + (y - 56) ** 2 <= 27 ** 2
    shoulders = y >= 96 and ((x - 72) / 48) ** 2 + ((y - 138) / 44) ** 2 <= 1
    return head or shoulders


def pixel(px, py):
    disc = figure = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if inside_disc(x, y):
                disc += 1
                if inside_figure(x, y):
                    figure += 1
    if disc == 0:
        return (0, 0, 0, 0)
    f = figure / disc
    rgb = tuple(round(DISC[i] * (1 - f) + FIGURE[i] * f) for i in range(3))
    return rgb + (round(255 * disc / SAMPLES ** 2),)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


rows = b"".join(b"\0" + bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open(sys.argv[1], "wb") as out:
    out.write(png)
