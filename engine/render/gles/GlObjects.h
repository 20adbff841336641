#pragma once

// Owning handles for GL objects, used by the GLES device and the SDL platform layer. Each deletes its object
// on destruction and moves like a unique_ptr; a zero name means "nothing held".

#include <GLES3/gl3.h>

#include <string>
#include <utility>

namespace engine::gl {

template <void (*Delete)(GLuint)>
class Handle {
public:
    Handle() = default;
    explicit Handle(GLuint name) : mName(name) {}
    ~Handle() { Reset(); }
    Handle(Handle&& o) noexcept : mName(std::exchange(o.mName, 0)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            Reset();
            mName = std::exchange(o.mName, 0);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // The GL name (0 when empty).
    GLuint get() const { return mName; }
    // True when an object is held.
    explicit operator bool() const { return mName != 0; }
    // Deletes the held object.
    void Reset() {
        if (mName) Delete(mName);
        mName = 0;
    }

private:
    GLuint mName = 0;
};

// Deleters the handle types below are built from.
inline void DeleteBuffer(GLuint n) {
    glDeleteBuffers(1, &n);
}
inline void DeleteTexture(GLuint n) {
    glDeleteTextures(1, &n);
}
inline void DeleteVertexArray(GLuint n) {
    glDeleteVertexArrays(1, &n);
}
inline void DeleteShader(GLuint n) {
    glDeleteShader(n);
}
inline void DeleteProgram(GLuint n) {
    glDeleteProgram(n);
}
inline void DeleteFramebuffer(GLuint n) {
    glDeleteFramebuffers(1, &n);
}
inline void DeleteRenderbuffer(GLuint n) {
    glDeleteRenderbuffers(1, &n);
}

using Buffer = Handle<DeleteBuffer>;
using Texture = Handle<DeleteTexture>;
using VertexArray = Handle<DeleteVertexArray>;
using Shader = Handle<DeleteShader>;
using Program = Handle<DeleteProgram>;
using Framebuffer = Handle<DeleteFramebuffer>;
using Renderbuffer = Handle<DeleteRenderbuffer>;

// A new buffer object.
inline Buffer MakeBuffer() {
    GLuint n = 0;
    glGenBuffers(1, &n);
    return Buffer(n);
}
// A new texture object.
inline Texture MakeTexture() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return Texture(n);
}
// A new vertex array object.
inline VertexArray MakeVertexArray() {
    GLuint n = 0;
    glGenVertexArrays(1, &n);
    return VertexArray(n);
}

// A new framebuffer object.
inline Framebuffer MakeFramebuffer() {
    GLuint n = 0;
    glGenFramebuffers(1, &n);
    return Framebuffer(n);
}
// A new renderbuffer object.
inline Renderbuffer MakeRenderbuffer() {
    GLuint n = 0;
    glGenRenderbuffers(1, &n);
    return Renderbuffer(n);
}

// Compiles and links a vertex + fragment program; on failure returns an empty Program and the log in *error.
Program BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace engine::gl
