#!/usr/bin/env python3
"""Draws the application icons into shell/icons: a white "V" chevron on a rounded square in the start
page's primary colour. The drawing is pure arithmetic, so running it again gives the same bytes.

    tools/make_icons.py [output folder]     (default: shell/icons beside this script's checkout)
    tools/make_icons.py --check [folder]    exit 1 unless the folder holds exactly what it would write
"""
import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # the build runs this from the source tree: leave no cache there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_codec import encode_png  # noqa: E402

PRIMARY = (0x0A, 0x4F, 0xD7)
WHITE = (0xFF, 0xFF, 0xFF)
ICO_SIZES = [32, 16, 24, 48, 64, 256]  # the first one is the default window icon


def _in_rounded_square(x, y):
    # Unit square [0,1]² inset by 4 %, corner radius 22 %.
    lo, hi, r = 0.04, 0.96, 0.22
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def _in_chevron(x, y):
    half_width = 0.075
    return (_segment_distance(x, y, 0.30, 0.30, 0.50, 0.72) <= half_width
            or _segment_distance(x, y, 0.70, 0.30, 0.50, 0.72) <= half_width)


def render(size):
    """RGBA bytes of the mark at size × size, 4 × 4 samples a pixel."""
    n = 4
    out = bytearray()
    for py in range(size):
        for px in range(size):
            square = mark = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if _in_rounded_square(x, y):
                        square += 1
                        if _in_chevron(x, y):
                            mark += 1
            total = n * n
            if square == 0:
                out += b"\x00\x00\x00\x00"
                continue
            # Colour inside the square, blended between primary and white by the chevron's share.
            share = mark / square
            rgb = [round(p + (w - p) * share) for p, w in zip(PRIMARY, WHITE)]
            out += bytes(rgb + [round(255 * square / total)])
    return bytes(out)


def make_ico(images):
    """An ICO file holding each (size, png bytes) in the given order."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + entries + data


def make_icns(images):
    """An ICNS file with PNG entries: (type code, png bytes)."""
    body = b"".join(code + struct.pack(">I", 8 + len(png)) + png for code, png in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = args[0] if args else os.path.join(root, "shell", "icons")
    png = {size: encode_png(size, size, render(size)) for size in sorted(set(ICO_SIZES + [128, 512]))}
    files = {
        "32x32.png": png[32],
        "128x128.png": png[128],
        "128x128@2x.png": png[256],
        "icon.icns": make_icns([(b"ic07", png[128]), (b"ic08", png[256]), (b"ic09", png[512])]),
        "icon.ico": make_ico([(size, png[size]) for size in ICO_SIZES]),
    }
    if check:
        stale = []
        for name, data in files.items():
            path = os.path.join(out_dir, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                stale.append(name)
        if stale:
            print("icons differ from tools/make_icons.py: " + ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    os.makedirs(out_dir, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
