#pragma once

#include <cstddef>
#include <string>

#include "webcam/SceneData.h"

// Flat-shaded, untextured geometry for the scenes built in code: quads,
// triangles and boxes appended to a SceneData under construction, and the
// editing steps the scene builders apply to what a primitive just appended.
//
// Colours are given as sRGB components and stored in the faces in linear
// form; vertex colours stay white. Normals are stored as given (never
// computed or normalised), and corners keep the order they are given in.

// The sRGB transfer function, per component: linear below 0.04045
// (inclusive), else ((c + 0.055) / 1.055) ^ 2.4; values above 1 are accepted.
float srgbToLinear(float c);
Float3 srgbToLinear(const Float3& c);

// Four vertices p0..p3 and the faces (n, n+1, n+2) and (n, n+2, n+3), n being
// the vertex count before the call.
void addQuad(SceneData& scene, const Float3& p0, const Float3& p1, const Float3& p2, const Float3& p3,
             const Float3& normal, const Float3& srgb);

// Three vertices and the face (n, n+1, n+2).
void addTriangle(SceneData& scene, const Float3& p0, const Float3& p1, const Float3& p2, const Float3& normal,
                 const Float3& srgb);

// The five visible faces (front, back, right, left, top; no bottom) of the
// box spanning x cx - hx .. cx + hx, y y0 .. y0 + 2 hy (the vertical argument
// is the base) and z cz - hz .. cz + hz; the sides are shaded 1, 0.9, 0.85,
// 0.75 and 1 in sRGB before decoding. 20 vertices, 10 faces.
void addBox(SceneData& scene, float cx, float y0, float cz, float hx, float hy, float hz, const Float3& srgb);

// addBox given by its extents: x x0..x1, y y0..y1, z z0..z1.
void addBoxSpan(SceneData& scene, float x0, float x1, float y0, float y1, float z0, float z1, const Float3& srgb);

// Sets the group of every face from `firstFace` to the end; with `record` the
// faces are also listed in the scene's group_faces, with `hide` the group is
// hidden.
void tagFaces(SceneData& scene, std::size_t firstFace, const std::string& group, bool record, bool hide);

// Sets the emissive value (stored as given) of every vertex from `firstVertex`
// to the end.
void glowVertices(SceneData& scene, std::size_t firstVertex, const Float3& emissive);

// The floor material pass: every vertex lying on the floor (pos y below 0.01)
// and facing up (normal y above 0.9) gets `roughness`, and metallic 0 when
// `clearMetallic` is set.
void applyFloorMaterial(SceneData& scene, float roughness, bool clearMetallic);
