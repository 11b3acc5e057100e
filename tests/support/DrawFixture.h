#pragma once

// Shared headless drawing fixture: an in-memory 800x600 Framebuffer, the real
// KorvelTheme, a ResourceManager, and a small BDF font written by the test
// with known metrics, plus pixel probes and a PNG dump.
//
// Test font ("probe font"): ascent 6, descent -2 (line height 8); every
// printable ASCII character 33..126 is a solid 4 x 6 block standing on the
// baseline (BBX 4 6 0 0) with advance 5; the space is empty with advance 5.
// So text drawn at (x, y) fills rows y .. y + 5 and, for character k,
// columns x + 5k .. x + 5k + 3.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <stb/stb_image_write.h>

#include "support/TestPaths.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "gui/KorvelTheme.h"
#include "core/Rect.h"
#include "core/ResourceManager.h"

namespace drawtest {

using testpaths::buildDir;
using testpaths::scratchDir;
using testpaths::scratchFile;

inline constexpr int kProbeAscent = 6;
inline constexpr int kProbeDescent = -2;
inline constexpr int kProbeAdvance = 5;
inline constexpr int kProbeGlyphW = 4;
inline constexpr int kProbeGlyphH = 6;

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Text of the probe font described above.
inline std::string probeFontBdf()
{
    std::string s = "STARTFONT 2.1\nFONT -test-probe\nSIZE 8 75 75\nFONTBOUNDINGBOX 4 6 0 0\n"
                    "STARTPROPERTIES 2\nFONT_ASCENT 6\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 95\n";
    char buf[64];
    for (int c = 32; c < 127; ++c) {
        std::snprintf(buf, sizeof buf, "STARTCHAR c%d\nENCODING %d\n", c, c);
        s += buf;
        s += "DWIDTH 5 0\n";
        if (c == 32) {
            s += "BBX 0 0 0 0\nBITMAP\nENDCHAR\n";
        } else {
            s += "BBX 4 6 0 0\nBITMAP\nF0\nF0\nF0\nF0\nF0\nF0\nENDCHAR\n";
        }
    }
    s += "ENDFONT\n";
    return s;
}

// Loads the probe font from a file written on first use.
inline void loadProbeFont(Font& font)
{
    std::string path = scratchFile("probe_font.bdf");
    writeFile(path, probeFontBdf());
    bool ok = font.loadBDF(path.c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(ok);
}

class DrawFixture : public ::testing::Test {
protected:
    DrawFixture()
    {
        loadProbeFont(font);
        loadProbeFont(boldFont);
    }

    // Pixel in screen coordinates.
    Pixel px(int x, int y) const { return fb.pixelAt(x, y); }

    // Number of pixels of a colour inside a screen rectangle.
    int count(const Rect& r, Pixel colour) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (fb.pixelAt(x, y) == colour)
                    ++n;
        return n;
    }
    // Number of pixels inside a rectangle that differ from a colour.
    int countNot(const Rect& r, Pixel colour) const { return r.w * r.h - count(r, colour); }
    // True when every pixel of the rectangle has the colour.
    bool all(const Rect& r, Pixel colour) const { return count(r, colour) == r.w * r.h; }

    // Bounding box of the pixels that differ from a background colour (an
    // empty Rect when none do).
    Rect inkBox(Pixel background, const Rect& area = {0, 0, Framebuffer::Width, Framebuffer::Height}) const
    {
        int x0 = area.x + area.w, y0 = area.y + area.h, x1 = area.x - 1, y1 = area.y - 1;
        for (int y = area.y; y < area.y + area.h; ++y)
            for (int x = area.x; x < area.x + area.w; ++x)
                if (fb.pixelAt(x, y) != background) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 < x0)
            return {};
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    // Writes the whole picture as an opaque PNG; returns false on failure.
    bool savePng(const std::string& path) const
    {
        std::vector<Pixel> copy(fb.pixels(), fb.pixels() + Framebuffer::Width * Framebuffer::Height);
        for (Pixel& p : copy)
            p |= 0xff000000u;
        return stbi_write_png(path.c_str(), Framebuffer::Width, Framebuffer::Height, 4, copy.data(),
                              Framebuffer::Width * 4) != 0;
    }

    Framebuffer fb;
    KorvelTheme theme;
    ResourceManager resources;
    Font font;     // the probe font
    Font boldFont; // a second copy of it, for the bold slots
};

} // namespace drawtest
