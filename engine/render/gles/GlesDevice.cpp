// The GLES 3 device: sky, then solid and translucent meshes (float or packed grid streams), then the UI,
// with GPU copies of meshes and textures kept by address and uploaded again when their version moves.
// Easy to get wrong: an entry whose owner has expired belongs to a dead object at a reused address, so it
// is dropped before the lookup counts, and every list is checked before upload, as GL reports no bad index.
#include "engine/render/gles/GlesDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/gles/GlObjects.h"
#include "engine/render/Projection.h"

namespace engine {

namespace {

const char* MeshVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec2 vUv;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vUv = aUv;
    vNormal = uNormalMatrix * aNormal;
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// Distance fog is worked out per fragment from the world position: per-vertex distances would bend
// across big triangles.
const char* MeshFragmentShader = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec3 vNormal;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform vec4 uTint;
uniform bool uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uAlphaClip;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * uTint;
    if (c.a < uAlphaClip) discard;
    if (uLit) {
        vec3 n = normalize(vNormal);
        c.rgb *= min(uAmbient + uLightColor * max(dot(n, uToLight), 0.0), vec3(1.0));
    }
    if (uFogRange.y > 0.0) {
        float d = distance(vWorld, uCameraPosition);
        float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
        c.rgb = mix(c.rgb, uFogColor, f);
    }
    fragColor = c;
}
)";

// Packed grid meshes (chunks): whole positions and a side index per vertex, 16-bit uvs, and a shade per
// corner. So that steps and edges read at a glance, each side has its own brightness (top brightest, bottom
// darkest), corners darken with the blocks around them, and an edge where the surface turns into air gets a
// thin darker line. The line needs the spot within the face: the fraction of the mesh-space position along
// the face's two axes ((y, z) for x sides, (x, z) for y, (x, y) for z); the corner flags, the same on both
// corners of an edge, interpolate to that edge's flag near it.
const char* GridVertexShader = R"(#version 300 es
layout(location = 0) in vec4 aPacked;
layout(location = 1) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec2 vUv;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec2 vEdge;
out float vShade;
flat out int vSide;
const vec3 kNormals[6] = vec3[6](vec3(1.0, 0.0, 0.0), vec3(-1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0),
                                 vec3(0.0, -1.0, 0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, -1.0));
const float kSideLight[6] = float[6](0.84, 0.84, 1.0, 0.55, 0.7, 0.7);
const float kCorner[4] = float[4](1.0, 0.8, 0.66, 0.52);
void main() {
    int info = int(aPacked.w + 0.5);
    int side = min(info & 7, 5);
    vec4 world = uModel * vec4(aPacked.xyz, 1.0);
    vUv = aUv;
    vNormal = uNormalMatrix * kNormals[side];
    vWorld = world.xyz;
    vLocal = aPacked.xyz;
    vEdge = vec2(float((info >> 5) & 1), float((info >> 6) & 1));
    vShade = kSideLight[side] * kCorner[(info >> 3) & 3];
    vSide = side;
    gl_Position = uViewProjection * world;
}
)";

const char* GridFragmentShader = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
in vec2 vEdge;
in float vShade;
flat in int vSide;
uniform sampler2D uTexture;
uniform vec4 uTint;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uAlphaClip;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * uTint;
    if (c.a < uAlphaClip) discard;
    vec3 n = normalize(vNormal);
    c.rgb *= min(uAmbient + uLightColor * max(dot(n, uToLight), 0.0), vec3(1.0));
    vec2 st = vSide < 2 ? vLocal.yz : (vSide < 4 ? vLocal.xz : vLocal.xy);
    vec2 f = fract(st);
    vec2 d = min(f, 1.0 - f);
    vec2 line = vec2(1.0) - smoothstep(vec2(0.02), vec2(0.06), d);
    float edge = max(line.x * vEdge.x, line.y * vEdge.y);
    c.rgb *= vShade * (1.0 - 0.45 * edge);
    if (uFogRange.y > 0.0) {
        float dist = distance(vWorld, uCameraPosition);
        float fog = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
        c.rgb = mix(c.rgb, uFogColor, fog);
    }
    fragColor = c;
}
)";

// One triangle that covers the screen, made from gl_VertexID so it needs no buffer.
const char* SkyVertexShader = R"(#version 300 es
out float vHeight;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* SkyFragmentShader = R"(#version 300 es
precision mediump float;
in float vHeight;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() { fragColor = mix(uBottom, uTop, clamp(vHeight, 0.0, 1.0)); }
)";

const char* UiVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* UiFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

struct MeshVertex {
    float position[3];
    float uv[2];
    float normal[3];
};

struct MeshEntry {
    std::weak_ptr<const Mesh> owner;
    std::uint64_t version = 0;
    gl::VertexArray vao;
    gl::Buffer vertices;
    gl::Buffer indices;
    GLsizei indexCount = 0;
    GLenum indexType = GL_UNSIGNED_INT;
    bool valid = false;
    bool lit = false;
    bool packed = false;  // drawn with the grid program from a PackedMesh
};

struct TextureEntry {
    std::weak_ptr<const Texture2D> owner;
    std::uint64_t version = 0;
    gl::Texture texture;
    int width = -1, height = -1;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
    bool valid = false;
};

void SetSampling(FilterMode filter, TextureWrapMode wrap) {
    const GLint f = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint w = wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
}

void SetColor(GLint location, Color c) {
    glUniform4f(location, c.r, c.g, c.b, c.a);
}

}  // namespace

struct GlesDevice::Impl {
    std::string renderer;
    GLint maxTextureSize = 0;

    // The float and the packed mesh programs take the same uniforms.
    struct MeshUniforms {
        GLint model, viewProjection, normalMatrix, texture, tint, lit, toLight, lightColor, ambient,
            alphaClip, cameraPosition, fogColor, fogRange;
    };
    gl::Program meshProgram, gridProgram, skyProgram, uiProgram;
    MeshUniforms mesh{}, grid{};
    GLint skyTop = -1, skyBottom = -1;
    GLint uiScreenSize = -1, uiTexture = -1;

    gl::VertexArray skyVao;
    gl::VertexArray uiVao;
    // The quad pattern 0 1 2, 2 3 0 (+4 per quad) for every 16-bit vertex: packed meshes without indices of
    // their own (chunk meshes) all draw with it. Made at the first such mesh.
    gl::Buffer quadIndices;
    gl::Buffer uiVertices, uiIndices;
    gl::Texture white;

    std::unordered_map<const Mesh*, MeshEntry> meshes;
    std::unordered_map<const Texture2D*, TextureEntry> textures;
    int glErrorReports = 0;

    MeshEntry* PrepareMesh(const std::shared_ptr<const Mesh>& mesh, RenderStats& stats);
    void UploadPacked(MeshEntry& e, const Mesh& m, GLenum usage);
    void SetFrameUniforms(GLuint program, const MeshUniforms& u, const DrawList& list, int width, int height);
    GLuint PrepareTexture(const std::shared_ptr<const Texture2D>& texture, RenderStats& stats);
    void DrawSky(const DrawEnvironment& env, RenderStats& stats);
    void DrawMeshes(const DrawList& list, int width, int height, RenderStats& stats);
    void DrawUi(const UiDrawList& ui, int width, int height, RenderStats& stats);
};

// Meshes are plain data any code may change, so the device keeps its copy keyed by the mesh's address and
// re-uploads when the version moves; lists are checked before the upload because a bad index would make
// the GPU read outside the buffer, which GL does not report.
MeshEntry* GlesDevice::Impl::PrepareMesh(const std::shared_ptr<const Mesh>& mesh, RenderStats& stats) {
    auto it = meshes.find(mesh.get());
    // An expired owner means the address now belongs to a new mesh: start over.
    if (it != meshes.end() && it->second.owner.expired()) {
        meshes.erase(it);
        it = meshes.end();
    }
    if (it == meshes.end()) {
        MeshEntry e;
        e.owner = mesh;
        e.version = mesh->version + 1;  // anything but the current version forces the first upload
        e.vao = gl::MakeVertexArray();
        e.vertices = gl::MakeBuffer();
        e.indices = gl::MakeBuffer();
        it = meshes.emplace(mesh.get(), std::move(e)).first;
    }
    MeshEntry& e = it->second;
    if (e.version == mesh->version) return e.valid ? &e : nullptr;

    e.version = mesh->version;
    e.valid = false;
    const Mesh& m = *mesh;
    const std::size_t n = m.vertices.size();
    std::string problem;
    if (m.triangles.size() % 3 != 0)
        problem = std::to_string(m.triangles.size()) + " indices is not whole triangles";
    else if (!m.uv.empty() && m.uv.size() != n)
        problem = "uv count differs from vertex count";
    else if (!m.normals.empty() && m.normals.size() != n)
        problem = "normal count differs from vertex count";
    else
        for (int i : m.triangles)
            if (i < 0 || std::size_t(i) >= n) {
                problem = "index " + std::to_string(i) + " outside " + std::to_string(n) + " vertices";
                break;
            }
    if (problem.empty() && m.PackedOnly())
        for (std::uint16_t i : m.packed.indices)
            if (i >= m.packed.vertices.size()) {
                problem = "packed index " + std::to_string(i) + " outside " +
                          std::to_string(m.packed.vertices.size()) + " vertices";
                break;
            }
    if (!problem.empty()) {
        // Logged once per version: a broken chunk mesh must not flood the log every frame.
        Log::Error("GlesDevice: mesh not drawn: " + problem);
        return nullptr;
    }

    const GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    if (m.HasPacked()) {
        UploadPacked(e, m, usage);
        ++stats.meshUploads;
        return e.valid ? &e : nullptr;
    }
    std::vector<MeshVertex> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        MeshVertex& v = data[i];
        v.position[0] = m.vertices[i].x, v.position[1] = m.vertices[i].y, v.position[2] = m.vertices[i].z;
        Vector2 uv = m.uv.empty() ? Vector2{} : m.uv[i];
        v.uv[0] = uv.x, v.uv[1] = uv.y;
        Vector3 nr = m.normals.empty() ? Vector3{} : m.normals[i];
        v.normal[0] = nr.x, v.normal[1] = nr.y, v.normal[2] = nr.z;
    }
    std::vector<GLuint> idx(m.triangles.begin(), m.triangles.end());

    glBindVertexArray(e.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, e.vertices.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(MeshVertex)), data.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.indices.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(GLuint)), idx.data(), usage);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);

    e.indexCount = GLsizei(idx.size());
    e.indexType = GL_UNSIGNED_INT;
    e.lit = !m.normals.empty();
    e.packed = false;
    e.valid = e.indexCount > 0;
    ++stats.meshUploads;
    return e.valid ? &e : nullptr;
}

// A packed mesh was laid out by its builder the way the buffer holds it: the upload is two copies.
void GlesDevice::Impl::UploadPacked(MeshEntry& e, const Mesh& m, GLenum usage) {
    const PackedMesh& p = m.packed;
    constexpr std::size_t kMaxQuads = 65536 / 4;
    const bool quads = p.quads();
    if (quads && p.vertices.size() > kMaxQuads * 4) {
        Log::Error("GlesDevice: mesh not drawn: " + std::to_string(p.vertices.size()) +
                   " packed vertices exceed 16-bit indices");
        e.valid = false;
        return;
    }
    if (quads && !quadIndices.get()) {
        std::vector<std::uint16_t> idx(kMaxQuads * 6);
        for (std::size_t q = 0; q < kMaxQuads; ++q) {
            const auto b = std::uint16_t(q * 4);
            const std::uint16_t pattern[6] = {
                b, std::uint16_t(b + 1), std::uint16_t(b + 2), std::uint16_t(b + 2), std::uint16_t(b + 3), b};
            std::copy(pattern, pattern + 6, idx.begin() + std::ptrdiff_t(q * 6));
        }
        quadIndices = gl::MakeBuffer();
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices.get());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint16_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    glBindVertexArray(e.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, e.vertices.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.vertices.size() * sizeof(PackedVertex)), p.vertices.data(),
                 usage);
    if (quads) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices.get());
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.indices.get());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(p.indices.size() * sizeof(std::uint16_t)),
                     p.indices.data(), usage);
    }
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(PackedVertex),
                          reinterpret_cast<const void*>(offsetof(PackedVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_UNSIGNED_SHORT, GL_TRUE, sizeof(PackedVertex),
                          reinterpret_cast<const void*>(offsetof(PackedVertex, u)));
    glDisableVertexAttribArray(2);
    glBindVertexArray(0);
    e.indexCount = GLsizei(p.indexCount());
    e.indexType = GL_UNSIGNED_SHORT;
    e.lit = true;
    e.packed = true;
    e.valid = e.indexCount > 0;
}

void GlesDevice::Impl::SetFrameUniforms(GLuint program, const MeshUniforms& u, const DrawList& list, int width,
                                        int height) {
    const DrawCamera& cam = list.camera;
    const DrawEnvironment& env = list.environment;
    const Matrix4x4 viewProjection = cam.Projection(width, height) * cam.View();
    const Vector3 toLight = (-env.lightDirection).normalized();
    const bool fog = env.fog && env.fogEnd > 0;
    glUseProgram(program);
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, viewProjection.m);
    glUniform3f(u.toLight, toLight.x, toLight.y, toLight.z);
    glUniform3f(u.lightColor, env.lightColor.r, env.lightColor.g, env.lightColor.b);
    glUniform3f(u.ambient, env.ambientColor.r, env.ambientColor.g, env.ambientColor.b);
    glUniform3f(u.cameraPosition, cam.position.x, cam.position.y, cam.position.z);
    glUniform3f(u.fogColor, env.fogColor.r, env.fogColor.g, env.fogColor.b);
    glUniform2f(u.fogRange, fog ? env.fogEnd * env.fogStartFraction : 0.0f, fog ? env.fogEnd : 0.0f);
    glUniform1i(u.texture, 0);
}

// Textures are cached like meshes. The same size rewrites the storage in place instead of making new;
// one larger than the GPU takes draws white and is reported once per size, so a bad picture never stops
// the frame.
GLuint GlesDevice::Impl::PrepareTexture(const std::shared_ptr<const Texture2D>& texture, RenderStats& stats) {
    if (!texture || texture->width() == 0 || texture->height() == 0) return white.get();
    auto it = textures.find(texture.get());
    if (it != textures.end() && it->second.owner.expired()) {
        textures.erase(it);
        it = textures.end();
    }
    if (it == textures.end()) {
        TextureEntry e;
        e.owner = texture;
        e.version = texture->version() + 1;
        e.texture = gl::MakeTexture();
        it = textures.emplace(texture.get(), std::move(e)).first;
    }
    TextureEntry& e = it->second;
    const Texture2D& t = *texture;
    if (e.version != t.version() || e.width != t.width() || e.height != t.height()) {
        e.version = t.version();
        if (t.width() > maxTextureSize || t.height() > maxTextureSize) {
            if (e.width != t.width() || e.height != t.height())
                Log::Error("GlesDevice: texture " + std::to_string(t.width()) + " x " +
                           std::to_string(t.height()) + " is larger than the GPU allows (" +
                           std::to_string(maxTextureSize) + "); drawn white");
            e.width = t.width(), e.height = t.height();
            e.valid = false;
            return white.get();
        }
        glBindTexture(GL_TEXTURE_2D, e.texture.get());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (e.valid && e.width == t.width() && e.height == t.height())
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            t.GetPixels32().data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         t.GetPixels32().data());
        e.width = t.width(), e.height = t.height();
        e.filter = t.filterMode, e.wrap = t.wrapMode;
        SetSampling(e.filter, e.wrap);
        e.valid = true;
        ++stats.textureUploads;
        return e.texture.get();
    }
    if (!e.valid) return white.get();
    if (e.filter != t.filterMode || e.wrap != t.wrapMode) {
        glBindTexture(GL_TEXTURE_2D, e.texture.get());
        e.filter = t.filterMode, e.wrap = t.wrapMode;
        SetSampling(e.filter, e.wrap);
    }
    return e.texture.get();
}

// Drawn first with depth writes off, so every mesh of the world covers it.
void GlesDevice::Impl::DrawSky(const DrawEnvironment& env, RenderStats& stats) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram.get());
    SetColor(skyTop, env.skyTop);
    SetColor(skyBottom, env.skyBottom);
    glBindVertexArray(skyVao.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.skyDraws;
    ++stats.drawCalls;
    ++stats.triangles;
}

void GlesDevice::Impl::DrawMeshes(const DrawList& list, int width, int height, RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Our meshes wind clockwise seen from the front (world space is left-handed).
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Both programs get the frame's camera, light and fog once; each draw then only binds the one it needs.
    SetFrameUniforms(gridProgram.get(), grid, list, width, height);
    SetFrameUniforms(meshProgram.get(), mesh, list, width, height);
    GLuint current = meshProgram.get();
    glActiveTexture(GL_TEXTURE0);

    // Solid meshes first; translucent ones then blend over them, tested against depth but not writing it.
    for (const bool translucentPass : {false, true}) {
        if (translucentPass) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        for (const MeshDraw& d : list.meshes) {
            if (d.translucent != translucentPass || !IsDrawable(d)) continue;
            MeshEntry* e = PrepareMesh(d.mesh, stats);
            if (!e) continue;
            const GLuint tex = PrepareTexture(d.texture, stats);
            glBindTexture(GL_TEXTURE_2D, tex);
            if (d.cullBackFaces)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            const GLuint program = e->packed ? gridProgram.get() : meshProgram.get();
            if (program != current) glUseProgram(current = program);
            const MeshUniforms& u = e->packed ? grid : mesh;
            // Normals go through the inverse transpose so scaled objects keep unit-facing light.
            const Matrix4x4 nm = Transpose(Inverse(d.model));
            const float normal3[9] = {nm.at(0, 0), nm.at(1, 0), nm.at(2, 0), nm.at(0, 1), nm.at(1, 1),
                                      nm.at(2, 1), nm.at(0, 2), nm.at(1, 2), nm.at(2, 2)};
            glUniformMatrix4fv(u.model, 1, GL_FALSE, d.model.m);
            glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normal3);
            SetColor(u.tint, d.tint);
            glUniform1i(u.lit, e->lit ? 1 : 0);
            // Below zero no alpha is ever under it, so the discard never fires.
            glUniform1f(u.alphaClip, d.alphaClip ? 0.5f : -1.0f);
            glBindVertexArray(e->vao.get());
            glDrawElements(GL_TRIANGLES, e->indexCount, e->indexType, nullptr);
            ++stats.meshDraws;
            ++stats.drawCalls;
            stats.triangles += std::size_t(e->indexCount / 3);
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// The canvases go up as one stream buffer a frame; each command only moves the index window, the texture
// and the scissor of a scroll view.
void GlesDevice::Impl::DrawUi(const UiDrawList& ui, int width, int height, RenderStats& stats) {
    if (ui.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha keeps adding up toward 1, so a read-back of an opaque frame stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram.get());
    glUniform2f(uiScreenSize, float(width), float(height));
    glUniform1i(uiTexture, 0);
    glActiveTexture(GL_TEXTURE0);

    glBindVertexArray(uiVao.get());
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui.vertices().size() * sizeof(UiVertex)), ui.vertices().data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndices.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ui.indices().size() * sizeof(std::uint32_t)),
                 ui.indices().data(), GL_STREAM_DRAW);

    bool scissorOn = false;
    for (const UiCommand& c : ui.commands()) {
        if (c.indexCount == 0) continue;
        if (c.scissor) {
            if (c.scissor->width <= 0 || c.scissor->height <= 0) continue;
            if (!scissorOn) glEnable(GL_SCISSOR_TEST), scissorOn = true;
            glScissor(c.scissor->x, c.scissor->y, c.scissor->width, c.scissor->height);
        } else if (scissorOn) {
            glDisable(GL_SCISSOR_TEST), scissorOn = false;
        }
        glBindTexture(GL_TEXTURE_2D, PrepareTexture(c.texture, stats));
        glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(std::uintptr_t(c.firstIndex) * sizeof(std::uint32_t)));
        ++stats.uiDrawCalls;
        ++stats.drawCalls;
        stats.triangles += c.indexCount / 3;
    }
    if (scissorOn) glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

GlesDevice::GlesDevice() : mImpl(std::make_unique<Impl>()) {}
GlesDevice::~GlesDevice() = default;

// The shaders are ES 3 only, and a desktop GL context names its version without the "OpenGL ES" prefix:
// anything else is refused here, and the game loop falls back to the null device.
std::unique_ptr<GlesDevice> GlesDevice::Create() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2 || major < 3) {
        Log::Error(std::string("GlesDevice: needs a current OpenGL ES 3.0 context, have ") +
                   (version ? version : "none"));
        return nullptr;
    }
    std::unique_ptr<GlesDevice> device(new GlesDevice());
    Impl& d = *device->mImpl;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    d.renderer = renderer ? renderer : "";
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &d.maxTextureSize);

    // Built in a chain so the first failure's log is the one reported.
    std::string error;
    d.meshProgram = gl::BuildProgram(MeshVertexShader, MeshFragmentShader, &error);
    if (d.meshProgram) d.gridProgram = gl::BuildProgram(GridVertexShader, GridFragmentShader, &error);
    if (d.gridProgram) d.skyProgram = gl::BuildProgram(SkyVertexShader, SkyFragmentShader, &error);
    if (d.skyProgram) d.uiProgram = gl::BuildProgram(UiVertexShader, UiFragmentShader, &error);
    if (!d.uiProgram) {
        Log::Error("GlesDevice: shader build failed: " + error);
        return nullptr;
    }
    auto uniforms = [](GLuint p) {
        auto u = [p](const char* name) { return glGetUniformLocation(p, name); };
        return Impl::MeshUniforms{u("uModel"),     u("uViewProjection"), u("uNormalMatrix"),
                                  u("uTexture"),   u("uTint"),           u("uLit"),
                                  u("uToLight"),   u("uLightColor"),     u("uAmbient"),
                                  u("uAlphaClip"), u("uCameraPosition"), u("uFogColor"),
                                  u("uFogRange")};
    };
    d.mesh = uniforms(d.meshProgram.get());
    d.grid = uniforms(d.gridProgram.get());
    d.skyTop = glGetUniformLocation(d.skyProgram.get(), "uTop");
    d.skyBottom = glGetUniformLocation(d.skyProgram.get(), "uBottom");
    d.uiScreenSize = glGetUniformLocation(d.uiProgram.get(), "uScreenSize");
    d.uiTexture = glGetUniformLocation(d.uiProgram.get(), "uTexture");

    d.skyVao = gl::MakeVertexArray();
    d.uiVao = gl::MakeVertexArray();
    d.uiVertices = gl::MakeBuffer();
    d.uiIndices = gl::MakeBuffer();
    glBindVertexArray(d.uiVao.get());
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVertices.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiIndices.get());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    d.white = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, d.white.get());
    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    SetSampling(FilterMode::Point, TextureWrapMode::Repeat);
    glBindTexture(GL_TEXTURE_2D, 0);

    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        Log::Error("GlesDevice: GL error " + std::to_string(err) + " while setting up");
        return nullptr;
    }
    Log::Info("GlesDevice: " + std::string(version) + " on " + d.renderer);
    return device;
}

// glClear obeys the scissor and the depth mask, so both are reset first: a frame that ended inside a
// scroll view would otherwise clear only that rectangle.
void GlesDevice::BeginFrame(int width, int height) {
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    mStats = {};
    glViewport(0, 0, mWidth, mHeight);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlesDevice::Draw(const DrawList& list) {
    if (mWidth == 0 || mHeight == 0) return;
    if (list.draw3D) {
        glDepthMask(GL_TRUE);
        if (list.environment.sky) {
            // The sky covers every pixel: only depth needs clearing.
            glClear(GL_DEPTH_BUFFER_BIT);
            mImpl->DrawSky(list.environment, mStats);
        } else {
            const Color& bg = list.camera.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, bg.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        mImpl->DrawMeshes(list, mWidth, mHeight, mStats);
    }
    mImpl->DrawUi(list.ui, mWidth, mHeight, mStats);
}

// GL objects of meshes and textures freed this frame go now, not when the address is reused. GL keeps
// one error flag per kind, so the loop drains them all; the log stops after ten frames with errors.
void GlesDevice::EndFrame() {
    std::erase_if(mImpl->meshes, [](const auto& kv) { return kv.second.owner.expired(); });
    std::erase_if(mImpl->textures, [](const auto& kv) { return kv.second.owner.expired(); });
    GLenum err = glGetError();
    if (err != GL_NO_ERROR && mImpl->glErrorReports < 10) {
        ++mImpl->glErrorReports;
        Log::Error("GlesDevice: GL error " + std::to_string(err) + " during the frame");
    }
    while (err != GL_NO_ERROR) err = glGetError();
}

Texture2D GlesDevice::ReadPixels() {
    if (mWidth == 0 || mHeight == 0) return {};
    Texture2D t(mWidth, mHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, t.MutablePixels32().data());
    t.Apply();
    return t;
}

std::size_t GlesDevice::CachedMeshCount() const {
    return mImpl->meshes.size();
}
std::size_t GlesDevice::CachedTextureCount() const {
    return mImpl->textures.size();
}
const std::string& GlesDevice::RendererName() const {
    return mImpl->renderer;
}

}  // namespace engine
