// OBJ parsing through tinyobjloader into flat vertex arrays, after a check of the text that names the line of
// any fault. See ObjLoader.h.
#include "kit/gl/ObjLoader.h"

#include "kit/gl/Exception.h"

#include <tiny_obj_loader.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <sstream>
#include <string_view>
#include <unordered_map>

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

// Checks the text of an OBJ file before tinyobjloader sees it, which takes a coordinate it cannot read
// for 0, leaves indices unchecked and triangulates a face in time that grows faster than the square of
// its corners. The limits keep the largest file that DataSource lets through to a couple of seconds and
// a few hundred MB; the demo's meshes are far below them. Lines end as tinyobjloader ends them (LF,
// CR LF or a lone CR) and are numbered from 1; indices follow its rules (from 1, negative ones counting
// back from the line).
class ObjTextCheck {
public:
    explicit ObjTextCheck(const std::string& path) : mPath(path) {}

    static constexpr size_t kMaxCorners = ObjLoader::kMaxFaceCorners;
    static constexpr size_t kMaxElements = ObjLoader::kMaxElements;

    void run(std::string_view text) {
        // Totals first, since a face may refer to vertices listed after it.
        forEachLine(text, [this](std::vector<std::string_view>& words) { countAndCheckValues(words); });
        mTotals = mCounts;
        mCounts = {};
        forEachLine(text, [this](std::vector<std::string_view>& words) { checkFace(words); });
    }

private:
    enum Kind { kPosition, kTexCoord, kNormal, kKinds };

    template <class Visit> void forEachLine(std::string_view text, Visit visit) {
        std::vector<std::string_view> words;
        mLine = 0;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            ++mLine;
            // Printed in a message, a NUL would cut it off in the middle of the word it is in.
            if (line.find('\0') != std::string_view::npos)
                fail("it holds a NUL byte, which is not text");
            line = line.substr(0, line.find('#'));
            words.clear();
            for (size_t i = line.find_first_not_of(" \t"); i != std::string_view::npos;) {
                const size_t wordEnd = std::min(line.find_first_of(" \t", i), line.size());
                words.push_back(line.substr(i, wordEnd - i));
                i = line.find_first_not_of(" \t", wordEnd);
            }
            if (!words.empty())
                visit(words);
        }
    }

    [[noreturn]] void fail(const std::string& why) const {
        throw Exception("cannot parse OBJ file \"" + mPath + "\", line " + std::to_string(mLine) + ": " + why);
    }

    // The kind of value a line lists ("v", "vt", "vn"), or kKinds for any other line.
    static Kind kindOf(std::string_view keyword) {
        static const char* const kKeywords[kKinds] = {"v", "vt", "vn"};
        for (int k = 0; k < kKinds; ++k)
            if (keyword == kKeywords[k])
                return static_cast<Kind>(k);
        return kKinds;
    }

    void countAndCheckValues(const std::vector<std::string_view>& words) {
        static const size_t kLeast[kKinds] = {3, 1, 3};
        static const char* const kTooFew[kKinds] = {
            "a vertex needs 3 coordinates", "a texture coordinate needs a value", "a normal needs 3 coordinates"};
        static const char* const kElements[kKinds] = {"vertices", "texture coordinates", "normals"};
        // A face of n corners becomes n - 2 triangles; corners beyond the limit are refused on the next pass.
        if (words[0] == "f" && words.size() > 3 && words.size() - 1 <= kMaxCorners &&
            (mTriangles += words.size() - 3) > kMaxElements)
            fail("the faces up to here make more than " + std::to_string(kMaxElements) +
                 " triangles, the most a mesh may have");
        // Lines and points are not drawn, but tinyobjloader keeps every corner of them.
        if ((words[0] == "l" || words[0] == "p") && (mLineCorners += words.size() - 1) > kMaxElements)
            fail("the lines and points up to here have more than " + std::to_string(kMaxElements) +
                 " corners, the most a mesh may have");
        const Kind kind = kindOf(words[0]);
        if (kind == kKinds)
            return;
        if (++mCounts[kind] > kMaxElements)
            fail("more than " + std::to_string(kMaxElements) + " " + kElements[kind] + ", the most a mesh may have");
        if (words.size() - 1 < kLeast[kind])
            fail(kTooFew[kind]);
        for (size_t i = 1; i < words.size(); ++i)
            checkNumber(words[i]);
    }

    void checkNumber(std::string_view word) const {
        std::string_view digits = word;
        if (!digits.empty() && digits[0] == '+')
            digits.remove_prefix(1);
        double value = 0.0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        const bool outOfRange = ec == std::errc::result_out_of_range;
        if (digits.empty() || end != digits.data() + digits.size() || (ec != std::errc() && !outOfRange))
            fail("\"" + std::string(word) + "\" is not a number");
        // Out of range with a negative exponent is a value too small to hold, which reads as 0.
        const bool underflow = outOfRange && digits.find_first_of("eE") != std::string_view::npos &&
                               digits[digits.find_first_of("eE") + 1] == '-';
        // The mesh keeps floats: a double beyond their range would be stored as infinity.
        if ((outOfRange && !underflow) || !std::isfinite(value) ||
            std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
            fail("coordinate \"" + std::string(word) + "\" is not a finite number");
    }

    void checkFace(const std::vector<std::string_view>& words) {
        const Kind kind = kindOf(words[0]);
        if (kind != kKinds)
            ++mCounts[kind];
        if (words[0] != "f")
            return;
        if (words.size() < 4)
            fail("a face needs at least 3 corners, this one has " + std::to_string(words.size() - 1));
        if (words.size() - 1 > kMaxCorners)
            fail("a face has " + std::to_string(words.size() - 1) + " corners, more than the " +
                 std::to_string(kMaxCorners) + " a face may have");
        for (size_t i = 1; i < words.size(); ++i) {
            checkCorner(words[i]);
            if (form(words[i]) != form(words[1]))
                fail("face corners \"" + std::string(words[1]) + "\" and \"" + std::string(words[i]) +
                     "\" are not of the same form");
        }
    }

    // Which of position/texture coordinate/normal a corner gives: "1", "1/2", "1//3" or "1/2/3".
    static std::pair<bool, bool> form(std::string_view corner) {
        const size_t first = corner.find('/');
        if (first == std::string_view::npos)
            return {false, false};
        const size_t second = corner.find('/', first + 1);
        return {second != first + 1, second != std::string_view::npos};
    }

    void checkCorner(std::string_view corner) const {
        static const char* const kNames[kKinds] = {"vertex", "texture coordinate", "normal"};
        std::string_view parts[kKinds];
        size_t count = 0;
        for (size_t start = 0;; ++count) {
            const size_t slash = corner.find('/', start);
            if (count == kKinds)
                fail("face corner \"" + std::string(corner) + "\" has more than 3 parts");
            parts[count] = corner.substr(start, slash == std::string_view::npos ? slash : slash - start);
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        for (size_t k = 0; k <= count; ++k) {
            // "1//3" leaves the texture coordinate out on purpose; every other part must be an index.
            if (parts[k].empty() && k == kTexCoord && count == 2)
                continue;
            std::string_view digits = parts[k];
            if (!digits.empty() && digits[0] == '+')
                digits.remove_prefix(1);
            long index = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (ec != std::errc() || end != digits.data() + digits.size() || index == 0)
                fail("face corner \"" + std::string(corner) + "\" is not made of indices from 1 or -1 on");
            const bool before = index < 0;
            // Negated in unsigned arithmetic: the most negative long has no positive counterpart.
            const size_t magnitude = before ? size_t(0) - static_cast<size_t>(index) : static_cast<size_t>(index);
            if (magnitude > (before ? mCounts[k] : mTotals[k]))
                fail("a face refers to " + std::string(kNames[k]) + " " + std::to_string(index) +
                     (before ? ", but only " + std::to_string(mCounts[k]) + " come before it"
                             : " of " + std::to_string(mTotals[k])));
        }
    }

    const std::string& mPath;
    size_t mLine = 0;
    size_t mTriangles = 0;
    size_t mLineCorners = 0;
    std::array<size_t, kKinds> mCounts{}, mTotals{};
};

} // namespace

ObjLoader::ObjLoader(const DataSourceRef& dataSource, bool includeNormals, bool includeTexCoords, bool optimize) {
    try {
        load(*dataSource, includeNormals, includeTexCoords, optimize);
    } catch (const std::bad_alloc&) {
        throw Exception("cannot parse OBJ file \"" + dataSource->getFilePath() + "\": out of memory");
    }
}

void ObjLoader::load(const DataSource& dataSource, bool includeNormals, bool includeTexCoords, bool optimize) {
    const std::string& path = dataSource.getFilePath();
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    ObjTextCheck(path).run(dataSource.getBuffer());
    std::istringstream in(dataSource.getBuffer());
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

    // Each index is below kMaxElements (2^20 at most), so a corner's three fit one 64-bit key.
    static_assert(kMaxElements < (1u << 20), "a corner's key holds 21 bits per index");
    auto keyOf = [](int v, int n, int t) {
        return (static_cast<uint64_t>(v + 1) << 42) | (static_cast<uint64_t>(n + 1) << 21) |
               static_cast<uint64_t>(t + 1);
    };
    std::unordered_map<uint64_t, uint32_t> known;
    if (optimize)
        known.reserve(numCorners);
    for (const auto& shape : shapes) {
        for (const auto& idx : shape.mesh.indices) {
            const int n = fileHasNormals ? idx.normal_index : -1;
            const int t = fileHasTexCoords ? idx.texcoord_index : -1;
            const uint64_t key = keyOf(idx.vertex_index, n, t);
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
