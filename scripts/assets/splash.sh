#!/usr/bin/env bash
# Draws the boot and title pictures of the full-screen screens into
# assets/splash/ as PNG: isometric cubes in the dark violet of the theme over a
# scanline gradient. Returns at once when both exist; each file is written
# under a temporary name and renamed when complete.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=assets/splash
[ -s "$out/boot.png" ] && [ -s "$out/title.png" ] && exit 0
command -v python3 >/dev/null || { echo "splash: python3 is not installed" >&2; exit 1; }
mkdir -p "$out"

python3 - "$out" <<'PY'
import math, os, struct, sys, zlib

out = sys.argv[1]

def png(path, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += pixels[y * w * 3:(y + 1) * w * 3]
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)

def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))

BG = (8, 6, 14)
DARK = (40, 24, 64)
ACCENT = (144, 112, 216)
ROSE = (192, 56, 88)
TEXT = (192, 160, 240)

def canvas(w, h):
    px = bytearray(w * h * 3)
    for y in range(h):
        t = y / max(1, h - 1)
        c = mix(BG, DARK, t * t)
        if y % 3 == 0:
            c = mix(c, BG, 0.35)
        for x in range(w):
            i = (y * w + x) * 3
            px[i:i + 3] = bytes(c)
    return px

def put(px, w, h, x, y, c):
    if 0 <= x < w and 0 <= y < h:
        i = (y * w + x) * 3
        px[i:i + 3] = bytes(c)

def cube(px, w, h, cx, cy, s, top, left, right, edge):
    # An isometric cube whose top corner is at (cx, cy) and edge length s.
    hw = s
    hh = s // 2
    for y in range(cy, cy + 2 * hh + s + 1):
        for x in range(cx - hw, cx + hw + 1):
            dx = x - cx
            dy = y - cy
            # the top face, then the two side faces hanging below its lower edges
            low = 2 * hh - hh * abs(dx) / hw
            if abs(dx) / hw + abs(dy - hh) / hh <= 1.0:
                c = top
            elif low < dy <= low + s:
                c = left if dx < 0 else right
            else:
                continue
            put(px, w, h, x, y, c)
    # outline
    pts = [(cx, cy), (cx + hw, cy + hh), (cx, cy + 2 * hh), (cx - hw, cy + hh)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        line(px, w, h, x0, y0, x1, y1, edge)
    for x0, y0 in [(cx - hw, cy + hh), (cx, cy + 2 * hh), (cx + hw, cy + hh)]:
        line(px, w, h, x0, y0, x0, y0 + s, edge)
    line(px, w, h, cx - hw, cy + hh + s, cx, cy + 2 * hh + s, edge)
    line(px, w, h, cx, cy + 2 * hh + s, cx + hw, cy + hh + s, edge)

def line(px, w, h, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        put(px, w, h, round(x0 + (x1 - x0) * k / n), round(y0 + (y1 - y0) * k / n), c)

def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c)

def stack(px, w, h, cx, cy, s, levels, base):
    # A pyramid of cubes, back rows first.
    for level in range(levels):
        n = levels - level
        for row in range(n):
            for col in range(n - row):
                x = cx + (col - row) * s
                y = cy + (col + row) * (s // 2) - level * s
                f = 0.55 + 0.45 * (level + 1) / levels
                cube(px, w, h, x, y, s, shade(base, f * 1.1), shade(base, f * 0.7), shade(base, f * 0.45),
                     shade(TEXT, 0.5 + 0.5 * f))

def stars(px, w, h, count, seed):
    state = seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7fffffff
        x = state % w
        state = (state * 1103515245 + 12345) & 0x7fffffff
        y = state % (h // 2)
        put(px, w, h, x, y, mix(TEXT, BG, (state % 100) / 140))

# Boot picture: a small stack of cubes, 240 x 160.
w, h = 240, 160
px = canvas(w, h)
stars(px, w, h, 60, 7)
stack(px, w, h, 120, 40, 16, 3, ACCENT)
png(os.path.join(out, "boot.png"), w, h, px)

# Title picture: a wider landscape of cube stacks, 480 x 260.
w, h = 480, 260
px = canvas(w, h)
stars(px, w, h, 160, 11)
# The big stack's top cube stands 3 sides above its base row: the base at
# y 84 keeps it inside the picture.
stack(px, w, h, 110, 150, 14, 2, DARK)
stack(px, w, h, 370, 140, 14, 2, ROSE)
stack(px, w, h, 240, 84, 20, 4, ACCENT)
png(os.path.join(out, "title.png"), w, h, px)
PY
