// OBJ parsing through tinyobjloader into flat vertex arrays. See ObjLoader.h.
#include "kit/gl/ObjLoader.h"

#include "kit/gl/Exception.h"

#include <tiny_obj_loader.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <sstream>
#include <tuple>

namespace kit {

namespace {

// Materials are not used; the loader never opens .mtl files.
class NoMaterials : public tinyobj::MaterialReader {
public:
    bool operator()(const std::string&, std::vector<tinyobj::material_t>*, std::map<std::string, int>*,
                    std::string* warn, std::string*) override {
        if (warn)
            warn->clear();
        return true;
    }
};

} // namespace

ObjLoader::ObjLoader(const DataSourceRef& dataSource, bool includeNormals, bool includeTexCoords, bool optimize) {
    const std::string& path = dataSource->getFilePath();
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    std::istringstream in(dataSource->getBuffer());
    NoMaterials noMaterials;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, &noMaterials, true))
        throw Exception("cannot parse OBJ file \"" + path + "\": " + (err.empty() ? warn : err));

    const size_t numPositions = attrib.vertices.size() / 3;
    const size_t numNormals = attrib.normals.size() / 3;
    const size_t numTexCoords = attrib.texcoords.size() / 2;
    bool fileHasNormals = includeNormals, fileHasTexCoords = includeTexCoords;
    size_t numCorners = 0;
    for (const auto& shape : shapes) {
        for (const auto& idx : shape.mesh.indices) {
            if (idx.vertex_index < 0 || static_cast<size_t>(idx.vertex_index) >= numPositions)
                throw Exception("cannot parse OBJ file \"" + path + "\": a face refers to vertex " +
                                std::to_string(idx.vertex_index + 1) + " of " + std::to_string(numPositions));
            if (idx.normal_index >= 0 && static_cast<size_t>(idx.normal_index) >= numNormals)
                throw Exception("cannot parse OBJ file \"" + path + "\": a face refers to normal " +
                                std::to_string(idx.normal_index + 1) + " of " + std::to_string(numNormals));
            if (idx.texcoord_index >= 0 && static_cast<size_t>(idx.texcoord_index) >= numTexCoords)
                throw Exception("cannot parse OBJ file \"" + path + "\": a face refers to texture coordinate " +
                                std::to_string(idx.texcoord_index + 1) + " of " + std::to_string(numTexCoords));
            fileHasNormals = fileHasNormals && idx.normal_index >= 0;
            fileHasTexCoords = fileHasTexCoords && idx.texcoord_index >= 0;
            ++numCorners;
        }
    }
    if (numCorners < 3)
        throw Exception("cannot parse OBJ file \"" + path + "\": it has no faces");

    // Smooth normals for files without their own: area-weighted face normals summed per position.
    std::vector<glm::vec3> smooth;
    if (includeNormals && !fileHasNormals) {
        smooth.assign(numPositions, glm::vec3(0.0f));
        auto position = [&](int i) {
            return glm::vec3(attrib.vertices[3 * i], attrib.vertices[3 * i + 1], attrib.vertices[3 * i + 2]);
        };
        for (const auto& shape : shapes) {
            const auto& ix = shape.mesh.indices;
            for (size_t t = 0; t + 2 < ix.size(); t += 3) {
                const glm::vec3 a = position(ix[t].vertex_index), b = position(ix[t + 1].vertex_index),
                                c = position(ix[t + 2].vertex_index);
                const glm::vec3 n = glm::cross(b - a, c - a);
                for (int k = 0; k < 3; ++k)
                    smooth[ix[t + k].vertex_index] += n;
            }
        }
        for (glm::vec3& n : smooth)
            n = glm::dot(n, n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    }

    std::map<std::tuple<int, int, int>, uint32_t> known;
    for (const auto& shape : shapes) {
        for (const auto& idx : shape.mesh.indices) {
            const int n = fileHasNormals ? idx.normal_index : -1;
            const int t = fileHasTexCoords ? idx.texcoord_index : -1;
            const auto key = std::make_tuple(idx.vertex_index, n, t);
            if (optimize) {
                auto it = known.find(key);
                if (it != known.end()) {
                    mIndices.push_back(it->second);
                    continue;
                }
            }
            const uint32_t index = static_cast<uint32_t>(mPositions.size() / 3);
            for (int k = 0; k < 3; ++k)
                mPositions.push_back(attrib.vertices[3 * idx.vertex_index + k]);
            if (fileHasNormals) {
                for (int k = 0; k < 3; ++k)
                    mNormals.push_back(attrib.normals[3 * n + k]);
            } else if (includeNormals) {
                const glm::vec3& s = smooth[idx.vertex_index];
                mNormals.insert(mNormals.end(), {s.x, s.y, s.z});
            }
            if (fileHasTexCoords) {
                mTexCoords.push_back(attrib.texcoords[2 * t]);
                mTexCoords.push_back(attrib.texcoords[2 * t + 1]);
            }
            mIndices.push_back(index);
            if (optimize)
                known.emplace(key, index);
        }
    }
}

void ObjLoader::loadInto(geom::MeshData& data) const {
    data.primitive = GL_TRIANGLES;
    data.numVertices = static_cast<uint32_t>(getNumVertices());
    data.set(geom::POSITION, 3, mPositions);
    if (!mNormals.empty())
        data.set(geom::NORMAL, 3, mNormals);
    if (!mTexCoords.empty())
        data.set(geom::TEX_COORD_0, 2, mTexCoords);
    data.indices = mIndices;
}

} // namespace kit
