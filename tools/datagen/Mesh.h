// Triangle mesh with separate position, texture-coordinate and normal indices per corner, as a
// Wavefront OBJ file stores them: a seam in the texture coordinates keeps its positions shared.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

class CMesh {
public:
    struct Corner {
        int position;
        int texCoord;
        int normal;
    };

    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> texCoords;
    std::vector<glm::vec3> normals;
    std::vector<Corner> corners; // three per triangle, counter-clockwise seen from outside

    int addPosition(const glm::vec3& p);
    int addTexCoord(const glm::vec2& t);
    int addNormal(const glm::vec3& n);
    void addTriangle(const Corner& a, const Corner& b, const Corner& c);

    size_t triangleCount() const { return corners.size() / 3; }

    // Writes the mesh as OBJ text (v, vt, vn, f) with a comment header; throws std::runtime_error.
    void saveObj(const std::string& path, const std::string& comment) const;
};
