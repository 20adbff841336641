/*
 * Turns GLSL source into a linked program, passing each stage through Compile and then linking.
 * Every object sits in an owning handle from the moment it is created, so each early return frees
 * what was made so far. A GL context must be current on the calling thread.
 */
#include "engine/render/gles/GlObjects.h"

#include <vector>

namespace engine::gl {

namespace {

// The error pointer may be null, and its string is written only on failure.
Shader Compile(GLenum type, const char* source, std::string* error) {
    Shader shader(glCreateShader(type));
    if (!shader) {
        if (error) *error = "glCreateShader failed";
        return {};
    }
    glShaderSource(shader.get(), 1, &source, nullptr);
    glCompileShader(shader.get());
    GLint ok = GL_FALSE;
    glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader.get(), GL_INFO_LOG_LENGTH, &length);
        // GL may report a length of 0 for no log; one zeroed char still gives data() a valid empty
        // string.
        std::vector<char> log(std::size_t(length > 1 ? length : 1), '\0');
        glGetShaderInfoLog(shader.get(), GLsizei(log.size()), nullptr, log.data());
        if (error)
            *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        return {};
    }
    return shader;
}

}  // namespace

Program BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
    Shader vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return {};
    Shader fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    // Returning at the first failed stage keeps its message from being overwritten by a later one.
    if (!fs) return {};
    Program program(glCreateProgram());
    if (!program) {
        if (error) *error = "glCreateProgram failed";
        return {};
    }
    glAttachShader(program.get(), vs.get());
    glAttachShader(program.get(), fs.get());
    glLinkProgram(program.get());
    // Starting from GL_FALSE means a query that writes nothing counts as a failed link.
    GLint ok = GL_FALSE;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(std::size_t(length > 1 ? length : 1), '\0');
        glGetProgramInfoLog(program.get(), GLsizei(log.size()), nullptr, log.data());
        if (error) *error = std::string("link: ") + log.data();
        return {};
    }
    // The shaders stay alive as long as they are attached; detaching lets the Shader handles free them.
    glDetachShader(program.get(), vs.get());
    glDetachShader(program.get(), fs.get());
    return program;
}

}  // namespace engine::gl
