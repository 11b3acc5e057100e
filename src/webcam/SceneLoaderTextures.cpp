// The GL side of the scene loader: scene textures (KTX2 or decoded images)
// and skybox cube maps (a KTX2 cube map, six face files or a panorama).

#include "webcam/SceneLoader.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/GLFunctions.h"
#include "webcam/Ktx2File.h"

struct SceneLoader::Image {
    int w = 0;
    int h = 0;
    unsigned char* pixels = nullptr;
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image()
    {
        if (pixels) stbi_image_free(pixels);
    }
};

namespace {

constexpr GLenum kBc1 = 0x83F0;
const char* const kFaceNames[6] = {"px", "nx", "py", "ny", "pz", "nz"};

bool endsWithKtx2(const std::string& p)
{
    return p.size() >= 5 && strcasecmp(p.c_str() + p.size() - 5, ".ktx2") == 0;
}

void setMinFilterForLevels(GLenum target, const Ktx2File& k)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, k.levelCount < 2 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (k.levelCount > 1) glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(k.levels - 1));
}

// One texel of a cube face taken from an equirectangular panorama (longitude
// across, latitude down), nearest sample.
void panoramaFace(int face, const unsigned char* pano, int pw, int ph, std::vector<unsigned char>& out)
{
    const int n = SceneLoader::kPanoramaFaceSide;
    out.resize(std::size_t(n) * n * 4);
    const double pi = 3.14159265358979323846;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const double u = (c + 0.5) * 2.0 / n - 1.0;
            const double v = (r + 0.5) * 2.0 / n - 1.0;
            double x = 0, y = 0, z = 0;
            switch (face) {
            case 0: x = 1; y = -v; z = -u; break;
            case 1: x = -1; y = -v; z = u; break;
            case 2: x = u; y = 1; z = v; break;
            case 3: x = u; y = -1; z = -v; break;
            case 4: x = u; y = -v; z = 1; break;
            default: x = -u; y = -v; z = -1; break;
            }
            const double len = std::sqrt(x * x + y * y + z * z);
            x /= len;
            y /= len;
            z /= len;
            const double lon = std::atan2(z, x);
            const double lat = std::asin(std::clamp(y, -1.0, 1.0));
            int col = static_cast<int>((lon / (2 * pi) + 0.5) * pw) % pw;
            if (col < 0) col += pw;
            const int row = std::clamp(static_cast<int>((0.5 - lat / pi) * ph), 0, ph - 1);
            const unsigned char* src = pano + (std::size_t(row) * pw + col) * 4;
            std::copy(src, src + 4, out.data() + (std::size_t(r) * n + c) * 4);
        }
    }
}

} // namespace

SceneLoader::Read SceneLoader::decodeImage(const std::string& path, bool flip, Image& image) const
{
    std::string bytes;
    const Read read = readContent(path, kMaxTextureFileBytes, bytes);
    if (read != Read::Ok) return read;
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    // The size is bounded before the decoder allocates anything.
    if (!stbi_info_from_memory(data, len, &w, &h, &channels) || w <= 0 || h <= 0 || w > kMaxImageSide ||
        h > kMaxImageSide || std::uint64_t(w) * std::uint64_t(h) > kMaxImagePixels)
        return Read::Missing;
    // Only this thread's setting changes: other image decodes of the game,
    // on this or another thread, keep reading top row first.
    stbi_set_flip_vertically_on_load_thread(flip ? 1 : 0);
    image.pixels = stbi_load_from_memory(data, len, &image.w, &image.h, &channels, 4);
    stbi_set_flip_vertically_on_load_thread(0);
    return image.pixels ? Read::Ok : Read::Missing;
}

SceneLoader::Read SceneLoader::readKtx2(const std::string& path, std::string& bytes, Ktx2File& file,
                                        bool firstLevelOnly) const
{
    const Read read = readContent(path, kMaxTextureFileBytes, bytes);
    if (read != Read::Ok) return read;
    switch (Ktx2File::parse(bytes, file, firstLevelOnly)) {
    case Ktx2File::Status::Ok: return Read::Ok;
    case Ktx2File::Status::TooLarge:
        std::fprintf(stderr, "SceneLoader: KTX2 file '%s' is too large (%ux%u, %u levels)\n", path.c_str(),
                     file.pixelWidth, file.pixelHeight, file.levels);
        return Read::Missing;
    default: return Read::Missing;
    }
}

std::uint32_t SceneLoader::loadKTX2Texture(const std::string& path) const
{
    std::string bytes;
    const Read read = readContent(path, kMaxTextureFileBytes, bytes);
    if (read != Read::Ok) return 0;
    Ktx2File k;
    const Ktx2File::Status status = Ktx2File::parse(bytes, k);
    if (status == Ktx2File::Status::NotKtx2) return 0;
    const GLenum format = Ktx2File::glFormatFor(k.vkFormat);
    if (format == 0) {
        std::fprintf(stderr, "SceneLoader: unsupported KTX2 format %u in '%s'\n", k.vkFormat, path.c_str());
        return 0;
    }
    if (status == Ktx2File::Status::TooLarge)
        std::fprintf(stderr, "SceneLoader: KTX2 file '%s' is too large (%ux%u, %u levels)\n", path.c_str(),
                     k.pixelWidth, k.pixelHeight, k.levels);
    if (status != Ktx2File::Status::Ok) return 0;

    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    setMinFilterForLevels(GL_TEXTURE_2D, k);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    std::uint32_t w = k.pixelWidth, h = k.pixelHeight;
    unsigned long kilobytes = 0;
    for (std::uint32_t i = 0; i < k.levels; ++i) {
        const std::string_view level = k.levelBytes(bytes, i);
        glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), format, static_cast<GLsizei>(w),
                               static_cast<GLsizei>(h), 0, static_cast<GLsizei>(level.size()), level.data());
        kilobytes += static_cast<unsigned long>(level.size() / 1024);
        w = Ktx2File::nextLevelSide(w);
        h = Ktx2File::nextLevelSide(h);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    std::fprintf(stderr, "SceneLoader: loaded KTX2 texture '%s' (%ux%u, %u mips, %lu KB)\n", path.c_str(),
                 k.pixelWidth, k.pixelHeight, k.levels, kilobytes);
    return tex;
}

std::uint32_t SceneLoader::loadImageTexture(const std::string& path) const
{
    Image img;
    const Read read = decodeImage(path, true, img);
    if (read != Read::Ok) {
        if (read == Read::Missing) std::fprintf(stderr, "SceneLoader: failed to load texture '%s'\n", path.c_str());
        return 0;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.w, img.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

std::uint32_t SceneLoader::loadTextureFile(const std::string& path, bool reportKtx2Fallback) const
{
    if (endsWithKtx2(path)) {
        if (std::uint32_t tex = loadKTX2Texture(path)) return tex;
        if (reportKtx2Fallback)
            std::fprintf(stderr, "SceneLoader: KTX2 load failed for '%s', falling back\n", path.c_str());
    } else {
        // A compressed companion beside the image is preferred, silently.
        const std::size_t dot = path.rfind('.');
        const std::string companion = (dot == std::string::npos ? path : path.substr(0, dot)) + ".ktx2";
        if (std::uint32_t tex = loadKTX2Texture(companion)) return tex;
    }
    return loadImageTexture(path);
}

std::vector<std::size_t> SceneLoader::textureOwners(const SceneData& scene)
{
    std::vector<std::size_t> owners(scene.textures.size());
    std::unordered_map<std::string_view, std::size_t> first;
    for (std::size_t n = 0; n < scene.textures.size(); ++n)
        owners[n] = first.try_emplace(scene.textures[n], n).first->second;
    return owners;
}

void SceneLoader::loadTextures(SceneData& scene) const
{
    scene.gl_textures.resize(scene.textures.size(), 0);
    const std::vector<std::size_t> owners = textureOwners(scene);
    for (std::size_t n = 0; n < scene.textures.size(); ++n) loadOrShareTexture(scene, owners, n, true);
}

bool SceneLoader::loadOrShareTexture(SceneData& scene, const std::vector<std::size_t>& owners, std::size_t t,
                                     bool report) const
{
    if (owners[t] != t) {
        scene.gl_textures[t] = scene.gl_textures[owners[t]];
        return false;
    }
    if (std::uint32_t tex = loadTextureFile(scene.textures[t], report)) scene.gl_textures[t] = tex;
    return true;
}

void SceneLoader::loadTexture(SceneData& scene, int index) const
{
    if (index < 0 || std::size_t(index) >= scene.textures.size()) return;
    if (scene.gl_textures.size() < std::size_t(index) + 1) scene.gl_textures.resize(scene.textures.size(), 0);
    if (scene.gl_textures[index] != 0) return;
    if (std::uint32_t tex = loadTextureFile(scene.textures[index], false)) scene.gl_textures[index] = tex;
}

std::uint32_t SceneLoader::loadCubeMapFile(const std::string& path) const
{
    std::string bytes;
    Ktx2File k;
    if (readKtx2(path, bytes, k, false) != Read::Ok || k.vkFormat != 131 || k.faceCount != 6) return 0;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
    setMinFilterForLevels(GL_TEXTURE_CUBE_MAP, k);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    std::uint32_t w = k.pixelWidth, h = k.pixelHeight;
    for (std::uint32_t i = 0; i < k.levels; ++i) {
        const std::string_view level = k.levelBytes(bytes, i);
        const std::size_t slice = level.size() / 6;
        for (int j = 0; j < 6; ++j)
            glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + j, static_cast<GLint>(i), kBc1,
                                   static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, static_cast<GLsizei>(slice),
                                   level.data() + slice * j);
        w = Ktx2File::nextLevelSide(w);
        h = Ktx2File::nextLevelSide(h);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    std::fprintf(stderr, "SceneLoader: loaded KTX2 cubemap skybox '%s' (%ux%u)\n", path.c_str(), k.pixelWidth,
                 k.pixelHeight);
    return tex;
}

std::uint32_t SceneLoader::loadSkyboxCube(const std::string& skybox, const std::string& faces,
                                          bool& fromCubeFile) const
{
    fromCubeFile = false;
    const std::string* cubeFile = endsWithKtx2(skybox) ? &skybox : endsWithKtx2(faces) ? &faces : nullptr;
    if (cubeFile) {
        if (std::uint32_t tex = loadCubeMapFile(*cubeFile)) {
            fromCubeFile = true;
            return tex;
        }
    }

    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
    auto giveUp = [&tex]() -> std::uint32_t {
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glDeleteTextures(1, &tex);
        return 0;
    };
    if (!faces.empty()) {
        for (int i = 0; i < 6; ++i) {
            const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + i;
            const std::string base = faces + "/" + kFaceNames[i];
            std::string bytes;
            Ktx2File k;
            if (readKtx2(base + ".ktx2", bytes, k, true) == Read::Ok) {
                const std::string_view level = k.levelBytes(bytes, 0);
                glCompressedTexImage2D(target, 0, kBc1, static_cast<GLsizei>(k.pixelWidth),
                                       static_cast<GLsizei>(k.pixelHeight), 0, static_cast<GLsizei>(level.size()),
                                       level.data());
                continue;
            }
            Image img;
            const Read read = decodeImage(base + ".png", false, img);
            if (read != Read::Ok) {
                if (read == Read::Missing)
                    std::fprintf(stderr, "SceneLoader: failed to load skybox face '%s'\n", (base + ".png").c_str());
                return giveUp();
            }
            glTexImage2D(target, 0, GL_RGBA, img.w, img.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels);
        }
    } else {
        Image pano;
        const Read read = decodeImage(skybox, false, pano);
        if (read != Read::Ok) {
            if (read == Read::Missing) std::fprintf(stderr, "SceneLoader: failed to load skybox '%s'\n", skybox.c_str());
            return giveUp();
        }
        std::vector<unsigned char> face;
        for (int i = 0; i < 6; ++i) {
            panoramaFace(i, pano.pixels, pano.w, pano.h, face);
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_RGBA, kPanoramaFaceSide, kPanoramaFaceSide, 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, face.data());
        }
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    std::fprintf(stderr, "SceneLoader: loaded skybox cubemap (tex=%u)\n", tex);
    return tex;
}

void SceneLoader::loadSkybox(SceneData& scene, const std::string&) const
{
    if (scene.skybox.empty() && scene.skybox_faces.empty()) return;
    bool fromCubeFile = false;
    scene.skybox_texture = loadSkyboxCube(scene.skybox, scene.skybox_faces, fromCubeFile);
    if (scene.skybox_texture == 0 || fromCubeFile) return;
    for (SceneData::SkyboxVolume& volume : scene.skybox_volumes) {
        if (volume.path.empty() && volume.faces_path.empty()) continue;
        volume.gl_texture = loadSkyboxCube(volume.path, volume.faces_path, fromCubeFile);
        if (volume.gl_texture != 0)
            std::fprintf(stderr, "SceneLoader: loaded skybox volume '%s' (tex=%u)\n", volume.name.c_str(),
                         volume.gl_texture);
    }
}

void SceneLoader::releaseGL(SceneData& scene)
{
    // Textures named more than once share one GL name, deleted once: a
    // second delete could take a name the loader thread has made anew.
    std::vector<GLuint> names;
    auto take = [&names](std::uint32_t& name) {
        if (name != 0) names.push_back(name);
        name = 0;
    };
    for (std::uint32_t& name : scene.gl_textures) take(name);
    take(scene.skybox_texture);
    for (SceneData::SkyboxVolume& volume : scene.skybox_volumes) take(volume.gl_texture);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}
