#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// One webcam scene in memory: geometry, materials, lights, cameras, probes,
// mirrors, portals and skyboxes, the settings of the frame it produces, and
// the run-time state the renderer and the scripts attach to it.
//
// Plain aggregates with value semantics. Field names that match a key of the
// JSON scene description are spelled like that key. A scene changes hands by
// move; its GL names belong to it, so copying them would make two owners.

using Float2 = std::array<float, 2>;
using Float3 = std::array<float, 3>;
// A 4x4 matrix, 16 floats in column-major order (uploaded to GL untransposed).
using Matrix4 = std::array<float, 16>;

// 19 floats in this order; also the layout of a WCS2 vertex record.
struct SceneVertex {
    Float3 pos{0.f, 0.f, 0.f};
    Float3 normal{0.f, 0.f, 0.f};
    Float3 color{1.f, 1.f, 1.f};
    Float3 emissive{0.f, 0.f, 0.f};   // added unlit; scales an emissive texture
    Float2 uv{0.f, 0.f};              // texture, texture_pbr, texture_emissive
    Float2 uv2{0.f, 0.f};             // texture2 (light map)
    float refractive_index = 0.f;     // 0 opaque, above 0 refracts like glass
    float metallic = 0.f;
    float roughness = 1.f;
};

// One triangle.
struct SceneFace {
    std::array<std::int32_t, 3> v{0, 0, 0};   // indices into SceneData::vertices
    Float3 color{-1.f, -1.f, -1.f};           // first component >= 0 replaces the vertex colours
    std::int32_t texture = -1;                // indices into SceneData::textures; -1 none
    std::int32_t texture2 = -1;
    std::int32_t texture_pbr = -1;
    std::int32_t texture_emissive = -1;
    std::string group;                        // empty: no group
    bool alpha = false;                       // the face's group is drawn blended
};

struct SceneLight {
    enum Type : std::int32_t { Point = 0, Directional = 1, Spot = 2 };
    std::int32_t type = Point;
    Float3 pos{0.f, 0.f, 0.f};
    Float3 dir{0.f, 0.f, 0.f};
    Float3 color{0.f, 0.f, 0.f};
    float intensity = 1.f;
    float cone_inner = 30.f;   // degrees from the axis
    float cone_outer = 40.f;
};

struct SceneCamera {
    std::string name;
    Float3 pos{0.f, 0.f, 0.f};
    Float3 target{0.f, 0.f, 0.f};
    Float3 up{0.f, 1.f, 0.f};
    float fov = 60.f;   // vertical, degrees
    float near = 0.1f;
    float far = 50.f;
};

struct SceneData {
    struct Probe {
        Float3 pos{0.f, 0.f, 0.f};
        Float3 box_min{0.f, 0.f, 0.f};
        Float3 box_max{0.f, 0.f, 0.f};
        std::vector<std::string> exclude_groups;
    };
    struct Mirror {
        std::string group;
        Float3 normal{0.f, 0.f, 0.f};
        float distance = 0.f;       // plane: dot(normal, x) = distance
        float reflectivity = 0.f;
    };
    struct Portal {
        std::string group;
        Float3 entry_pos{0.f, 0.f, 0.f};
        Float3 entry_dir{0.f, 0.f, 0.f};
        Float3 entry_up{0.f, 0.f, 0.f};
        Float3 exit_pos{0.f, 0.f, 0.f};
        Float3 exit_dir{0.f, 0.f, 0.f};
        Float3 exit_up{0.f, 0.f, 0.f};
        float opacity = 0.f;
    };
    struct SkyboxVolume {
        std::string name;
        std::string path;
        std::string faces_path;
        std::uint32_t gl_texture = 0;
        Float3 box_min{0.f, 0.f, 0.f};
        Float3 box_max{0.f, 0.f, 0.f};
    };

    std::string name;
    std::string label;
    std::string source_path;   // the plain scene file path; empty for built-in scenes
    std::int32_t width = 480;
    std::int32_t height = 360;
    float refresh_interval = 0.f;
    bool color_quantize = false;
    bool jpeg_blocks = false;
    bool scanlines = false;
    bool noise = false;
    bool timestamp = false;
    float bloom_strength = 0.3f;
    float exposure = 1.0f;
    Float3 atmos_color{0.4f, 0.6f, 1.0f};
    float atmos_strength = 1.0f;
    float atmos_power = 3.0f;
    std::vector<SceneVertex> vertices;
    std::vector<SceneFace> faces;
    std::vector<SceneLight> lights;
    SceneCamera camera;
    std::vector<SceneCamera> cameras;
    std::int32_t active_camera = 0;
    Float3 ambient{0.05f, 0.05f, 0.07f};
    std::vector<Probe> probes;
    std::vector<std::string> textures;         // resolved against the scene file's folder
    std::vector<std::uint32_t> gl_textures;    // one per texture once loaded; 0 = failed
    std::map<std::string, std::vector<std::int32_t>> group_faces;
    std::vector<Mirror> mirrors;
    std::vector<Portal> portals;
    std::string skybox;
    std::string skybox_faces;
    std::uint32_t skybox_texture = 0;
    std::vector<SkyboxVolume> skybox_volumes;
    std::set<std::string> hidden_groups;
    std::map<std::string, Matrix4> group_transforms;
};
