// Meshes in buffer objects. See VboMesh.h.
#include "kit/gl/VboMesh.h"

#include "kit/gl/Debug.h"
#include "kit/gl/Exception.h"

#include <glm/common.hpp>

#include <cmath>
#include <cstring>
#include <string>

namespace kit::gl {

namespace {

// Bytes per index entry. Any type other than GL_UNSIGNED_BYTE or GL_UNSIGNED_SHORT counts as 4
// bytes, so that is the size used for GL_UNSIGNED_INT.
size_t indexSize(GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_UNSIGNED_SHORT:
        return 2;
    default:
        return 4;
    }
}

// Gives the name used in bufferAttrib's exception messages; attributes not listed here appear as
// the generic word "attribute".
const char* attribName(geom::Attrib a) {
    switch (a) {
    case geom::POSITION:
        return "POSITION";
    case geom::COLOR:
        return "COLOR";
    case geom::TEX_COORD_0:
        return "TEX_COORD_0";
    case geom::NORMAL:
        return "NORMAL";
    case geom::CUSTOM_0:
        return "CUSTOM_0";
    default:
        return "attribute";
    }
}

} // namespace

// Each layout gets its own buffer sized for numVertices vertices. Each attribute gets a Placement
// (buffer index, byte offset of vertex 0, byte stride), which bufferAttrib and vertex-array setup
// read later.
VboMeshRef VboMesh::create(uint32_t numVertices, GLenum glPrimitive, const std::vector<Layout>& layouts,
                           uint32_t numIndices, GLenum indexType, const VboRef& indexVbo) {
    VboMeshRef mesh(new VboMesh());
    mesh->mNumVertices = numVertices;
    mesh->mPrimitive = glPrimitive;
    mesh->mNumIndices = numIndices;
    mesh->mIndexType = indexType;
    for (const Layout& layout : layouts) {
        // Per-vertex bytes of this layout, e.g. POSITION 3 plus TEX_COORD_0 2 gives (3 + 2) * 4 =
        // 20 bytes.
        size_t vertexBytes = 0;
        for (const auto& a : layout.getAttribs())
            vertexBytes += a.dims * sizeof(float);
        Buffer buffer;
        buffer.vbo = Vbo::create(GL_ARRAY_BUFFER, vertexBytes * numVertices, nullptr, layout.getUsage(), "mesh");
        // A lone attribute is treated as not interleaved even when interleaving is asked for, so
        // its buffer keeps stride 0 and bufferAttrib writes it directly instead of through the
        // shadow copy.
        const bool interleaved = layout.getInterleave() && layout.getAttribs().size() > 1;
        buffer.stride = interleaved ? vertexBytes : 0;
        size_t offset = 0;
        // When interleaved, offsets step one element within the vertex (0, then 12 in the example
        // above) and every stride is the 20-byte vertex. Otherwise each attribute's block follows
        // the previous whole block: with 100 vertices, TEX_COORD_0 starts at 12 * 100 = 1200 with
        // stride 8.
        for (const auto& a : layout.getAttribs()) {
            const size_t bytes = a.dims * sizeof(float);
            mesh->mPlacements.push_back(
                {a.attrib, a.dims, mesh->mBuffers.size(), offset, interleaved ? vertexBytes : bytes});
            offset += interleaved ? bytes : bytes * numVertices;
        }
        mesh->mBuffers.push_back(std::move(buffer));
    }
    // A supplied index buffer is used as given, with no size check against numIndices; otherwise
    // one is made only when indices are asked for.
    if (indexVbo)
        mesh->mIndexVbo = indexVbo;
    else if (numIndices > 0)
        mesh->mIndexVbo = Vbo::create(GL_ELEMENT_ARRAY_BUFFER, numIndices * indexSize(indexType), nullptr,
                                      GL_STATIC_DRAW, "mesh indices");
    return mesh;
}

// Packs every attribute whose data covers all vertices into one interleaved float array, in
// attribute enum order. Attributes with dims 0 or too few floats are left out of both the buffer
// and the placements.
VboMeshRef VboMesh::create(const geom::Source& source) {
    geom::MeshData data;
    source.loadInto(data);
    VboMeshRef mesh(new VboMesh());
    mesh->mNumVertices = data.numVertices;
    mesh->mPrimitive = data.primitive;

    // Uses the same test as the packing loop, so vertexFloats matches the offsets it assigns.
    // Example: POSITION 3 and NORMAL 3 give 6 floats, a 24-byte stride, and NORMAL at byte 12.
    size_t vertexFloats = 0;
    for (int a = 0; a < geom::NUM_ATTRIBS; ++a)
        if (data.dims[a] > 0 && data.attribs[a].size() >= data.dims[a] * size_t(data.numVertices))
            vertexFloats += data.dims[a];
    const size_t stride = vertexFloats * sizeof(float);
    std::vector<float> interleaved(vertexFloats * data.numVertices);
    size_t offset = 0;
    for (int a = 0; a < geom::NUM_ATTRIBS; ++a) {
        const uint8_t dims = data.dims[a];
        if (dims == 0 || data.attribs[a].size() < dims * size_t(data.numVertices))
            continue;
        for (uint32_t v = 0; v < data.numVertices; ++v)
            for (uint8_t d = 0; d < dims; ++d)
                interleaved[v * vertexFloats + offset + d] = data.attribs[a][v * dims + d];
        mesh->mPlacements.push_back({static_cast<geom::Attrib>(a), dims, 0, offset * sizeof(float), stride});
        offset += dims;
    }
    if (data.dims[geom::POSITION] > 0)
        mesh->boundPositions(data.attribs[geom::POSITION].data(), data.numVertices, data.dims[geom::POSITION]);
    Buffer buffer;
    buffer.vbo =
        Vbo::create(GL_ARRAY_BUFFER, interleaved.size() * sizeof(float), interleaved.data(), GL_STATIC_DRAW, "mesh");
    // With a single attribute the data is tightly packed anyway, and stride 0 sends bufferAttrib
    // down its direct-write path.
    buffer.stride = mesh->mPlacements.size() > 1 ? stride : 0;
    mesh->mBuffers.push_back(std::move(buffer));
    if (!data.indices.empty()) {
        mesh->mNumIndices = static_cast<uint32_t>(data.indices.size());
        // geom::MeshData indices are 32-bit, so the index type is fixed to GL_UNSIGNED_INT.
        mesh->mIndexType = GL_UNSIGNED_INT;
        mesh->mIndexVbo = Vbo::create(GL_ELEMENT_ARRAY_BUFFER, data.indices.size() * sizeof(uint32_t),
                                      data.indices.data(), GL_STATIC_DRAW, "mesh indices");
    }
    return mesh;
}

// Linear search; if an attribute appears twice, the first placement wins.
const VboMesh::Placement* VboMesh::findPlacement(geom::Attrib attrib) const {
    for (const Placement& p : mPlacements)
        if (p.attrib == attrib)
            return &p;
    return nullptr;
}

// Checks the attribute exists and the size fits, updates the position bounds, then writes either
// straight into a tightly packed region or element by element through the shadow copy.
void VboMesh::bufferAttrib(geom::Attrib attrib, size_t dataSizeBytes, const void* data) {
    const Placement* p = findPlacement(attrib);
    if (p == nullptr)
        throw Exception(std::string("VboMesh::bufferAttrib: the mesh has no ") + attribName(attrib) + " attribute");
    const size_t elementBytes = p->dims * sizeof(float);
    // Example: a 3-float position on 100 vertices allows at most 1200 bytes; 1201 throws before
    // anything is written.
    if (dataSizeBytes > elementBytes * mNumVertices)
        throw Exception(std::string("VboMesh::bufferAttrib: ") + std::to_string(dataSizeBytes) + " bytes for " +
                        attribName(attrib) + " exceed its " + std::to_string(elementBytes * mNumVertices));
    if (attrib == geom::POSITION) {
        // A part written leaves the rest as it was, which kit did not bound.
        if (dataSizeBytes == elementBytes * mNumVertices)
            boundPositions(static_cast<const float*>(data), mNumVertices, p->dims);
        else
            mBoundsKnown = false;
    }
    Buffer& buffer = mBuffers[p->buffer];
    // Stride 0 means the attribute's bytes are contiguous, so they go straight to its offset.
    if (buffer.stride == 0) {
        buffer.vbo->bufferSubData(p->offset, dataSizeBytes, data);
        return;
    }
    // Interleaved with other attributes: write every element into its slot of a CPU copy of the buffer,
    // then send the span that changed.
    if (buffer.shadow.empty()) {
        // The first strided write reads the whole buffer back so that the other attributes' slots
        // keep their GPU contents when the span is re-sent; later writes reuse this copy without
        // reading again.
        buffer.shadow.resize(buffer.vbo->getSize());
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo->getId());
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(buffer.shadow.size()), buffer.shadow.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Trailing bytes that do not make a whole element are ignored, e.g. 25 bytes of a 12-byte
    // element write 2 elements.
    const size_t count = dataSizeBytes / elementBytes;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&buffer.shadow[p->offset + i * p->stride], src + i * elementBytes, elementBytes);
    if (count > 0) {
        // The span runs from the first written element to the end of the last one and includes
        // other attributes' bytes in between, which come unchanged from the shadow. Example:
        // offset 12, stride 20, count 3, element 8 gives end 12 + 40 + 8 = 60, so 48 bytes are
        // sent.
        const size_t begin = p->offset, end = p->offset + (count - 1) * p->stride + elementBytes;
        buffer.vbo->bufferSubData(begin, end - begin, &buffer.shadow[begin]);
    }
}

void VboMesh::setLabel(const std::string& label) const {
    for (size_t i = 0; i < mBuffers.size(); ++i) {
        // Example: label "quad" on two buffers gives "quad vertices 1" and "quad vertices 2"; a
        // single buffer is just "quad vertices".
        const std::string name = label + " vertices" + (mBuffers.size() > 1 ? " " + std::to_string(i + 1) : "");
        detail::objectLabel(GL_BUFFER, mBuffers[i].vbo->getId(), name.c_str());
    }
    if (mIndexVbo)
        detail::objectLabel(GL_BUFFER, mIndexVbo->getId(), (label + " indices").c_str());
}

void VboMesh::drawImpl(GLint first, GLsizei count) const {
    if (mNumIndices > 0) {
        // A negative count draws from first to the end. first counts indices and becomes a byte
        // offset into the bound element buffer, e.g. 6 GL_UNSIGNED_SHORT indices start at byte 12.
        const GLsizei n = count < 0 ? static_cast<GLsizei>(mNumIndices) - first : count;
        glDrawElements(mPrimitive, n, mIndexType, reinterpret_cast<const void*>(first * indexSize(mIndexType)));
    } else {
        const GLsizei n = count < 0 ? static_cast<GLsizei>(mNumVertices) - first : count;
        glDrawArrays(mPrimitive, first, n);
    }
}

// Bounds are marked unknown first, so each early return (dims outside 2 to 4, a w other than 1, a
// non-finite coordinate) leaves them unknown.
void VboMesh::boundPositions(const float* positions, size_t count, uint8_t dims) {
    mBoundsKnown = false;
    if (dims < 2 || dims > 4)
        return;
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (size_t i = 0; i < count; ++i) {
        const float* v = positions + i * dims;
        if (dims == 4 && v[3] != 1.0f)
            return;
        // Two-component positions are taken to lie in the plane z = 0.
        const glm::vec3 p(v[0], v[1], dims > 2 ? v[2] : 0.0f);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // With no vertices the box collapses to the origin instead of keeping the infinite starting
    // values.
    if (count == 0)
        lo = hi = glm::vec3(0.0f);
    mBoundsMin = lo;
    mBoundsMax = hi;
    mBoundsKnown = true;
}

bool VboMesh::getBoundingCorners(glm::vec4 corners[8]) const {
    if (!mBoundsKnown)
        return false;
    // Bit 0 of i picks max x, bit 1 max y, bit 2 max z: corner 0 is the min corner, 7 the max
    // corner, and 5 is (max x, min y, max z).
    for (int i = 0; i < 8; ++i)
        corners[i] = glm::vec4((i & 1) ? mBoundsMax.x : mBoundsMin.x, (i & 2) ? mBoundsMax.y : mBoundsMin.y,
                               (i & 4) ? mBoundsMax.z : mBoundsMin.z, 1.0f);
    return true;
}

} // namespace kit::gl
