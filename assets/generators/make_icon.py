#!/usr/bin/env python3
"""Draws the launcher's window icon (our own art): a gold-rimmed shield on a
dusk-blue disc with a rune-like "K". Writes assets/icon/launcher-icon.png.
Run: python3 assets/generators/make_icon.py"""
import math
import os
import struct
import zlib

SIZE = 128


def shield_inside(x, y):
    # A shield: straight top, sides curving into a point at the bottom.
    if y < 0.18 or y > 0.90:
        return False
    half = 0.30 if y < 0.55 else 0.30 * math.sqrt(max(0.0, 1 - ((y - 0.55) / 0.35) ** 2))
    return abs(x - 0.5) <= half


def rune_inside(x, y):
    def seg(ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= w * w
    return (seg(0.42, 0.30, 0.42, 0.74, 0.035) or seg(0.44, 0.52, 0.62, 0.31, 0.032)
            or seg(0.46, 0.50, 0.63, 0.72, 0.032))


def pixel(px, py):
    # 4x4 supersampling for smooth edges.
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(4):
        for sx in range(4):
            x = (px + (sx + 0.5) / 4) / SIZE
            y = (py + (sy + 0.5) / 4) / SIZE
            r = math.hypot(x - 0.5, y - 0.5)
            if r > 0.48:
                continue
            if rune_inside(x, y):
                c = (236, 196, 92)
            elif shield_inside(x, y):
                inner = shield_inside(0.5 + (x - 0.5) * 1.12, 0.54 + (y - 0.54) * 1.12)
                c = (122, 28, 36) if inner else (214, 168, 70)
            else:
                t = y
                c = (int(28 + 20 * t), int(30 + 14 * t), int(58 + 30 * (1 - t)))
                if r > 0.455:
                    c = (214, 168, 70)
            acc[0] += c[0]
            acc[1] += c[1]
            acc[2] += c[2]
            acc[3] += 255
    n = 16
    a = acc[3] / n
    if a == 0:
        return (0, 0, 0, 0)
    k = 255 / acc[3]
    return (round(acc[0] * k), round(acc[1] * k), round(acc[2] * k), round(a))


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icon", "launcher-icon.png")
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
