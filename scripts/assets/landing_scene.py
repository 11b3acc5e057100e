#!/usr/bin/env python3
"""Writes the webcam scene "landing" (assets/webcam/landing.wcscene, JSON):
the top landing of the east stairs, seen from the head of the stairs. The
door is open; through it, a dark room with a desk, a lamp that is on and a
terminal whose screen glows, and high on the far wall a camera looking back.
Flat-coloured boxes and quads, linear colours; only the standard library."""
import json
import math
import os
import sys


class Scene:
    def __init__(self):
        self.vertices = []
        self.faces = []

    def quad(self, p0, p1, p2, p3, normal, color, emissive=None, group=None):
        n = len(self.vertices)
        for p in (p0, p1, p2, p3):
            v = {"pos": [round(c, 4) for c in p], "normal": list(normal)}
            if emissive:
                v["emissive"] = list(emissive)
            self.vertices.append(v)
        for tri in ((n, n + 1, n + 2), (n, n + 2, n + 3)):
            face = {"v": list(tri), "color": [round(c, 4) for c in color]}
            if group:
                face["group"] = group
            self.faces.append(face)

    def box(self, x0, x1, y0, y1, z0, z1, color, emissive=None, group=None):
        """The five faces a camera above the floor can see: front (+z), back,
        right, left and top; the sides a little darker, as the built-in
        scenes shade theirs."""
        def shade(k):
            return [c * k for c in color]
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1), color, emissive, group)
        self.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (0, 0, -1), shade(0.8), emissive, group)
        self.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (1, 0, 0), shade(0.7), emissive, group)
        self.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (-1, 0, 0), shade(0.6), emissive, group)
        self.quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0), (0, 1, 0), shade(1.1), emissive, group)


def build():
    s = Scene()
    concrete, wall, ceiling = (0.10, 0.095, 0.085), (0.16, 0.15, 0.13), (0.07, 0.07, 0.07)
    carpet, room_wall = (0.20, 0.13, 0.06), (0.17, 0.15, 0.11)

    # The landing: x -1.2..1.2, z 0..2.5, under a low ceiling; the wall
    # with the door at z 0, its opening x -0.5..0.5, 2.1 high.
    s.quad((-1.2, 0, 2.5), (1.2, 0, 2.5), (1.2, 0, 0), (-1.2, 0, 0), (0, 1, 0), concrete, group="floor")
    s.quad((-1.2, 2.6, 0), (1.2, 2.6, 0), (1.2, 2.6, 2.5), (-1.2, 2.6, 2.5), (0, -1, 0), ceiling)
    s.quad((-1.2, 0, 0), (-1.2, 0, 2.5), (-1.2, 2.6, 2.5), (-1.2, 2.6, 0), (1, 0, 0), wall)
    s.quad((1.2, 0, 2.5), (1.2, 0, 0), (1.2, 2.6, 0), (1.2, 2.6, 2.5), (-1, 0, 0), wall)
    s.quad((-1.2, 0, 0), (-0.5, 0, 0), (-0.5, 2.6, 0), (-1.2, 2.6, 0), (0, 0, 1), wall)
    s.quad((0.5, 0, 0), (1.2, 0, 0), (1.2, 2.6, 0), (0.5, 2.6, 0), (0, 0, 1), wall)
    s.quad((-0.5, 2.1, 0), (0.5, 2.1, 0), (0.5, 2.6, 0), (-0.5, 2.6, 0), (0, 0, 1), wall)
    # The frame, and the leaf swung into the room on its left hinge.
    frame = (0.06, 0.05, 0.04)
    s.box(-0.58, -0.5, 0, 2.16, -0.1, 0.02, frame)
    s.box(0.5, 0.58, 0, 2.16, -0.1, 0.02, frame)
    s.box(-0.58, 0.58, 2.1, 2.18, -0.1, 0.02, frame)
    a = math.radians(72)
    hx, hz = -0.5 + 0.95 * math.cos(a), -0.95 * math.sin(a)
    s.quad((-0.5, 0, -0.04), (hx, 0, hz), (hx, 2.08, hz), (-0.5, 2.08, -0.04),
           (math.sin(a), 0, math.cos(a)), (0.05, 0.035, 0.025))

    # The room behind the door: x -2.2..2.2, z -4.2..0, tea-coloured carpet.
    s.quad((-2.2, 0, 0), (2.2, 0, 0), (2.2, 0, -4.2), (-2.2, 0, -4.2), (0, 1, 0), carpet)
    s.quad((-2.2, 2.6, -4.2), (2.2, 2.6, -4.2), (2.2, 2.6, 0), (-2.2, 2.6, 0), (0, -1, 0), ceiling)
    s.quad((-2.2, 0, -4.2), (2.2, 0, -4.2), (2.2, 2.6, -4.2), (-2.2, 2.6, -4.2), (0, 0, 1), room_wall)
    s.quad((-2.2, 0, 0), (-2.2, 0, -4.2), (-2.2, 2.6, -4.2), (-2.2, 2.6, 0), (1, 0, 0), room_wall)
    s.quad((2.2, 0, -4.2), (2.2, 0, 0), (2.2, 2.6, 0), (2.2, 2.6, -4.2), (-1, 0, 0), room_wall)

    # The desk against the far wall, its chair pushed back.
    wood = (0.16, 0.09, 0.04)
    s.box(-0.8, 0.8, 0.72, 0.77, -3.9, -3.1, wood)
    s.box(-0.8, -0.74, 0, 0.72, -3.9, -3.1, wood)
    s.box(0.74, 0.8, 0, 0.72, -3.9, -3.1, wood)
    s.box(-0.74, 0.74, 0.3, 0.72, -3.9, -3.86, wood)
    chair = (0.05, 0.05, 0.06)
    s.box(-0.3, 0.2, 0.42, 0.47, -2.8, -2.35, chair)
    s.box(-0.3, 0.2, 0.47, 1.0, -2.36, -2.3, chair)
    s.box(-0.07, -0.03, 0, 0.42, -2.6, -2.55, chair)

    # The terminal: a beige box with a screen that glows green-grey.
    beige = (0.36, 0.33, 0.26)
    s.box(-0.45, 0.1, 0.77, 1.2, -3.75, -3.3, beige)
    s.quad((-0.4, 0.83, -3.295), (0.05, 0.83, -3.295), (0.05, 1.15, -3.295), (-0.4, 1.15, -3.295), (0, 0, 1),
           (0.05, 0.12, 0.08), emissive=(0.15, 0.55, 0.3))
    s.box(-0.4, 0.1, 0.77, 0.8, -3.2, -3.0, (0.30, 0.28, 0.22))

    # The lamp: a base, a stem and a shade that is lit.
    brass = (0.25, 0.18, 0.06)
    s.box(0.4, 0.56, 0.77, 0.8, -3.6, -3.44, brass)
    s.box(0.47, 0.49, 0.8, 1.15, -3.53, -3.51, brass)
    s.box(0.36, 0.6, 1.1, 1.26, -3.64, -3.4, (0.6, 0.45, 0.2), emissive=(2.6, 1.9, 0.9))

    # The camera high on the far wall, turned towards the door, its lamp red.
    s.box(0.55, 0.85, 2.05, 2.2, -4.2, -3.9, (0.12, 0.12, 0.13))
    s.box(0.64, 0.76, 2.08, 2.17, -3.9, -3.84, (0.03, 0.03, 0.035))
    s.box(0.8, 0.83, 2.16, 2.19, -3.9, -3.88, (0.6, 0.02, 0.02), emissive=(3.0, 0.05, 0.05))
    return s


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/webcam/landing.wcscene"
    s = build()
    scene = {
        "name": "landing",
        "label": "CAM04 TOP LANDING  %YYYY-%MM-%DD %HH:%mm",
        "width": 480,
        "height": 360,
        "refresh_interval": 60,
        "post_process": {"color_quantize": True, "jpeg_blocks": True, "scanlines": True, "noise": True,
                         "timestamp": True},
        "ambient": [0.03, 0.03, 0.035],
        "vertices": s.vertices,
        "faces": s.faces,
        "lights": [
            {"type": "point", "pos": [0.48, 1.05, -3.3], "color": [1.0, 0.8, 0.5], "intensity": 9},
            {"type": "spot", "pos": [0, 2.55, 1.3], "dir": [0, -1, 0], "color": [0.8, 0.85, 0.9],
             "intensity": 120, "cone_inner": 50, "cone_outer": 75},
        ],
        "camera": {"pos": [0.15, 1.5, 1.5], "target": [0.05, 1.05, -3.5], "fov": 58},
    }
    tmp = out + ".part"
    with open(tmp, "w") as f:
        json.dump(scene, f, indent=0)
        f.write("\n")
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
