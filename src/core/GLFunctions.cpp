#include "core/GLFunctions.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#define VH_GL_DEFINE_POINTER(type, name) type vh_##name = nullptr;
VH_GL_ENTRY_POINTS(VH_GL_DEFINE_POINTER)
#undef VH_GL_DEFINE_POINTER

void loadGLFunctions()
{
#define VH_GL_LOAD(type, name) vh_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
    VH_GL_ENTRY_POINTS(VH_GL_LOAD)
#undef VH_GL_LOAD
}

GLuint compileShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    if (shader == 0) {
        std::fprintf(stderr, "Shader compile error:\n%s\n", "");
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;

    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
    std::fprintf(stderr, "Shader compile error:\n%s\n", log.data());
    glDeleteShader(shader);
    return 0;
}

GLuint createShaderProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    if (vs == 0) return 0;
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
        std::fprintf(stderr, "Shader link error:\n%s\n", log.data());
        glDeleteProgram(program);
        program = 0;
    }
    // A linked program keeps working without its shader objects.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

void deleteShaderProgram(GLuint program)
{
    if (program != 0) glDeleteProgram(program);
}

void deleteTexture(GLuint& texture)
{
    if (texture != 0) glDeleteTextures(1, &texture);
    texture = 0;
}

void deleteFramebuffer(GLuint& framebuffer)
{
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
}
