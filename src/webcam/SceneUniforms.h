#pragma once

#include <cstdint>

#include "core/GLFunctions.h"
#include "webcam/SceneData.h"

// Setting a uniform of a program by name; a name the program does not use
// (location -1) is skipped. Arrays are set whole, from element 0.
namespace SceneUniforms {

inline GLint location(std::uint32_t program, const char* name) { return glGetUniformLocation(program, name); }

inline void setInt(std::uint32_t program, const char* name, int v)
{
    const GLint loc = location(program, name);
    if (loc >= 0) glUniform1i(loc, v);
}
inline void setFloat(std::uint32_t program, const char* name, float v)
{
    const GLint loc = location(program, name);
    if (loc >= 0) glUniform1f(loc, v);
}
inline void setVec2(std::uint32_t program, const char* name, float x, float y)
{
    const GLint loc = location(program, name);
    if (loc >= 0) glUniform2f(loc, x, y);
}
inline void setVec3(std::uint32_t program, const char* name, const Float3& v)
{
    const GLint loc = location(program, name);
    if (loc >= 0) glUniform3f(loc, v[0], v[1], v[2]);
}
inline void setMat4(std::uint32_t program, const char* name, const Matrix4& m)
{
    const GLint loc = location(program, name);
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
}
inline void setIntArray(std::uint32_t program, const char* name, const int* v, int count)
{
    const GLint loc = location(program, name);
    if (loc >= 0 && count > 0) glUniform1iv(loc, count, v);
}
inline void setFloatArray(std::uint32_t program, const char* name, const float* v, int count)
{
    const GLint loc = location(program, name);
    if (loc >= 0 && count > 0) glUniform1fv(loc, count, v);
}
inline void setVec3Array(std::uint32_t program, const char* name, const Float3* v, int count)
{
    const GLint loc = location(program, name);
    if (loc >= 0 && count > 0) glUniform3fv(loc, count, v[0].data());
}
inline void setVec4Array(std::uint32_t program, const char* name, const float* v, int count)
{
    const GLint loc = location(program, name);
    if (loc >= 0 && count > 0) glUniform4fv(loc, count, v);
}
inline void setMat4Array(std::uint32_t program, const char* name, const Matrix4* m, int count)
{
    const GLint loc = location(program, name);
    if (loc >= 0 && count > 0) glUniformMatrix4fv(loc, count, GL_FALSE, m[0].data());
}

}  // namespace SceneUniforms
