/*
 * Builds boxes face by face with four vertices per face, so normals and uv stay separate at the
 * edges: 24 vertices and 36 indices. AppendBox makes such a box as a temporary mesh and copies its
 * arrays into an existing one.
 */
#include "engine/render/MeshShapes.h"

#include <memory>
#include <utility>
#include <vector>

namespace engine {

MeshPtr CreateBoxMesh(Vector3 size, float uvRepeats) {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vector3 nr : normals) {
        const Vector3 forward = -nr;  // the way someone looking at this face looks
        // For the top and bottom faces the y axis is parallel to the view direction and the cross
        // product would be zero, so z stands in.
        Vector3 up = nr.y != 0 ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
        const Vector3 right = Vector3::Cross(up, forward);
        up = Vector3::Cross(forward, right);
        auto corner = [&](Vector3 p) { return Vector3{p.x * size.x, p.y * size.y, p.z * size.z} * 0.5f; };
        // The face's first vertex index, taken before its corners are pushed: 0, 4, 8 up to 20.
        const int base = int(v.size());
        v.push_back(corner(nr - right - up));
        v.push_back(corner(nr - right + up));
        v.push_back(corner(nr + right + up));
        v.push_back(corner(nr + right - up));
        uv.insert(uv.end(), {{0, 0}, {0, uvRepeats}, {uvRepeats, uvRepeats}, {uvRepeats, 0}});
        for (int i = 0; i < 4; ++i) n.push_back(nr);
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(v));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(t));
    mesh->SetNormals(std::move(n));
    return mesh;
}

void AppendBox(Mesh& mesh, Vector3 centre, Vector3 size) {
    MeshPtr box = CreateBoxMesh(size);
    // Must be read before the append: the box's indices count from 0 and are shifted by the
    // vertices already there.
    const int base = int(mesh.vertices.size());
    for (Vector3 v : box->vertices) mesh.vertices.push_back(v + centre);
    mesh.normals.insert(mesh.normals.end(), box->normals.begin(), box->normals.end());
    mesh.uv.insert(mesh.uv.end(), box->uv.begin(), box->uv.end());
    for (int i : box->triangles) mesh.triangles.push_back(base + i);
    mesh.version = Mesh::NextVersion();
}

}  // namespace engine
