/* Draws the desktop's default wallpaper (800x600, a pyramid of isometric
 * cubes on a dark violet ground) and the start button's 16x16 cube icon, and
 * writes them as PNG files. Usage: draw_images WALLPAPER.png ICON.png */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <stb_image_write.h>

typedef struct {
    int w, h;
    uint8_t* rgba;
} Picture;

typedef struct {
    uint8_t r, g, b, a;
} Colour;

static Picture picture(int w, int h)
{
    Picture p = {w, h, calloc((size_t)w * (size_t)h, 4)};
    if (!p.rgba) {
        fprintf(stderr, "draw_images: out of memory\n");
        exit(1);
    }
    return p;
}

static void put(Picture* p, int x, int y, Colour c)
{
    if (x < 0 || y < 0 || x >= p->w || y >= p->h) return;
    uint8_t* d = p->rgba + ((size_t)y * (size_t)p->w + (size_t)x) * 4;
    d[0] = c.r;
    d[1] = c.g;
    d[2] = c.b;
    d[3] = c.a;
}

/* Cross product sign of (b - a) x (p - a), in doubled pixel units. */
static long side(long ax, long ay, long bx, long by, long px, long py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

/* Fills the convex quadrilateral with corners given in order (either turn);
 * pixel centres are tested, coordinates are in half pixels. */
static void quad(Picture* p, const long* xs, const long* ys, Colour c)
{
    long x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (int i = 1; i < 4; ++i) {
        if (xs[i] < x0) x0 = xs[i];
        if (xs[i] > x1) x1 = xs[i];
        if (ys[i] < y0) y0 = ys[i];
        if (ys[i] > y1) y1 = ys[i];
    }
    for (long y = y0 / 2 - 1; y <= y1 / 2 + 1; ++y)
        for (long x = x0 / 2 - 1; x <= x1 / 2 + 1; ++x) {
            const long px = 2 * x + 1, py = 2 * y + 1;
            int pos = 0, neg = 0;
            for (int i = 0; i < 4; ++i) {
                const long s = side(xs[i], ys[i], xs[(i + 1) % 4], ys[(i + 1) % 4], px, py);
                if (s > 0) pos = 1;
                if (s < 0) neg = 1;
            }
            if (!(pos && neg)) put(p, (int)x, (int)y, c);
        }
}

/* One isometric cube in half pixels: top rhombus centred on (cx, cy) with
 * half width s and half height s / 2, sides h tall. */
static void cube(Picture* p, long cx, long cy, long s, long h, Colour top, Colour left, Colour right,
                 Colour edge, int outline)
{
    const long tx[4] = {cx, cx + s, cx, cx - s}, ty[4] = {cy - s / 2, cy, cy + s / 2, cy};
    const long lx[4] = {cx - s, cx, cx, cx - s}, ly[4] = {cy, cy + s / 2, cy + s / 2 + h, cy + h};
    const long rx[4] = {cx, cx + s, cx + s, cx}, ry[4] = {cy + s / 2, cy, cy + h, cy + s / 2 + h};
    if (outline) {
        /* The edge colour one pixel around, then the faces inside it. */
        const long ex[6] = {cx, cx + s + 2, cx + s + 2, cx, cx - s - 2, cx - s - 2};
        const long ey[6] = {cy - s / 2 - 2, cy, cy + h + 1, cy + s / 2 + h + 2, cy + h + 1, cy};
        const long ax[4] = {ex[0], ex[1], ex[3], ex[5]}, ay[4] = {ey[0], ey[1], ey[3], ey[5]};
        const long bx[4] = {ex[1], ex[2], ex[3], ex[5]}, by[4] = {ey[1], ey[2], ey[3], ey[5]};
        const long dx[4] = {ex[3], ex[4], ex[5], ex[1]}, dy[4] = {ey[3], ey[4], ey[5], ey[1]};
        quad(p, ax, ay, edge);
        quad(p, bx, by, edge);
        quad(p, dx, dy, edge);
    }
    quad(p, lx, ly, left);
    quad(p, rx, ry, right);
    quad(p, tx, ty, top);
}

static Colour mix(Colour a, Colour b, double t)
{
    Colour c = {(uint8_t)(a.r + (b.r - a.r) * t), (uint8_t)(a.g + (b.g - a.g) * t),
                (uint8_t)(a.b + (b.b - a.b) * t), 255};
    return c;
}

static void wallpaper(Picture* p)
{
    const Colour high = {0x1c, 0x0c, 0x2a, 255}, low = {0x07, 0x03, 0x0c, 255};
    const Colour lattice = {0x24, 0x12, 0x34, 255};
    for (int y = 0; y < p->h; ++y) {
        const Colour row = mix(high, low, (double)y / (p->h - 1));
        for (int x = 0; x < p->w; ++x) {
            /* A faint isometric lattice: lines of slope 1/2 both ways. */
            const int u = ((x + 2 * y) % 64 + 64) % 64, v = ((x - 2 * y) % 64 + 64) % 64;
            put(p, x, y, (u == 0 || v == 0) ? mix(row, lattice, 0.6) : row);
        }
    }
    /* The pyramid: row r holds r + 1 cubes; rows step down by a side and
     * half a top, and out by half a cube. */
    const long s = 2 * 34, h = 2 * 32; /* half pixels */
    const int rows = 7;
    const long cx0 = 2 * 400, cy0 = 2 * 118;
    const Colour edge = {0x0c, 0x05, 0x12, 255};
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k <= r; ++k) {
            const long cx = cx0 + (2 * k - r) * s, cy = cy0 + r * (h + s / 2);
            /* Tops lighten toward the peak, as if lit from above. */
            const double glow = 1.0 - (double)r / (rows + 2);
            const Colour top = mix((Colour){0x52, 0x30, 0x86, 255}, (Colour){0xa8, 0x6c, 0xd8, 255}, glow);
            const Colour left = mix((Colour){0x2a, 0x16, 0x48, 255}, (Colour){0x4a, 0x28, 0x78, 255}, glow);
            const Colour right = mix((Colour){0x18, 0x0c, 0x2c, 255}, (Colour){0x2e, 0x18, 0x4e, 255}, glow);
            cube(p, cx, cy, s, h, top, left, right, edge, 1);
        }
}

static void icon(Picture* p)
{
    /* The theme's accent, border and dark accent colours. */
    const Colour top = {0x90, 0x70, 0xd8, 255}, left = {0x60, 0x48, 0x90, 255}, right = {0x28, 0x18, 0x40, 255};
    const Colour edge = {0x14, 0x09, 0x0c, 0}; /* unused: no outline on the small cube */
    /* Centre (8, 4.5), half width 7, sides 7 tall: 15 x 15 pixels. */
    cube(p, 16, 9, 14, 14, top, left, right, edge, 0);
}

static int write(const char* path, const Picture* p)
{
    if (!stbi_write_png(path, p->w, p->h, 4, p->rgba, p->w * 4)) {
        fprintf(stderr, "draw_images: cannot write %s\n", path);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: draw_images WALLPAPER.png ICON.png\n");
        return 2;
    }
    Picture wall = picture(800, 600), small = picture(16, 16);
    wallpaper(&wall);
    icon(&small);
    const int ok = write(argv[1], &wall) && write(argv[2], &small);
    free(wall.rgba);
    free(small.rgba);
    return ok ? 0 : 1;
}
