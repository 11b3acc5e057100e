#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ConfinedRoot.h"
#include "webcam/SceneData.h"

struct JsonValue;
struct Ktx2File;

// Reads webcam scene files into SceneData (the JSON scene description or the
// binary WCS2 form, either optionally in an LZ4-framed ".lz4" companion) and
// turns a scene's texture and skybox paths into GL textures (KTX2 or images
// decoded by stb_image).
//
// Every file is read through the loader's ConfinedRoot and never leaves its
// folder. Scene paths, and the texture and skybox paths resolved from scene
// files, are relative to the root's folder or begin with the root's own path
// (the game's root is "assets", its scene paths "assets/webcam/..."). Failures are a false result or a GL name of 0 with a
// diagnostic line; nothing throws. load() makes no GL call and may run on the
// background loader thread; the texture functions need a current GL context.
class SceneLoader {
public:
    // Largest scene file read from disk, and largest content an LZ4
    // companion may expand to.
    static constexpr std::uint64_t kMaxSceneFileBytes = 256ull << 20;
    static constexpr std::uint64_t kMaxDecompressedBytes = 256ull << 20;
    // Largest texture, cube map or image file read from disk, and the largest
    // decoded image (sides and pixel count) accepted before decoding.
    static constexpr std::uint64_t kMaxTextureFileBytes = 256ull << 20;
    static constexpr int kMaxImageSide = 16384;
    static constexpr std::uint64_t kMaxImagePixels = 64ull << 20;
    // Side of each cube face made from a panorama.
    static constexpr int kPanoramaFaceSide = 256;

    // `root` is the folder every file read lies in; its tag names the
    // component in refusals.
    explicit SceneLoader(ConfinedRoot root = ConfinedRoot("assets", "webcam"));

    // Fills `scene` (freshly default-constructed) from the scene file at
    // `path`, or from `path` + ".lz4" when that exists. On true the scene's
    // source_path is `path`.
    bool load(const std::string& path, SceneData& scene) const;

    // The scene content already in memory: WCS2 when it begins "WCS2",
    // otherwise JSON. `path` names the file in diagnostics; `folder` is what
    // relative paths inside are resolved against.
    static bool parseContent(const std::string& content, const std::string& path, const std::string& folder,
                             SceneData& scene);

    // Decompresses one or more concatenated LZ4 frames. Fails (one line
    // naming `path`) on a damaged or incomplete frame or when the output
    // would exceed `maxOutput`.
    static bool decompressLz4(std::string_view input, const std::string& path, std::string& out,
                              std::uint64_t maxOutput = kMaxDecompressedBytes);

    // The folder part of a scene path: everything before its last '/' or
    // '\\', "." when there is neither.
    static std::string sceneFolder(const std::string& path);

    // A path inside a scene file made relative to the scene folder: unchanged
    // when empty or beginning with '/', otherwise folder + "/" + path.
    static std::string resolveScenePath(const std::string& folder, const std::string& path);

    // The binary form.
    static bool loadWCS2(std::string_view content, const std::string& folder, SceneData& scene);
    static std::string tableString(const std::vector<std::string_view>& table, std::uint16_t ref);
    static std::string resolvePath(const std::vector<std::string_view>& table, const std::string& folder,
                                   std::uint16_t ref);
    static std::vector<std::string_view> splitStringTable(std::string_view table);

    // Reads the camera keys of a JSON object into an existing camera.
    static void parseCamera(const JsonValue& object, SceneCamera& camera);

    // Faces whose vertex indices lie outside the vertex list are dropped
    // (one line naming `path`) and the face groups rebuilt.
    static void dropFacesOutsideVertices(SceneData& scene, const std::string& path);

    // Textures and skyboxes (GL context current).
    std::uint32_t loadKTX2Texture(const std::string& path) const;
    // For each of the scene's textures, the first index naming the same
    // path: a file named more than once is loaded once and its GL name
    // shared.
    static std::vector<std::size_t> textureOwners(const SceneData& scene);
    void loadTextures(SceneData& scene) const;
    void loadTexture(SceneData& scene, int index) const;
    // Texture t of the scene (gl_textures as long as textures): one that
    // shares another's file (owners from textureOwners) takes that one's GL
    // name; otherwise its file is read, with a KTX2 fallback line when
    // report is set. True when a file was read.
    bool loadOrShareTexture(SceneData& scene, const std::vector<std::size_t>& owners, std::size_t t,
                            bool report) const;
    void loadSkybox(SceneData& scene, const std::string& basePath = std::string()) const;
    // Deletes every GL name the scene owns (textures, skybox, skybox-volume
    // cube maps) and sets each to 0.
    static void releaseGL(SceneData& scene);

    // What the scene file at `path` and its LZ4 companion look like on disk
    // (size, change time and file number of each, links not followed), to
    // tell whether either has changed; "refused" for a path the root
    // refuses. Reports nothing.
    std::string fileStamp(const std::string& path) const;

    const ConfinedRoot& root() const { return root_; }

private:
    enum class Read { Ok, Missing, Refused };
    // `path` as the root takes it.
    std::string_view contentRelative(const std::string& path) const;
    Read readContent(const std::string& path, std::uint64_t maxBytes, std::string& out) const;

    // A decoded image, 4 channels; `pixels` is freed with the object.
    struct Image;
    // Ok, Missing (or undecodable) or Refused (the refusal already reported).
    Read decodeImage(const std::string& path, bool flip, Image& image) const;
    Read readKtx2(const std::string& path, std::string& bytes, Ktx2File& file, bool firstLevelOnly) const;

    std::uint32_t loadTextureFile(const std::string& path, bool reportKtx2Fallback) const;
    std::uint32_t loadImageTexture(const std::string& path) const;
    std::uint32_t loadCubeMapFile(const std::string& path) const;
    // Steps shared by the scene's skybox and each skybox volume; `fromCubeFile`
    // tells whether a KTX2 cube map file made the texture.
    std::uint32_t loadSkyboxCube(const std::string& skybox, const std::string& faces, bool& fromCubeFile) const;

    ConfinedRoot root_;
};
