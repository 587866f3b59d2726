// OBJ output with fixed six-decimal numbers, so the text is the same on every run.
#include "tools/datagen/Mesh.h"

#include <cstdio>
#include <stdexcept>

// Each add function returns the zero-based index of the new element, for use in a Corner. saveObj
// adds 1 because OBJ indices are one-based.
int CMesh::addPosition(const glm::vec3& p) {
    positions.push_back(p);
    return static_cast<int>(positions.size()) - 1;
}

int CMesh::addTexCoord(const glm::vec2& t) {
    texCoords.push_back(t);
    return static_cast<int>(texCoords.size()) - 1;
}

int CMesh::addNormal(const glm::vec3& n) {
    normals.push_back(n);
    return static_cast<int>(normals.size()) - 1;
}

// Corners are stored in the order given, so the caller sets the winding. Indices are not checked
// here.
void CMesh::addTriangle(const Corner& a, const Corner& b, const Corner& c) {
    corners.push_back(a);
    corners.push_back(b);
    corners.push_back(c);
}

// Prints -0.000000 as 0.000000, so a value that rounds to zero reads the same whatever its sign.
static void putNumber(std::FILE* f, float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(v));
    const char* out = text;
    // Only an exact "-0.000000" loses its sign. For example, -0.0000004 prints as "-0.000000" and
    // is written "0.000000", while -0.0000006 stays "-0.000001".
    if (std::string(text) == "-0.000000") {
        out = text + 1;
    }
    std::fputs(out, f);
}

void CMesh::saveObj(const std::string& path, const std::string& comment) const {
    // Binary mode keeps each '\n' a single byte on every platform.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fprintf(f, "# %s\n# %zu vertices, %zu triangles\n", comment.c_str(), positions.size(), triangleCount());
    for (const glm::vec3& p : positions) {
        std::fputs("v ", f);
        putNumber(f, p.x);
        std::fputc(' ', f);
        putNumber(f, p.y);
        std::fputc(' ', f);
        putNumber(f, p.z);
        std::fputc('\n', f);
    }
    for (const glm::vec2& t : texCoords) {
        std::fputs("vt ", f);
        putNumber(f, t.x);
        std::fputc(' ', f);
        putNumber(f, t.y);
        std::fputc('\n', f);
    }
    for (const glm::vec3& n : normals) {
        std::fputs("vn ", f);
        putNumber(f, n.x);
        std::fputc(' ', f);
        putNumber(f, n.y);
        std::fputc(' ', f);
        putNumber(f, n.z);
        std::fputc('\n', f);
    }
    // Each face line lists position/texCoord/normal for its three corners, in stored order.
    for (size_t i = 0; i < corners.size(); i += 3) {
        std::fputs("f", f);
        for (size_t k = 0; k < 3; ++k) {
            const Corner& c = corners[i + k];
            std::fprintf(f, " %d/%d/%d", c.position + 1, c.texCoord + 1, c.normal + 1);
        }
        std::fputc('\n', f);
    }
    // ferror catches failed buffered writes, and fclose flushes and can fail too. fclose is called
    // first, so it runs even when ok is already false.
    bool ok = std::ferror(f) == 0;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        throw std::runtime_error("cannot write " + path);
    }
}
