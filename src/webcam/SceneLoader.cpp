// Scene files: the LZ4 companion, the JSON scene description and the WCS2
// binary form. No GL here; the texture side is in SceneLoaderTextures.cpp.

#include "webcam/SceneLoader.h"

#include <lz4frame.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "webcam/JsonValue.h"

namespace {

// ---------------------------------------------------------------------------
// Reading JSON values into fields

// A number truncated toward zero into an int32; out-of-range values saturate
// and NaN reads as 0.
std::int32_t toInt32(double d)
{
    // Truncation toward zero comes from the final cast, so 3.9 gives 3 and -3.9 gives -3. Values
    // at or past either end saturate, so 1e10 gives 2147483647. Both bounds are checked before the
    // cast because casting an out-of-range double is undefined.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
}

// Any non-number JSON value, such as a string "1.5", yields the fallback rather than being
// converted.
float numberOr(const JsonValue* v, float fallback)
{
    return v->type == JsonValue::Number ? static_cast<float>(v->number) : fallback;
}

// Every reader below leaves the field unchanged when the key is absent.
void readFloat(const JsonValue& obj, const char* key, float& field, float fallback)
{
    // A key that is present with the wrong type overwrites the field with the fallback. A key that
    // is absent keeps whatever the field held before.
    if (const JsonValue* v = obj.find(key)) field = numberOr(v, fallback);
}

void readInt(const JsonValue& obj, const char* key, std::int32_t& field, std::int32_t fallback)
{
    // The number goes through toInt32, so fractional and out-of-range values are truncated or
    // saturated, never rejected.
    if (const JsonValue* v = obj.find(key)) field = v->type == JsonValue::Number ? toInt32(v->number) : fallback;
}

void readFlag(const JsonValue& obj, const char* key, bool& field)
{
    // Only a JSON true sets the flag. false, a number, a string or null all store false once the
    // key is present.
    if (const JsonValue* v = obj.find(key)) field = v->type == JsonValue::Boolean && v->boolean;
}

void readString(const JsonValue& obj, const char* key, std::string& field)
{
    if (const JsonValue* v = obj.find(key)) field = v->asString();
}

// The path is joined to the scene's folder unless it is empty or starts with '/'. See
// resolveScenePath.
void readPath(const JsonValue& obj, const char* key, const std::string& folder, std::string& field)
{
    if (const JsonValue* v = obj.find(key)) field = SceneLoader::resolveScenePath(folder, v->asString());
}

template <std::size_t N>
void readVector(const JsonValue& obj, const char* key, std::array<float, N>& field,
                const std::array<float, N>& fallback)
{
    // Each element is checked on its own: a short array such as [1, 2] for a Float3 keeps 1 and 2
    // and takes fallback[2]. A non-array value gives the whole fallback.
    const JsonValue* v = obj.find(key);
    if (!v) return;
    for (std::size_t i = 0; i < N; ++i) {
        const bool ok = v->type == JsonValue::Array && i < v->array.size() &&
                        v->array[i].type == JsonValue::Number;
        field[i] = ok ? static_cast<float>(v->array[i].number) : fallback[i];
    }
}

void readStringList(const JsonValue& obj, const char* key, std::vector<std::string>& list,
                    const std::string* folder = nullptr)
{
    const JsonValue* v = obj.find(key);
    // Strings are appended to the list, so entries already there stay. Non-string elements are
    // skipped without adding anything, unlike readList.
    if (!v || v->type != JsonValue::Array) return;
    for (const JsonValue& e : v->array)
        if (e.type == JsonValue::String)
            list.push_back(folder ? SceneLoader::resolveScenePath(*folder, e.string) : e.string);
}

// Calls `read` for every element of the array under `key`; an element that
// is not an object still adds a record (read from an empty object).
template <class Record, class Fn>
void readList(const JsonValue& obj, const char* key, std::vector<Record>& list, Fn read)
{
    const JsonValue* v = obj.find(key);
    if (!v || v->type != JsonValue::Array) return;
    // The static empty object lets each field reader fall back to "key absent", so the record
    // keeps its default-constructed values.
    static const JsonValue empty;
    list.reserve(list.size() + v->array.size());
    for (const JsonValue& e : v->array) {
        list.emplace_back();
        // The record is built in place at the back of the list, so the lambda fills the very
        // element that stays in the vector.
        read(e.type == JsonValue::Object ? e : empty, list.back());
    }
}

constexpr Float3 kZero3{0.f, 0.f, 0.f};
constexpr Float3 kOne3{1.f, 1.f, 1.f};
constexpr Float2 kZero2{0.f, 0.f};
constexpr Float3 kUp{0.f, 1.f, 0.f};

// Fills `s` in place. Every scalar key that is missing keeps the value `s` already had, and every
// list key appends to the lists `s` already holds.
void readJsonScene(const JsonValue& root, const std::string& folder, SceneData& s)
{
    readString(root, "name", s.name);
    readString(root, "label", s.label);
    readInt(root, "width", s.width, 480);
    readInt(root, "height", s.height, 360);
    readFloat(root, "refresh_interval", s.refresh_interval, 0.f);
    readFloat(root, "bloom_strength", s.bloom_strength, 0.3f);
    readFloat(root, "exposure", s.exposure, 1.f);
    readFloat(root, "atmos_strength", s.atmos_strength, 1.f);
    readFloat(root, "atmos_power", s.atmos_power, 3.f);
    readVector(root, "atmos_color", s.atmos_color, {0.4f, 0.6f, 1.f});
    // The five post-process flags are only read from an object. A "post_process" of any other type
    // leaves all five unchanged.
    if (const JsonValue* pp = root.find("post_process"); pp && pp->type == JsonValue::Object) {
        readFlag(*pp, "color_quantize", s.color_quantize);
        readFlag(*pp, "jpeg_blocks", s.jpeg_blocks);
        readFlag(*pp, "scanlines", s.scanlines);
        readFlag(*pp, "noise", s.noise);
        readFlag(*pp, "timestamp", s.timestamp);
    }
    readVector(root, "ambient", s.ambient, {0.05f, 0.05f, 0.07f});
    // Texture paths are resolved against the scene folder here. Faces refer to them by position in
    // this list.
    readStringList(root, "textures", s.textures, &folder);

    readList(root, "vertices", s.vertices, [](const JsonValue& o, SceneVertex& v) {
        readVector(o, "pos", v.pos, kZero3);
        readVector(o, "normal", v.normal, kZero3);
        readVector(o, "color", v.color, kOne3);
        readVector(o, "emissive", v.emissive, kZero3);
        readVector(o, "uv", v.uv, kZero2);
        readVector(o, "uv2", v.uv2, kZero2);
        readFloat(o, "refractive_index", v.refractive_index, 0.f);
        readFloat(o, "metallic", v.metallic, 0.f);
        readFloat(o, "roughness", v.roughness, 1.f);
    });

    // Remembering the first new index means only faces added by this call are entered into
    // group_faces, with their absolute indices in s.faces.
    const std::size_t firstFace = s.faces.size();
    readList(root, "faces", s.faces, [](const JsonValue& o, SceneFace& f) {
        if (const JsonValue* v = o.find("v")) {
            for (int i = 0; i < 3; ++i) {
                const bool ok = v->type == JsonValue::Array && std::size_t(i) < v->array.size() &&
                                v->array[i].type == JsonValue::Number;
                f.v[i] = ok ? toInt32(v->array[i].number) : 0;
            }
        }
        readVector(o, "color", f.color, kOne3);
        readInt(o, "texture", f.texture, -1);
        readInt(o, "texture2", f.texture2, -1);
        readInt(o, "texture_pbr", f.texture_pbr, -1);
        readInt(o, "texture_emissive", f.texture_emissive, -1);
        readString(o, "group", f.group);
        readFlag(o, "alpha", f.alpha);
    });
    // group_faces maps each non-empty group name to its face indices in file order. A face with no
    // group is in no entry.
    for (std::size_t i = firstFace; i < s.faces.size(); ++i)
        if (!s.faces[i].group.empty()) s.group_faces[s.faces[i].group].push_back(static_cast<std::int32_t>(i));

    readList(root, "lights", s.lights, [](const JsonValue& o, SceneLight& l) {
        if (const JsonValue* t = o.find("type")) {
            const std::string& name = t->asString();
            // Any type string other than "directional" or "spot" becomes a point light. A missing
            // "type" key keeps the record's default type.
            l.type = name == "directional" ? SceneLight::Directional : name == "spot" ? SceneLight::Spot
                                                                                       : SceneLight::Point;
        }
        readVector(o, "pos", l.pos, kZero3);
        readVector(o, "dir", l.dir, kZero3);
        readVector(o, "color", l.color, kOne3);
        readFloat(o, "intensity", l.intensity, 1.f);
        readFloat(o, "cone_inner", l.cone_inner, 30.f);
        readFloat(o, "cone_outer", l.cone_outer, 40.f);
    });

    readList(root, "cameras", s.cameras, [](const JsonValue& o, SceneCamera& c) { SceneLoader::parseCamera(o, c); });
    // A present "camera" of any type is parsed, from an empty object when it is not an object. It
    // only becomes the camera list when "cameras" produced no entries, and then it is named
    // "default" if it has no name.
    if (const JsonValue* cam = root.find("camera")) {
        static const JsonValue empty;
        SceneLoader::parseCamera(cam->type == JsonValue::Object ? *cam : empty, s.camera);
        if (s.cameras.empty()) {
            if (s.camera.name.empty()) s.camera.name = "default";
            s.cameras.push_back(s.camera);
        }
    }

    readList(root, "probes", s.probes, [](const JsonValue& o, SceneData::Probe& p) {
        readVector(o, "pos", p.pos, kZero3);
        readVector(o, "box_min", p.box_min, kZero3);
        readVector(o, "box_max", p.box_max, kZero3);
        readStringList(o, "exclude_groups", p.exclude_groups);
    });
    readList(root, "mirrors", s.mirrors, [](const JsonValue& o, SceneData::Mirror& m) {
        readString(o, "group", m.group);
        readVector(o, "normal", m.normal, kZero3);
        readFloat(o, "distance", m.distance, 0.f);
        readFloat(o, "reflectivity", m.reflectivity, 0.5f);
    });
    readList(root, "portals", s.portals, [](const JsonValue& o, SceneData::Portal& p) {
        readString(o, "group", p.group);
        readVector(o, "entry_pos", p.entry_pos, kZero3);
        readVector(o, "entry_dir", p.entry_dir, kZero3);
        readVector(o, "entry_up", p.entry_up, kUp);
        readVector(o, "exit_pos", p.exit_pos, kZero3);
        readVector(o, "exit_dir", p.exit_dir, kZero3);
        readVector(o, "exit_up", p.exit_up, kUp);
        readFloat(o, "opacity", p.opacity, 0.f);
    });
    readPath(root, "skybox", folder, s.skybox);
    readPath(root, "skybox_faces", folder, s.skybox_faces);
    readList(root, "skybox_volumes", s.skybox_volumes, [&folder](const JsonValue& o, SceneData::SkyboxVolume& v) {
        readString(o, "name", v.name);
        readPath(o, "path", folder, v.path);
        readPath(o, "faces_path", folder, v.faces_path);
        readVector(o, "box_min", v.box_min, kZero3);
        readVector(o, "box_max", v.box_max, kZero3);
    });
}

// ---------------------------------------------------------------------------
// WCS2 records

struct Bytes {
    // Reads little-endian values at byte offsets with no bounds check. Callers must have checked
    // that every offset they pass lies inside `b`.
    std::string_view b;
    std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(b[at]); }
    // Byte 0 is the low byte: the bytes 0x34 0x12 read as 0x1234.
    std::uint16_t u16(std::size_t at) const { return std::uint16_t(u8(at) | u8(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const
    {
        return std::uint32_t(u8(at)) | std::uint32_t(u8(at + 1)) << 8 | std::uint32_t(u8(at + 2)) << 16 |
               std::uint32_t(u8(at + 3)) << 24;
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    float f32(std::size_t at) const
    {
        // The 32 bits are copied into the float unchanged, so the stored value must already be in
        // the platform's float bit layout.
        const std::uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    template <std::size_t N>
    std::array<float, N> floats(std::size_t at) const
    {
        std::array<float, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = f32(at + 4 * i);
        return out;
    }
};

// Bytes before the string table: the 4-byte "WCS2" tag, the version at 4, and ten 32-bit counts at
// 8..44.
constexpr std::uint64_t kWcsHeader = 48;
// Bytes of the fixed settings block that follows the string table. The last field read, the
// skybox-faces reference, ends at offset 68.
constexpr std::uint64_t kWcsSettings = 68;

} // namespace

// ---------------------------------------------------------------------------

SceneLoader::SceneLoader(ConfinedRoot root) : root_(std::move(root))
{
}

// Both '/' and '\\' count as separators, so "scenes\\a.json" gives "scenes". A bare "a.json" gives
// ".".
std::string SceneLoader::sceneFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Example: folder "scenes" with "tex/a.png" gives "scenes/tex/a.png", while "/abs/a.png" and ""
// come back as they are.
std::string SceneLoader::resolveScenePath(const std::string& folder, const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    return folder + "/" + path;
}

std::string_view SceneLoader::contentRelative(const std::string& path) const
{
    // The folder of a scene path without one is ".", so resolved paths may
    // begin with "./"; the content root takes them without it.
    std::string_view rel = path;
    while (rel.size() > 2 && rel.substr(0, 2) == "./") rel.remove_prefix(2);
    // Paths that name the root's own folder first ("assets/webcam/..." with
    // the root "assets") continue below it.
    const std::string& root = root_.root();
    // The root prefix is only stripped when a '/' follows it and something follows that, so
    // "assets" itself or "assetsX/y" stay whole. Example: "./assets/webcam/s.json" with root
    // "assets" ends as "webcam/s.json".
    if (!root.empty() && rel.size() > root.size() + 1 && rel.substr(0, root.size()) == root &&
        rel[root.size()] == '/')
        rel.remove_prefix(root.size() + 1);
    return rel;
}

// Missing means there is nothing to read, so the caller may try another file. Refused means the
// path or read was rejected, and the caller should stop.
SceneLoader::Read SceneLoader::readContent(const std::string& path, std::uint64_t maxBytes, std::string& out) const
{
    const std::string_view rel = contentRelative(path);
    if (rel.empty()) return Read::Missing;   // no file named: nothing to refuse
    const auto full = root_.resolve(rel);
    if (!full) return Read::Refused;
    struct stat st {};
    // stat follows links and rejects directories and devices, so these count as Missing instead of
    // being handed to readFile.
    if (::stat(full->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Read::Missing;
    // A read that fails after the file was found to exist counts as Refused, not Missing.
    return root_.readFile(rel, maxBytes, out) ? Read::Ok : Read::Refused;
}

// On every failure `out` is cleared and the context freed, so the caller never sees partial
// output.
bool SceneLoader::decompressLz4(std::string_view input, const std::string& path, std::string& out,
                                std::uint64_t maxOutput)
{
    auto fail = [&](LZ4F_dctx* ctx) {
        std::fprintf(stderr, "SceneLoader: LZ4 decompression failed for '%s'\n", path.c_str());
        if (ctx) LZ4F_freeDecompressionContext(ctx);
        out.clear();
        return false;
    };
    LZ4F_dctx* ctx = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx, 100))) return fail(nullptr);

    LZ4F_frameInfo_t info{};
    // `used` goes in as the whole input and comes back as the number of header bytes consumed.
    // Decompression then starts after them.
    std::size_t used = input.size();
    std::size_t hint = LZ4F_getFrameInfo(ctx, &info, input.data(), &used);
    if (LZ4F_isError(hint)) return fail(ctx);

    // Without a declared content size, ten times the input is a first guess. A 1 MB file starts
    // with a 10 MB buffer, capped at maxOutput. A declared size above maxOutput is refused
    // outright.
    std::uint64_t capacity = info.contentSize ? info.contentSize : std::uint64_t(input.size()) * 10;
    if (info.contentSize > maxOutput) return fail(ctx);
    if (capacity > maxOutput) capacity = maxOutput;
    // This keeps the doubling below able to grow from a buffer of zero bytes.
    if (capacity == 0) capacity = 64;
    out.assign(static_cast<std::size_t>(capacity), '\0');

    std::size_t inPos = used;
    std::size_t outPos = 0;
    for (;;) {
        // A hint of 0 from LZ4F_decompress means the current frame is complete. Ending also needs
        // all input consumed, so data that holds several frames is decoded through to its last
        // one.
        if (inPos >= input.size() && hint == 0) break;   // every frame ended
        // A full buffer doubles, clamped to maxOutput. Once it already holds maxOutput bytes and
        // more output is still due, the data is refused.
        if (outPos == out.size()) {
            if (out.size() >= maxOutput) return fail(ctx);
            std::uint64_t grown = std::uint64_t(out.size()) * 2;
            if (grown > maxOutput) grown = maxOutput;
            out.resize(static_cast<std::size_t>(grown));
        }
        std::size_t dst = out.size() - outPos;
        std::size_t src = input.size() - inPos;
        // `dst` and `src` go in as the room and input left, and come back as the bytes actually
        // written and consumed.
        hint = LZ4F_decompress(ctx, out.data() + outPos, &dst, input.data() + inPos, &src, nullptr);
        if (LZ4F_isError(hint)) return fail(ctx);
        inPos += src;
        outPos += dst;
        // Input used up while the frame still expects bytes: it is cut short.
        // (With room left in the output and nothing produced, no more will come.)
        if (src == 0 && dst == 0 && outPos < out.size()) return fail(ctx);
    }
    // `out` was sized for growth, so it is trimmed to the bytes actually produced.
    LZ4F_freeDecompressionContext(ctx);
    out.resize(outPos);
    std::fprintf(stderr, "SceneLoader: decompressed '%s' (%.1f MB -> %.1f MB)\n", path.c_str(),
                 double(input.size()) / 1048576.0, double(outPos) / 1048576.0);
    return true;
}

// Builds "size,seconds.nanoseconds,inode;" for the plain file and then its ".lz4" companion, with
// "-;" for a missing one. A change to either file's size, modification time or inode changes the
// string.
std::string SceneLoader::fileStamp(const std::string& path) const
{
    const std::string_view rel = contentRelative(path);
    // Paths that ConfinedRoot rejects as malformed get a fixed stamp and are never passed to
    // lstat.
    if (ConfinedRoot::malformedReason(rel)) return "refused";
    const std::string full = (root_.root().empty() ? std::string(".") : root_.root()) + "/" + std::string(rel);
    std::string stamp;
    // Unlike the read path, this joins the root by plain string concatenation. lstat describes a
    // link itself rather than its target.
    for (const std::string& file : {full, full + ".lz4"}) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
            stamp += "-;";
            continue;
        }
        stamp += std::to_string(st.st_size) + "," + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec) + "," + std::to_string(st.st_ino) + ";";
    }
    return stamp;
}

// The compressed companion "<path>.lz4" is preferred. The plain file is only read when the
// companion is Missing, and a Refused companion stops the load without looking at the plain one.
bool SceneLoader::load(const std::string& path, SceneData& scene) const
{
    // A refused scene path is reported once, not again for its companion.
    if (!root_.resolve(contentRelative(path))) return false;
    std::string content;
    const std::string companion = path + ".lz4";
    std::string packed;
    switch (readContent(companion, kMaxSceneFileBytes, packed)) {
    case Read::Ok:
        if (!decompressLz4(packed, companion, content)) return false;
        break;
    case Read::Refused: return false;
    case Read::Missing:
        switch (readContent(path, kMaxSceneFileBytes, content)) {
        case Read::Ok: break;
        case Read::Refused: return false;
        case Read::Missing:
            std::fprintf(stderr, "SceneLoader: failed to open '%s'\n", path.c_str());
            return false;
        }
        break;
    }
    // Assigning a fresh string releases the compressed bytes before parsing, so both copies are
    // not held through the parse.
    packed = std::string();
    if (!parseContent(content, path, sceneFolder(path), scene)) return false;
    // source_path is set only after a successful parse. On failure `scene` may hold partly read
    // data but no source path.
    scene.source_path = path;
    return true;
}

bool SceneLoader::parseContent(const std::string& content, const std::string& path, const std::string& folder,
                               SceneData& scene)
{
    // Content is tested for the binary tag first. Anything else, including short content, is
    // parsed as JSON and must have an object at the top.
    if (content.size() >= 4 && std::memcmp(content.data(), "WCS2", 4) == 0) {
        if (!loadWCS2(content, folder, scene)) return false;
    } else {
        JsonValue root;
        JsonCursor cursor{content.data(), content.data() + content.size(), 0};
        if (!parseJsonValue(cursor, root) || root.type != JsonValue::Object) {
            std::fprintf(stderr, "SceneLoader: failed to parse JSON in '%s'\n", path.c_str());
            return false;
        }
        readJsonScene(root, folder, scene);
    }
    // Both formats pass through the same face check, so later code can index vertices from any
    // kept face without its own bounds test.
    dropFacesOutsideVertices(scene, path);
    return true;
}

// Each key falls back separately, so a camera with only "pos" still gets target 0,0,0, up 0,1,0,
// fov 60, near 0.1 and far 50.
void SceneLoader::parseCamera(const JsonValue& o, SceneCamera& c)
{
    readString(o, "name", c.name);
    readVector(o, "pos", c.pos, kZero3);
    readVector(o, "target", c.target, kZero3);
    readVector(o, "up", c.up, kUp);
    readFloat(o, "fov", c.fov, 60.f);
    readFloat(o, "near", c.near, 0.1f);
    readFloat(o, "far", c.far, 50.f);
}

// Example: with 3 vertices, a face {0, 1, 3} or {-1, 0, 1} is removed, while {0, 1, 2} stays.
void SceneLoader::dropFacesOutsideVertices(SceneData& scene, const std::string& path)
{
    const std::uint64_t count = scene.vertices.size();
    auto outside = [count](const SceneFace& f) {
        for (std::int32_t i : f.v)
            if (i < 0 || std::uint64_t(i) >= count) return true;
        return false;
    };
    // Compacts in place and keeps the kept faces in their original order, moving each one at most
    // once.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < scene.faces.size(); ++i) {
        if (outside(scene.faces[i])) continue;
        if (kept != i) scene.faces[kept] = std::move(scene.faces[i]);
        ++kept;
    }
    const std::size_t dropped = scene.faces.size() - kept;
    if (dropped == 0) return;
    scene.faces.resize(kept);
    // Removing faces shifts later indices, so group_faces is rebuilt from scratch. When nothing is
    // dropped, the map built during parsing is still valid and is left alone.
    scene.group_faces.clear();
    for (std::size_t i = 0; i < scene.faces.size(); ++i)
        if (!scene.faces[i].group.empty())
            scene.group_faces[scene.faces[i].group].push_back(static_cast<std::int32_t>(i));
    std::fprintf(stderr, "SceneLoader: dropped %zu faces of '%s' whose vertex indices lie outside its %llu vertices\n",
                 dropped, path.c_str(), static_cast<unsigned long long>(count));
}

// ---------------------------------------------------------------------------
// WCS2

std::vector<std::string_view> SceneLoader::splitStringTable(std::string_view table)
{
    // Example: "a\0b\0" gives {"a", "b"} and "a\0\0b" gives {"a", "", "b"}. A final NUL adds no
    // empty entry, and a last string with no NUL is still taken.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < table.size()) {
        std::size_t nul = table.find('\0', start);
        if (nul == std::string_view::npos) nul = table.size();
        out.push_back(table.substr(start, nul - start));
        start = nul + 1;
    }
    return out;
}

// 0xFFFF and any index past the table end both read as an empty string, which resolvePath then
// leaves empty.
std::string SceneLoader::tableString(const std::vector<std::string_view>& table, std::uint16_t ref)
{
    if (ref == 0xFFFF || ref >= table.size()) return std::string();
    return std::string(table[ref]);
}

std::string SceneLoader::resolvePath(const std::vector<std::string_view>& table, const std::string& folder,
                                     std::uint16_t ref)
{
    return resolveScenePath(folder, tableString(table, ref));
}

// Reads the binary form into `s`. Scalars are overwritten and records are appended, except
// vertices and faces, which are resized to the file's counts.
bool SceneLoader::loadWCS2(std::string_view content, const std::string& folder, SceneData& s)
{
    const Bytes in{content};
    const std::uint64_t size = content.size();
    // Only the header size is checked here. Offset 0 is not re-read because parseContent has
    // already matched the tag.
    if (size < kWcsHeader) return false;
    const std::uint32_t version = in.u32(4);
    if (version != 2) {
        std::fprintf(stderr, "SceneLoader: unsupported WCS2 version %u\n", version);
        return false;
    }
    // The counts in header order are: string table bytes, vertices, faces, lights, cameras,
    // probes, mirrors, portals, textures, skybox volumes. The sections themselves follow in a
    // different order, with skybox volumes before textures.
    const std::uint64_t S = in.u32(8), V = in.u32(12), F = in.u32(16), L = in.u32(20), C = in.u32(24),
                        P = in.u32(28), M = in.u32(32), N = in.u32(36), T = in.u32(40), K = in.u32(44);
    // This one check covers every settings read below, from at+0 to the last u16 at at+66.
    if (size < kWcsHeader + S + kWcsSettings) return false;
    const auto table = splitStringTable(content.substr(kWcsHeader, static_cast<std::size_t>(S)));
    // Every string field in a record is a 16-bit index into this table.
    auto str = [&](std::size_t at) { return tableString(table, in.u16(at)); };
    auto path = [&](std::size_t at) { return resolvePath(table, folder, in.u16(at)); };

    std::size_t at = static_cast<std::size_t>(kWcsHeader + S);
    s.name = str(at + 0);
    s.label = str(at + 2);
    s.width = static_cast<std::int32_t>(in.u32(at + 4));
    s.height = static_cast<std::int32_t>(in.u32(at + 8));
    s.refresh_interval = in.f32(at + 12);
    s.bloom_strength = in.f32(at + 16);
    s.exposure = in.f32(at + 20);
    s.atmos_color = in.floats<3>(at + 24);
    s.atmos_strength = in.f32(at + 36);
    s.atmos_power = in.f32(at + 40);
    s.ambient = in.floats<3>(at + 44);
    s.color_quantize = in.u8(at + 56) != 0;
    s.jpeg_blocks = in.u8(at + 57) != 0;
    s.scanlines = in.u8(at + 58) != 0;
    s.noise = in.u8(at + 59) != 0;
    s.timestamp = in.u8(at + 60) != 0;
    s.skybox = path(at + 64);
    s.skybox_faces = path(at + 66);
    // `next` walks the sections in file order. Each one starts exactly where the previous one
    // ended, with no padding between them.
    std::uint64_t next = kWcsHeader + S + kWcsSettings;

    // Each section is checked against the content, in 64 bits, before its
    // records are read or anything is allocated for them.
    auto section = [&](std::uint64_t count, std::uint64_t recordSize, std::size_t& start) {
        const std::uint64_t bytes = count * recordSize;   // at most 2^32 * 80, no overflow
        // The two-part test avoids computing next + bytes, which could wrap. Example: 2 vertices
        // at next = 200 need size >= 360.
        if (next > size || bytes > size - next) return false;
        start = static_cast<std::size_t>(next);
        next += bytes;
        return true;
    };

    std::size_t base = 0;
    // Vertex records are 80 bytes. The last field, roughness, ends at 76, and the rest of the
    // record is not read.
    if (!section(V, 80, base)) return false;
    s.vertices.resize(static_cast<std::size_t>(V));
    for (std::size_t i = 0; i < V; ++i) {
        const std::size_t r = base + i * 80;
        SceneVertex& v = s.vertices[i];
        v.pos = in.floats<3>(r);
        v.normal = in.floats<3>(r + 12);
        v.color = in.floats<3>(r + 24);
        v.emissive = in.floats<3>(r + 36);
        v.uv = in.floats<2>(r + 48);
        v.uv2 = in.floats<2>(r + 56);
        v.refractive_index = in.f32(r + 64);
        v.metallic = in.f32(r + 68);
        v.roughness = in.f32(r + 72);
    }

    // Face records are 44 bytes: three indices, four texture indices, color, a group index at 40
    // and an alpha byte at 42. Indices are not range-checked here; dropFacesOutsideVertices does
    // that after the load.
    if (!section(F, 44, base)) return false;
    s.faces.resize(static_cast<std::size_t>(F));
    for (std::size_t i = 0; i < F; ++i) {
        const std::size_t r = base + i * 44;
        SceneFace& f = s.faces[i];
        f.v = {in.i32(r), in.i32(r + 4), in.i32(r + 8)};
        f.texture = in.i32(r + 12);
        f.texture2 = in.i32(r + 16);
        f.texture_pbr = in.i32(r + 20);
        f.texture_emissive = in.i32(r + 24);
        f.color = in.floats<3>(r + 28);
        f.group = str(r + 40);
        f.alpha = in.u8(r + 42) != 0;
        if (!f.group.empty()) s.group_faces[f.group].push_back(static_cast<std::int32_t>(i));
    }

    if (!section(L, 52, base)) return false;
    for (std::size_t i = 0; i < L; ++i) {
        const std::size_t r = base + i * 52;
        SceneLight& l = s.lights.emplace_back();
        // The type byte is stored as it is, without the name mapping the JSON path uses.
        l.type = in.u8(r);
        l.pos = in.floats<3>(r + 4);
        l.dir = in.floats<3>(r + 16);
        l.color = in.floats<3>(r + 28);
        l.intensity = in.f32(r + 40);
        l.cone_inner = in.f32(r + 44);
        l.cone_outer = in.f32(r + 48);
    }

    if (!section(C, 52, base)) return false;
    for (std::size_t i = 0; i < C; ++i) {
        const std::size_t r = base + i * 52;
        SceneCamera& c = s.cameras.emplace_back();
        c.name = str(r);
        c.pos = in.floats<3>(r + 4);
        c.target = in.floats<3>(r + 16);
        c.up = in.floats<3>(r + 28);
        c.fov = in.f32(r + 40);
        c.near = in.f32(r + 44);
        c.far = in.f32(r + 48);
    }
    // As in the JSON form, the first camera in the list also becomes the current camera. With no
    // cameras, s.camera is left unchanged.
    if (C > 0) s.camera = s.cameras.front();

    // Probe records have room for eight exclude-group references at 36..51, with their count at
    // 52. A count above 8 is clamped to 8.
    if (!section(P, 56, base)) return false;
    for (std::size_t i = 0; i < P; ++i) {
        const std::size_t r = base + i * 56;
        SceneData::Probe& p = s.probes.emplace_back();
        p.pos = in.floats<3>(r);
        p.box_min = in.floats<3>(r + 12);
        p.box_max = in.floats<3>(r + 24);
        const unsigned n = in.u8(r + 52) > 8 ? 8u : in.u8(r + 52);
        for (unsigned j = 0; j < n; ++j) p.exclude_groups.push_back(str(r + 36 + 2 * j));
    }

    // Mirror records are 24 bytes: a group index, a normal, a distance and a reflectivity.
    if (!section(M, 24, base)) return false;
    for (std::size_t i = 0; i < M; ++i) {
        const std::size_t r = base + i * 24;
        SceneData::Mirror& m = s.mirrors.emplace_back();
        m.group = str(r);
        m.normal = in.floats<3>(r + 4);
        m.distance = in.f32(r + 16);
        m.reflectivity = in.f32(r + 20);
    }

    // Portal records are 80 bytes: a group index, then entry and exit position, direction and up
    // vectors, with opacity at 76.
    if (!section(N, 80, base)) return false;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t r = base + i * 80;
        SceneData::Portal& p = s.portals.emplace_back();
        p.group = str(r);
        p.entry_pos = in.floats<3>(r + 4);
        p.entry_dir = in.floats<3>(r + 16);
        p.entry_up = in.floats<3>(r + 28);
        p.exit_pos = in.floats<3>(r + 40);
        p.exit_dir = in.floats<3>(r + 52);
        p.exit_up = in.floats<3>(r + 64);
        p.opacity = in.f32(r + 76);
    }

    // Skybox volume records are 32 bytes: a name, two path references, and the box corners at 8
    // and 20.
    if (!section(K, 32, base)) return false;
    for (std::size_t i = 0; i < K; ++i) {
        const std::size_t r = base + i * 32;
        SceneData::SkyboxVolume& v = s.skybox_volumes.emplace_back();
        v.name = str(r);
        v.path = path(r + 2);
        v.faces_path = path(r + 4);
        v.box_min = in.floats<3>(r + 8);
        v.box_max = in.floats<3>(r + 20);
    }

    // Textures are the last section, one 2-byte path reference each. Bytes after it are not read.
    if (!section(T, 2, base)) return false;
    for (std::size_t i = 0; i < T; ++i) s.textures.push_back(path(base + i * 2));

    // The counts are cast for %u. They came from 32-bit header fields, so no value is cut.
    std::fprintf(stderr, "SceneLoader: loaded WCS2 binary (%u verts, %u faces)\n", static_cast<unsigned>(V),
                 static_cast<unsigned>(F));
    return true;
}
