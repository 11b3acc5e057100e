#pragma once

// OpenGL for the presenter and the webcam renderer. Functions of OpenGL 1.1
// are called directly from the system GL library; every later entry point is
// looked up by name once, by loadGLFunctions right after the context is made
// current, and kept in a process-wide pointer. The usual gl* names below are
// macros for those pointers, so include this header (never another GL header)
// wherever GL is called.

#include <GL/gl.h>
#include <GL/glext.h>

#define VH_GL_ENTRY_POINTS(X) \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
    X(PFNGLATTACHSHADERPROC, glAttachShader) \
    X(PFNGLBINDBUFFERPROC, glBindBuffer) \
    X(PFNGLBUFFERDATAPROC, glBufferData) \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
    X(PFNGLCREATESHADERPROC, glCreateShader) \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
    X(PFNGLDELETESHADERPROC, glDeleteShader) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
    X(PFNGLGENBUFFERSPROC, glGenBuffers) \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation) \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog) \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv) \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram) \
    X(PFNGLSHADERSOURCEPROC, glShaderSource) \
    X(PFNGLUNIFORM1FPROC, glUniform1f) \
    X(PFNGLUNIFORM1IPROC, glUniform1i) \
    X(PFNGLUNIFORM2FPROC, glUniform2f) \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays) \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage) \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers) \
    X(PFNGLUNIFORM3FPROC, glUniform3f) \
    X(PFNGLUNIFORM4FPROC, glUniform4f) \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) \
    X(PFNGLGENQUERIESPROC, glGenQueries) \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries) \
    X(PFNGLBEGINQUERYPROC, glBeginQuery) \
    X(PFNGLENDQUERYPROC, glEndQuery) \
    X(PFNGLGETQUERYOBJECTIVPROC, glGetQueryObjectiv) \
    X(PFNGLGETQUERYOBJECTUIVPROC, glGetQueryObjectuiv) \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D) \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap) \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv) \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv) \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv) \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv) \
    X(PFNGLGETFRAGDATALOCATIONPROC, glGetFragDataLocation)

#define VH_GL_DECLARE_POINTER(type, name) extern type vh_##name;
VH_GL_ENTRY_POINTS(VH_GL_DECLARE_POINTER)
#undef VH_GL_DECLARE_POINTER

#define glActiveTexture vh_glActiveTexture
#define glAttachShader vh_glAttachShader
#define glBindBuffer vh_glBindBuffer
#define glBufferData vh_glBufferData
#define glCompileShader vh_glCompileShader
#define glCreateProgram vh_glCreateProgram
#define glCreateShader vh_glCreateShader
#define glDeleteBuffers vh_glDeleteBuffers
#define glDeleteProgram vh_glDeleteProgram
#define glDeleteShader vh_glDeleteShader
#define glDisableVertexAttribArray vh_glDisableVertexAttribArray
#define glEnableVertexAttribArray vh_glEnableVertexAttribArray
#define glGenBuffers vh_glGenBuffers
#define glGetAttribLocation vh_glGetAttribLocation
#define glGetProgramInfoLog vh_glGetProgramInfoLog
#define glGetProgramiv vh_glGetProgramiv
#define glGetShaderInfoLog vh_glGetShaderInfoLog
#define glGetShaderiv vh_glGetShaderiv
#define glGetUniformLocation vh_glGetUniformLocation
#define glLinkProgram vh_glLinkProgram
#define glShaderSource vh_glShaderSource
#define glUniform1f vh_glUniform1f
#define glUniform1i vh_glUniform1i
#define glUniform2f vh_glUniform2f
#define glUseProgram vh_glUseProgram
#define glVertexAttribPointer vh_glVertexAttribPointer
#define glGenVertexArrays vh_glGenVertexArrays
#define glDeleteVertexArrays vh_glDeleteVertexArrays
#define glBindVertexArray vh_glBindVertexArray
#define glGenFramebuffers vh_glGenFramebuffers
#define glDeleteFramebuffers vh_glDeleteFramebuffers
#define glBindFramebuffer vh_glBindFramebuffer
#define glFramebufferTexture2D vh_glFramebufferTexture2D
#define glCheckFramebufferStatus vh_glCheckFramebufferStatus
#define glGenRenderbuffers vh_glGenRenderbuffers
#define glDeleteRenderbuffers vh_glDeleteRenderbuffers
#define glBindRenderbuffer vh_glBindRenderbuffer
#define glRenderbufferStorage vh_glRenderbufferStorage
#define glFramebufferRenderbuffer vh_glFramebufferRenderbuffer
#define glDrawBuffers vh_glDrawBuffers
#define glUniform3f vh_glUniform3f
#define glUniform4f vh_glUniform4f
#define glUniformMatrix4fv vh_glUniformMatrix4fv
#define glGenQueries vh_glGenQueries
#define glDeleteQueries vh_glDeleteQueries
#define glBeginQuery vh_glBeginQuery
#define glEndQuery vh_glEndQuery
#define glGetQueryObjectiv vh_glGetQueryObjectiv
#define glGetQueryObjectuiv vh_glGetQueryObjectuiv
#define glCompressedTexImage2D vh_glCompressedTexImage2D
#define glGenerateMipmap vh_glGenerateMipmap
#define glBlitFramebuffer vh_glBlitFramebuffer
#define glUniform1iv vh_glUniform1iv
#define glUniform1fv vh_glUniform1fv
#define glUniform3fv vh_glUniform3fv
#define glUniform4fv vh_glUniform4fv
#define glGetFragDataLocation vh_glGetFragDataLocation

// Looks every entry point up with SDL_GL_GetProcAddress and stores it.
void loadGLFunctions();

// Compiles one shader; on failure prints the compile log and returns 0.
GLuint compileShader(GLenum type, const char* source);

// Compiles and links a program from a vertex and a fragment source; on failure
// prints the compile or link log and returns 0. The shader objects are deleted
// in every case.
GLuint createShaderProgram(const char* vertexSource, const char* fragmentSource);

// Deletes a program; 0 is ignored.
void deleteShaderProgram(GLuint program);

// Deletes the object named and sets the name to 0; 0 is ignored.
void deleteTexture(GLuint& texture);
void deleteFramebuffer(GLuint& framebuffer);
