// Makes the generated webcam assets under the folder given as the argument
// (assets/webcam): the earth scene as a WCS2 file with its LZ4 companion, the
// globe's equirectangular texture (PNG), the starfield cube map and the
// portal test's floor tiles (KTX2, BC1 with all mip levels, compressed with
// stb_dxt). Everything is drawn from fixed seeds, so every run makes the same
// files. Built and run by scripts/assets/webcam.sh.

#include <lz4frame.h>
#include <stb/stb_dxt.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "webcam/SceneData.h"

namespace {

namespace fs = std::filesystem;
const double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Files

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    const fs::path part = path.string() + ".part";
    std::ofstream(part, std::ios::binary) << bytes;
    fs::rename(part, path);
}

struct Bytes {
    std::string b;
    void u8(unsigned v) { b.push_back(static_cast<char>(v)); }
    void u16(unsigned v) { u8(v & 0xff), u8(v >> 8 & 0xff); }
    void u32(std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
    void u64(std::uint64_t v) { u32(static_cast<std::uint32_t>(v)), u32(static_cast<std::uint32_t>(v >> 32)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    template <std::size_t N>
    void floats(const std::array<float, N>& a)
    {
        for (float f : a) f32(f);
    }
    void zeros(std::size_t n) { b.append(n, '\0'); }
};

// ---------------------------------------------------------------------------
// Images

struct Rng {
    std::uint32_t s;
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float unit() { return (next() & 0xffffff) / float(0x1000000); }
};

// Smooth value noise over a wrapping lattice of `cells` x `cells`.
struct Noise {
    int cells;
    std::vector<float> lattice;
    Noise(int n, std::uint32_t seed) : cells(n), lattice(std::size_t(n) * n)
    {
        Rng r{seed};
        for (float& v : lattice) v = r.unit();
    }
    float at(float x, float y) const
    {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        auto l = [&](int i, int j) { return lattice[std::size_t(((j % cells) + cells) % cells) * cells + ((i % cells) + cells) % cells]; };
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float a = l(x0, y0) + (l(x0 + 1, y0) - l(x0, y0)) * sx;
        const float b = l(x0, y0 + 1) + (l(x0 + 1, y0 + 1) - l(x0, y0 + 1)) * sx;
        return a + (b - a) * sy;
    }
    // Octaves over the unit square laid over whole lattice periods, so the
    // result wraps seamlessly across u.
    float fractal(float u, float v) const
    {
        float sum = 0, amp = 0.5f, freq = 1;
        for (int o = 0; o < 5; ++o, amp *= 0.5f, freq *= 2) sum += amp * at(u * cells * freq, v * cells * freq);
        return sum;
    }
};

using Rgba = std::vector<std::uint8_t>;

std::uint8_t byte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// The globe: longitude across, latitude down; oceans, land, ice and clouds.
Rgba earthTexture(int w, int h)
{
    const Noise land(6, 0x5eed1234u), cloud(9, 0xc10d5u);
    Rgba px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const float lat = 0.5f - (y + 0.5f) / h;   // +0.5 at the top
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            const float e = land.fractal(u, v * 0.5f);
            float r, g, b;
            if (e > 0.47f) {   // land: green lowlands to brown hills
                const float t = std::min(1.f, (e - 0.47f) * 6);
                r = 0.18f + 0.35f * t, g = 0.38f + 0.05f * t, b = 0.12f + 0.12f * t;
            } else {   // sea: shallower near the coasts
                const float t = std::min(1.f, (0.47f - e) * 5);
                r = 0.04f, g = 0.18f + 0.12f * (1 - t), b = 0.42f + 0.2f * (1 - t);
            }
            if (std::fabs(lat) > 0.42f) r = g = b = 0.92f;   // ice caps
            const float c = cloud.fractal(u, v * 0.5f + 0.37f);
            const float cover = std::clamp((c - 0.6f) * 3, 0.f, 0.8f);
            r += (0.97f - r) * cover, g += (0.97f - g) * cover, b += (0.97f - b) * cover;
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            p[0] = byte(r), p[1] = byte(g), p[2] = byte(b), p[3] = 255;
        }
    }
    return px;
}

// One face of the starfield: sparse stars of varied brightness and tint
// over a faint glow.
Rgba starFace(int side, int face)
{
    Rng r{0x57a25u + std::uint32_t(face) * 7919u};
    const Noise glow(4, 0x9e6u + std::uint32_t(face));
    Rgba px(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float g = std::max(0.f, glow.fractal(float(x) / side, float(y) / side) - 0.45f) * 0.25f;
            std::uint8_t* p = &px[(std::size_t(y) * side + x) * 4];
            p[0] = byte(g * 0.6f), p[1] = byte(g * 0.4f), p[2] = byte(g), p[3] = 255;
        }
    for (int i = 0; i < side * side / 40; ++i) {
        const int x = int(r.next() % unsigned(side)), y = int(r.next() % unsigned(side));
        const float k = 0.35f + 0.65f * r.unit() * r.unit();
        const float tint = r.unit();
        std::uint8_t* p = &px[(std::size_t(y) * side + x) * 4];
        p[0] = byte(k * (0.85f + 0.15f * tint)), p[1] = byte(k * 0.9f), p[2] = byte(k * (1.0f - 0.15f * tint));
    }
    return px;
}

// Floor tiles: a grey checker with darker grout lines.
Rgba tiles(int side)
{
    Rgba px(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int half = side / 2;
            const bool dark = (x < half) != (y < half);
            const bool grout = x % half == 0 || y % half == 0;
            const std::uint8_t v = grout ? 40 : dark ? 90 : 170;
            std::uint8_t* p = &px[(std::size_t(y) * side + x) * 4];
            p[0] = v, p[1] = v, p[2] = std::uint8_t(v + 8), p[3] = 255;
        }
    return px;
}

// Half the size, each pixel the mean of a 2 x 2 block (sides at least 1).
Rgba halve(const Rgba& src, int w, int h)
{
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    Rgba out(std::size_t(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * y + dy);
                        sum += src[(std::size_t(sy) * w + sx) * 4 + c];
                    }
                out[(std::size_t(y) * nw + x) * 4 + c] = std::uint8_t((sum + 2) / 4);
            }
    return out;
}

// BC1 blocks of an image, rows of 4 x 4 blocks; edge texels repeat to fill.
std::string bc1(const Rgba& px, int w, int h)
{
    std::string out;
    for (int by = 0; by < (h + 3) / 4; ++by)
        for (int bx = 0; bx < (w + 3) / 4; ++bx) {
            unsigned char block[64];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int sx = std::min(w - 1, bx * 4 + x), sy = std::min(h - 1, by * 4 + y);
                    std::memcpy(block + (y * 4 + x) * 4, &px[(std::size_t(sy) * w + sx) * 4], 4);
                }
            unsigned char dst[8];
            stb_compress_dxt_block(dst, block, 0, STB_DXT_HIGHQUAL);
            out.append(reinterpret_cast<char*>(dst), 8);
        }
    return out;
}

// A KTX2 file of BC1 data: `levels[i]` holds level i of every face in turn.
// Level data is stored smallest level first, as KTX2 files are laid out.
std::string ktx2Bc1(int w, int h, int faces, const std::vector<std::string>& levels)
{
    Bytes k;
    const unsigned char id[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    for (unsigned char c : id) k.u8(c);
    k.u32(131);   // VK_FORMAT_BC1_RGB_UNORM_BLOCK
    k.u32(1);     // typeSize
    k.u32(std::uint32_t(w));
    k.u32(std::uint32_t(h));
    k.u32(0);   // depth
    k.u32(0);   // layers
    k.u32(std::uint32_t(faces));
    k.u32(std::uint32_t(levels.size()));
    k.u32(0);       // no supercompression
    k.zeros(16);    // no data format descriptor or key/value data
    k.zeros(16);    // no supercompression global data
    std::vector<std::uint64_t> offsets(levels.size());
    std::uint64_t at = 80 + 24 * levels.size();
    for (std::size_t i = levels.size(); i-- > 0;) {
        offsets[i] = at;
        at += levels[i].size();
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
        k.u64(offsets[i]);
        k.u64(levels[i].size());
        k.u64(levels[i].size());
    }
    for (std::size_t i = levels.size(); i-- > 0;) k.b += levels[i];
    return k.b;
}

// Every mip level of the given face images, BC1-compressed.
std::string mippedKtx2(std::vector<Rgba> faces, int side)
{
    std::vector<std::string> levels;
    for (int s = side;; s = std::max(1, s / 2)) {
        std::string level;
        for (const Rgba& f : faces) level += bc1(f, s, s);
        levels.push_back(level);
        if (s == 1) break;
        for (Rgba& f : faces) f = halve(f, s, s);
    }
    return ktx2Bc1(side, side, int(faces.size()), levels);
}

std::string png(const Rgba& px, int w, int h)
{
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

// ---------------------------------------------------------------------------
// The earth scene

// A UV sphere of `radius` with `seg` slices and `rings` stacks; uv follows
// the equirectangular texture (u eastward, v = 1 at the north pole).
void sphere(SceneData& s, float radius, int seg, int rings, int texture, const char* group, const Float3& color)
{
    const auto base = std::int32_t(s.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const double lat = kPi / 2 - kPi * r / rings;
        for (int c = 0; c <= seg; ++c) {
            const double lon = 2 * kPi * c / seg - kPi;
            const Float3 n{float(std::cos(lat) * std::cos(lon)), float(std::sin(lat)), float(-std::cos(lat) * std::sin(lon))};
            SceneVertex v;
            v.normal = n;
            v.pos = {n[0] * radius, n[1] * radius, n[2] * radius};
            v.uv = {float(c) / seg, 1.f - float(r) / rings};
            v.roughness = 0.8f;
            s.vertices.push_back(v);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int c = 0; c < seg; ++c) {
            const std::int32_t a = base + r * (seg + 1) + c, b = a + seg + 1;
            for (const std::array<std::int32_t, 3>& tri : {std::array<std::int32_t, 3>{a, b, b + 1}, {a, b + 1, a + 1}}) {
                SceneFace f;
                f.v = tri;
                f.texture = texture;
                f.color = color;
                f.group = group;
                s.faces.push_back(f);
            }
        }
}

SceneData earthScene()
{
    SceneData s;
    s.name = "earth";
    s.label = "CAM06 ORBITAL  %YYYY-%MM-%DD %HH:%mm";
    s.refresh_interval = 2;
    s.noise = true;
    s.timestamp = true;
    s.bloom_strength = 0.4f;
    s.exposure = 1.1f;
    s.atmos_color = {0.35f, 0.6f, 1.0f};
    s.atmos_strength = 1.4f;
    s.atmos_power = 4.f;
    s.ambient = {0.02f, 0.02f, 0.03f};
    sphere(s, 1.0f, 64, 32, 0, "globe", {-1, -1, -1});
    sphere(s, 1.04f, 32, 16, -1, "atmosphere", {0.35f, 0.6f, 1.0f});
    for (SceneFace& f : s.faces)
        if (f.group == "atmosphere") f.alpha = true;
    SceneLight sun;
    sun.type = SceneLight::Directional;
    sun.dir = {-0.8f, -0.2f, -0.55f};
    sun.color = {1.0f, 0.96f, 0.9f};
    sun.intensity = 3.5f;
    s.lights.push_back(sun);
    SceneCamera orbit;
    orbit.name = "orbit";
    orbit.pos = {0.6f, 0.9f, 3.2f};
    orbit.target = {0, 0, 0};
    orbit.fov = 42;
    orbit.far = 20;
    SceneCamera limb = orbit;
    limb.name = "limb";
    limb.pos = {1.6f, 0.2f, 1.4f};
    limb.target = {-0.4f, 0.1f, -0.3f};
    s.cameras = {orbit, limb};
    s.textures = {"earth/earth.png"};
    s.skybox = "earth/stars.ktx2";
    return s;
}

// The WCS2 form of a scene; paths are written relative to the scene folder.
std::string wcs2(const SceneData& s)
{
    std::vector<std::string> strings;
    auto ref = [&strings](const std::string& text) -> unsigned {
        if (text.empty()) return 0xFFFF;
        for (std::size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == text) return unsigned(i);
        strings.push_back(text);
        return unsigned(strings.size() - 1);
    };
    Bytes body;
    // Settings.
    body.u16(ref(s.name));
    body.u16(ref(s.label));
    body.u32(std::uint32_t(s.width));
    body.u32(std::uint32_t(s.height));
    body.f32(s.refresh_interval);
    body.f32(s.bloom_strength);
    body.f32(s.exposure);
    body.floats(s.atmos_color);
    body.f32(s.atmos_strength);
    body.f32(s.atmos_power);
    body.floats(s.ambient);
    for (bool flag : {s.color_quantize, s.jpeg_blocks, s.scanlines, s.noise, s.timestamp}) body.u8(flag);
    body.zeros(3);
    body.u16(ref(s.skybox));
    body.u16(ref(s.skybox_faces));
    for (const SceneVertex& v : s.vertices) {
        body.floats(v.pos), body.floats(v.normal), body.floats(v.color), body.floats(v.emissive);
        body.floats(v.uv), body.floats(v.uv2);
        body.f32(v.refractive_index), body.f32(v.metallic), body.f32(v.roughness);
        body.zeros(4);
    }
    for (const SceneFace& f : s.faces) {
        for (std::int32_t i : f.v) body.i32(i);
        body.i32(f.texture), body.i32(f.texture2), body.i32(f.texture_pbr), body.i32(f.texture_emissive);
        body.floats(f.color);
        body.u16(ref(f.group));
        body.u8(f.alpha);
        body.zeros(1);
    }
    for (const SceneLight& l : s.lights) {
        body.u8(unsigned(l.type));
        body.zeros(3);
        body.floats(l.pos), body.floats(l.dir), body.floats(l.color);
        body.f32(l.intensity), body.f32(l.cone_inner), body.f32(l.cone_outer);
    }
    for (const SceneCamera& c : s.cameras) {
        body.u16(ref(c.name));
        body.zeros(2);
        body.floats(c.pos), body.floats(c.target), body.floats(c.up);
        body.f32(c.fov), body.f32(c.near), body.f32(c.far);
    }
    // (The earth has no probes, mirrors, portals or skybox volumes.)
    for (const std::string& t : s.textures) body.u16(ref(t));

    std::string table;
    for (const std::string& t : strings) table += t + '\0';
    Bytes head;
    head.b = "WCS2";
    head.u32(2);
    head.u32(std::uint32_t(table.size()));
    for (std::size_t n : {s.vertices.size(), s.faces.size(), s.lights.size(), s.cameras.size(), std::size_t(0),
                          std::size_t(0), std::size_t(0), s.textures.size(), std::size_t(0)})
        head.u32(std::uint32_t(n));
    return head.b + table + body.b;
}

std::string lz4(const std::string& data)
{
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.contentSize = data.size();
    prefs.compressionLevel = 9;
    std::string out(LZ4F_compressFrameBound(data.size(), &prefs), '\0');
    const std::size_t n = LZ4F_compressFrame(out.data(), out.size(), data.data(), data.size(), &prefs);
    if (LZ4F_isError(n)) {
        std::fprintf(stderr, "webcam assets: LZ4 compression failed\n");
        std::exit(1);
    }
    out.resize(n);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: webcam_assets OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];

    writeFile(out / "earth" / "earth.png", png(earthTexture(1024, 512), 1024, 512));
    std::vector<Rgba> stars;
    for (int f = 0; f < 6; ++f) stars.push_back(starFace(256, f));
    writeFile(out / "earth" / "stars.ktx2", mippedKtx2(stars, 256));
    writeFile(out / "portal_test" / "tiles.ktx2", mippedKtx2({tiles(64)}, 64));

    // The companion is what the game reads; the plain WCS2 file beside it is
    // the same scene uncompressed.
    const std::string scene = wcs2(earthScene());
    writeFile(out / "earth.wcscene", scene);
    writeFile(out / "earth.wcscene.lz4", lz4(scene));
    return 0;
}
