// The geosets of the vertex debug views: the frame lines of every vertex (its normal, tangent and
// bitangent drawn as short lines) and the vertices coloured by how many bones their group blends.
#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/model/mdldebug.h"

namespace {

const float FRAME_LINE_LENGTH = 4.0f;
const uint32_t GROUP_COLOR_FORMAT = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE;

// The offset of element `bit` in a vertex of `format`: the size of the elements below it.
uint32_t OffsetOf(uint32_t format, uint32_t bit) {
    // `bit` must be a single flag, because `bit - 1` then keeps exactly the flags below it: for
    // 0x4 the mask is 0x3.
    return GrFvfGetVertexSize(format & (bit - 1));
}

GrVec3 VectorAt(const uint8_t* vertex, uint32_t offset) {
    GrVec3 v;
    std::memcpy(&v, vertex + offset, sizeof(v));
    return v;
}

template <typename T>
T* Owned(const std::vector<T>& values) {
    // An empty vector still asks for one element, so the request is never for zero bytes.
    auto* block = static_cast<T*>(MemAlloc(sizeof(T) * (values.size() ? values.size() : 1), 0, __FILE__, __LINE__));
    std::memcpy(block, values.data(), sizeof(T) * values.size());
    return block;
}

}  // namespace

HGrGeoset MdlVertexFrameGeoset(const CMdlGeom* geom, uint32_t mesh) {
    MdlGeoView view = MdlGeoViewOf(geom->m_geoHdrs[mesh]);
    uint32_t format = view.header.vertexFormat;
    if (!(format & GR_FVF_POSITION))
        return nullptr;
    uint32_t size = GrFvfGetVertexSize(format);
    // The normal is listed even when the format lacks it; the loop below then draws (0, 0, -1) in
    // its place. Tangent and bitangent are drawn only when present.
    std::vector<uint32_t> directions = {GR_FVF_NORMAL};
    for (uint32_t bit : {GR_FVF_TANGENT, GR_FVF_BITANGENT}) {
        if (format & bit)
            directions.push_back(bit);
    }
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t v = 0; v < view.header.vertexCount; ++v) {
        const uint8_t* source = view.vertices + size_t(size) * v;
        GrVec3 p = VectorAt(source, 0);
        for (uint32_t bit : directions) {
            GrVec3 d = (format & bit) ? VectorAt(source, OffsetOf(format, bit)) : GrVec3{0, 0, -1};
            uint32_t first = uint32_t(vertices.size() / size);
            // The highest `first` let through is 65534, whose far end is 65535. The break leaves
            // only the inner loop, but the buffer no longer grows, so later vertices stop here
            // too.
            if (first + 1 > 0xFFFF)
                break;  // 16-bit indices reach no further
            // Both ends start as full copies of the source vertex, so the far end keeps the same
            // group and follows the same bones as the vertex it belongs to.
            vertices.insert(vertices.end(), source, source + size);
            vertices.insert(vertices.end(), source, source + size);
            // With p = (1, 2, 3) and d = (0, 0, 1) the far end is (1, 2, 7). It overwrites the
            // position of the second copy, which lies at offset 0.
            GrVec3 q = {p.x + FRAME_LINE_LENGTH * d.x, p.y + FRAME_LINE_LENGTH * d.y, p.z + FRAME_LINE_LENGTH * d.z};
            std::memcpy(vertices.data() + size_t(first + 1) * size, &q, sizeof(q));
            // Each line takes three indices with the far end repeated: for `first` = 4 they are 4,
            // 5, 5.
            indices.insert(indices.end(), {uint16_t(first), uint16_t(first + 1), uint16_t(first + 1)});
        }
    }
    if (indices.empty())
        return nullptr;
    return GrGeosetCreateGrouped(uint32_t(vertices.size() / size), format, Owned(vertices), uint32_t(indices.size()),
                                 Owned(indices), view.header.groupCount, view.groups, view.header.transformCount,
                                 view.transforms, 3);
}

HGrGeoset MdlVertexGroupGeoset(const CMdlGeom* geom, uint32_t mesh) {
    MdlGeoView view = MdlGeoViewOf(geom->m_geoHdrs[mesh]);
    uint32_t format = view.header.vertexFormat;
    if (!(format & GR_FVF_POSITION) || !view.header.indexCount[0])
        return nullptr;
    uint32_t size = GrFvfGetVertexSize(format);
    uint32_t groupOffset = OffsetOf(format, GR_FVF_GROUP);
    uint32_t outSize = GrFvfGetVertexSize(GROUP_COLOR_FORMAT);
    std::vector<uint8_t> vertices(size_t(outSize) * view.header.vertexCount);
    for (uint32_t v = 0; v < view.header.vertexCount; ++v) {
        const uint8_t* source = view.vertices + size_t(size) * v;
        uint8_t* out = vertices.data() + size_t(outSize) * v;
        // Stays 0 for a format without groups, so such vertices all take the count of group 0.
        uint32_t group = 0;
        if (format & GR_FVF_GROUP)
            std::memcpy(&group, source + groupOffset, sizeof(group));
        // A group outside the table counts as one bone instead of reading past its end.
        uint32_t bones = group < view.header.groupCount ? view.groups[group] : 1;
        // One bone gives a shift of 0 and is turned white below; two give 0xFFFF0000, three
        // 0xFF00FF00, four 0xFF0000FF. The shift is taken modulo 32, so five bones are white
        // again.
        uint32_t color = 0xFF000000u >> ((8 * bones - 8) % 32) | 0xFF000000u;
        if (color == 0xFF000000u)
            color = 0xFFFFFFFFu;
        std::memcpy(out, source, 12);
        std::memcpy(out + OffsetOf(GROUP_COLOR_FORMAT, GR_FVF_GROUP), &group, sizeof(group));
        std::memcpy(out + OffsetOf(GROUP_COLOR_FORMAT, GR_FVF_DIFFUSE), &color, sizeof(color));
    }
    // The vertices were rebuilt one for one in their old order, so the mesh's own index list still
    // fits them.
    return GrGeosetCreateGrouped(view.header.vertexCount, GROUP_COLOR_FORMAT, Owned(vertices), view.header.indexCount[0],
                                 view.indices[0], view.header.groupCount, view.groups, view.header.transformCount,
                                 view.transforms, 2);
}
