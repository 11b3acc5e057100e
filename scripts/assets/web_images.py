#!/usr/bin/env python3
"""Draws the pictures of the in-game home site (assets/www/home.korvel/img)
in code: a PNG banner, a PNG photo-like landscape and an animated GIF; and
the building's camera page's picture of a lost signal (an animated GIF of
snow, assets/www/works.korvel/img). Only
the standard library is used (zlib for PNG; GIF codes are written with a
clear code often enough that the code size stays 9 bits)."""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    save(path, data)


def gif_codes(indices):
    """LZW data for 8-bit indices without compression: a clear code every
    250 pixels keeps the table below 512 entries, so every code is 9 bits."""
    clear, end = 256, 257
    codes = []
    for i, v in enumerate(indices):
        if i % 250 == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    out = bytearray()
    acc = bits = 0
    for c in codes:
        acc |= c << bits
        bits += 9
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([8])
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    return bytes(blocks)


def write_gif(path, width, height, palette, frames, delays_cs):
    table = bytearray()
    for r, g, b in palette:
        table.extend((r, g, b))
    table.extend(b"\0" * (768 - len(table)))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    data += table
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame, delay in zip(frames, delays_cs):
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0, delay, 0, 0)
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
        data += gif_codes(frame)
    data += b"\x3b"
    save(path, bytes(data))


def save(path, data):
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def banner(x, y):
    # Purple-to-teal sweep with a bright horizon line and a row of "pixels".
    t = x / 399.0
    r = int(60 + 40 * (1 - t))
    g = int(20 + 110 * t)
    b = int(120 + 60 * math.sin(t * math.pi))
    if 44 <= y <= 46:
        r, g, b = 250, 220, 120
    if y > 52 and (x // 6) % 2 == 0 and (y // 6) % 2 == 0:
        r, g, b = r // 2, g // 2, b // 2
    return (r, g, b, 255)


def landscape(x, y):
    # Sky, a sun, hills and a lake, as a tiny "photo".
    if (x - 120) ** 2 + (y - 22) ** 2 < 100:
        return (255, 230, 140, 255)
    hill = 52 + int(8 * math.sin(x / 14.0))
    if y < hill:
        k = y / hill
        return (int(90 + 80 * k), int(140 + 60 * k), 235, 255)
    if y < 72:
        return (40 + (x * 7 + y * 3) % 20, 110 + (x * 5) % 30, 50, 255)
    return (30, 60 + (x + y) % 12, 120 + (y * 4) % 40, 255)


def globe_frames(size, count):
    palette = [(0, 0, 0), (192, 192, 192), (20, 40, 140), (40, 170, 70), (255, 255, 255)]
    frames = []
    c = (size - 1) / 2.0
    for f in range(count):
        px = []
        for y in range(size):
            for x in range(size):
                dx, dy = (x - c) / c, (y - c) / c
                d = dx * dx + dy * dy
                if d > 1.0:
                    px.append(1)
                    continue
                # Longitude of this point, turned by the frame number.
                lon = math.atan2(dx, math.sqrt(max(0.0, 1 - d))) + f * 2 * math.pi / count
                land = math.sin(lon * 2) + math.cos(dy * 4 + lon) > 0.6
                px.append(3 if land else 2)
                if d > 0.85:
                    px[-1] = 4 if (x + y + f) % 3 == 0 else px[-1]
        frames.append(px)
    return palette, frames


def snow_frames(width, height, count):
    """Grey snow with a brighter band that rolls down a little each frame;
    a fixed seed, so that every run draws the same picture."""
    palette = [(v, v, v) for v in (8, 40, 72, 104, 136, 168, 200, 232)]
    state = 12345
    frames = []
    for f in range(count):
        band = (f * height // count + height // 3) % height
        px = []
        for y in range(height):
            lift = 2 if abs(y - band) < 6 else 0
            for x in range(width):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                px.append(min(7, (state >> 16) % 6 + lift))
        frames.append(px)
    return palette, frames


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/www/home.korvel/img"
    cams = sys.argv[2] if len(sys.argv) > 2 else "assets/www/works.korvel/img"
    os.makedirs(out, exist_ok=True)
    os.makedirs(cams, exist_ok=True)
    palette, frames = snow_frames(160, 120, 4)
    write_gif(os.path.join(cams, "snow.gif"), 160, 120, palette, frames, [8] * 4)
    write_png(os.path.join(out, "banner.png"), 400, 64, banner)
    write_png(os.path.join(out, "lake.png"), 160, 96, landscape)
    palette, frames = globe_frames(32, 8)
    write_gif(os.path.join(out, "globe.gif"), 32, 32, palette, frames, [12] * 8)


if __name__ == "__main__":
    main()
