#pragma once

#include "webcam/SceneData.h"

// Vector and 4x4 matrix helpers of the webcam passes. Matrices are column-major
// (element (row r, column c) at index c * 4 + r), as GL takes them untransposed.

Float3 add(const Float3& a, const Float3& b);
Float3 sub(const Float3& a, const Float3& b);
Float3 scale(const Float3& a, float s);
float dot(const Float3& a, const Float3& b);
Float3 cross(const Float3& a, const Float3& b);
float length(const Float3& a);
// Divides by the length only when it is above 1e-8; shorter vectors stay as they are.
Float3 normalized(const Float3& a);

Matrix4 identityMatrix();
// a x b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
// m x (p, w); all four components.
std::array<float, 4> transform(const Matrix4& m, const Float3& p, float w);
// Upper-left 3x3 of m times v.
Float3 transformDirection(const Matrix4& m, const Float3& v);

// The view matrix with rows (right, -right.eye), (up, -up.eye),
// (-forward, forward.eye), (0, 0, 0, 1).
Matrix4 viewFromBasis(const Float3& right, const Float3& up, const Float3& forward, const Float3& eye);
Matrix4 lookAt(const Float3& eye, const Float3& centre, const Float3& up);
// Vertical field of view in degrees.
Matrix4 perspective(float fovDegrees, float aspect, float nearZ, float farZ);
Matrix4 orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
// The general inverse by cofactors; false (out untouched) when |det| < 1e-10.
bool invertMatrix(const Matrix4& m, Matrix4& out);

// Degrees to radians with the renderer's pi (3.1415927).
float radians(float degrees);

// The scene's active camera: cameras[active_camera] when that entry exists,
// otherwise the scene's own camera.
const SceneCamera& activeCamera(const SceneData& scene);
