// Implements the geometry chunk reader of mdlload.h and the conversions of material and layer flags.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatconst.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompcloth.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlloadint.h"

namespace {

const uint32_t MDLEXP_PIXELSHADER_AMAT = 8;
const uint32_t GR_TEXFLAG_TRANSFORM = 0x800;
const uint32_t TEXFLAG_NO_TEXTURE = 0x200000;
// Indices are stored as 16-bit values and each must be below the vertex count, so the highest
// index that can occur is 65534.
const uint32_t MAX_VERTICES = 65535;
// A vertex group may blend from one to four transforms; CheckGeoset enforces both ends.
const uint32_t MAX_BLEND = 4;

// Indexed by the low seven bits of a stored blend byte. ReadLayered tests for 10 or less before
// indexing and uses 0 for anything larger.
const uint32_t s_blendTable[11] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15};
// Indexed by the stored texture operation; MdlConvertTexOp guards the range, so a change in length
// must be matched there.
const uint32_t s_texOpTable[13] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6};
// Indexed by -slot - 1, so only slots -1 to -3 have an entry, and each maps to itself. ReadLayered
// must refuse lower slots before it indexes here.
const int32_t s_convert[3] = {-1, -2, -3};

// Size of one light animation: a 24-byte head, then 7 bytes per entry of the first list and 8 per
// entry of the other three. Counts of 2, 1, 0 and 0 give 24 + 14 + 8 = 46. The 64-bit arithmetic
// keeps large counts from wrapping to a small size.
uint64_t LightAnimSize(const uint8_t* h, void*) {
    return 24 + 7ull * MdlGet<uint32_t>(h + 8) +
           8ull * (uint64_t(MdlGet<uint32_t>(h + 12)) + MdlGet<uint32_t>(h + 16) + MdlGet<uint32_t>(h + 20));
}

// A track is its 4-byte entry count followed by 8 bytes per entry, so a count of 3 gives 28 bytes.
uint64_t GeoVisTrackSize(const uint8_t* h, void*) {
    return 4 + 8ull * MdlGet<uint32_t>(h);
}

uint64_t ClothSize(const uint8_t* h, void*) {
    return MdlClothRecordBytes(h);
}

// Carried through the CheckGeoset calls of one load, so it ends up with the largest transform
// number over the checked geosets. The flag tells "transform 0 was used" from "no transform was
// seen", which the number alone cannot.
struct GeosetContext {
    uint32_t largestTransform;
    bool any;
};

// The stored index counts of a bloated geoset header.
uint64_t StoredIndices(const MdlGeoHdr& h) {
    // A level whose count equals that of the level before it shares that level's indices and has
    // none of its own. Counts of 300, 300 and 120 therefore store 420 indices, not 720.
    // CheckGeoset skips levels by the same test, and the two must stay in step.
    uint64_t stored = h.indexCount[0];
    if (h.indexCount[1] != h.indexCount[0])
        stored += h.indexCount[1];
    if (h.indexCount[2] != h.indexCount[1])
        stored += h.indexCount[2];
    return stored;
}

// Works out the whole record length from the header alone: indices, vertices, one word per group,
// one word per transform, then seams. It returns 0 for a header with a zero count, with format
// bits above 0x3FFF or without a position. The contents are left to CheckGeoset.
uint64_t GeosetSize(const uint8_t* h, void*) {
    MdlGeoHdr hdr;
    std::memcpy(&hdr, h, sizeof(hdr));
    if (!hdr.indexCount[0] || !hdr.vertexCount || !hdr.groupCount || !hdr.transformCount)
        return 0;
    if (hdr.vertexFormat & ~0x3FFFu || !(hdr.vertexFormat & MDL_FVF_POSITION))
        return 0;
    // The stored format has its own bit layout and must be converted before the vertex size can be
    // asked for.
    uint64_t vertexSize = GrFvfGetVertexSize(MdlFvfToGrFvf(hdr.vertexFormat));
    return MDL_GEO_HDR_BYTES + 2 * StoredIndices(hdr) + 4ull * (uint64_t(hdr.groupCount) + hdr.transformCount) +
           uint64_t(MDL_SEAM_BYTES) * hdr.seamCount + vertexSize * hdr.vertexCount;
}

// Checks one geoset's contents against its own counts; raises the largest transform number.
bool CheckGeoset(const uint8_t* record, GeosetContext* context) {
    MdlGeoHdr hdr;
    std::memcpy(&hdr, record, sizeof(hdr));
    // Each group needs at least one vertex, a group blends at most four transforms, and a vertex
    // has at most one seam. The product is taken in 64 bits so that a huge group count cannot
    // wrap.
    if (hdr.vertexCount > MAX_VERTICES || hdr.groupCount > hdr.vertexCount ||
        hdr.transformCount > MAX_BLEND * uint64_t(hdr.groupCount) || hdr.seamCount > hdr.vertexCount)
        return false;
    uint32_t grFormat = MdlFvfToGrFvf(hdr.vertexFormat);
    uint32_t vertexSize = GrFvfGetVertexSize(grFormat);
    const uint8_t* at = record + MDL_GEO_HDR_BYTES;
    uint32_t levels[3] = {hdr.indexCount[0], hdr.indexCount[1], hdr.indexCount[2]};
    for (uint32_t level = 0; level < 3; ++level) {
        // Nothing is stored for this level, so the cursor must stay where it is.
        if (level && levels[level] == levels[level - 1])
            continue;
        // The indices form triangles, so a level must hold a multiple of three.
        if (levels[level] % 3 || levels[level] > 65535)
            return false;
        for (uint32_t i = 0; i < levels[level]; ++i) {
            if (MdlGet<uint16_t>(at + 2 * size_t(i)) >= hdr.vertexCount)
                return false;
        }
        at += 2 * size_t(levels[level]);
    }
    for (uint32_t v = 0; v < hdr.vertexCount; ++v) {
        for (int c = 0; c < 3; ++c) {
            // The position comes first in a vertex, as three floats. NaN and infinity are refused
            // here.
            if (!std::isfinite(MdlGet<float>(at + size_t(v) * vertexSize + 4 * c)))
                return false;
        }
        if (grFormat & GR_FVF_GROUP) {
            // When the format has a group number, it follows the 12 bytes of the position.
            uint32_t group = MdlGet<uint32_t>(at + size_t(v) * vertexSize + 12);
            if (group >= hdr.groupCount)
                return false;
        }
    }
    at += size_t(hdr.vertexCount) * vertexSize;
    uint64_t blendSum = 0;
    for (uint32_t g = 0; g < hdr.groupCount; ++g) {
        uint32_t blend = MdlGet<uint32_t>(at + 4 * size_t(g));
        if (blend < 1 || blend > MAX_BLEND)
            return false;
        // The groups split the transform list between them in order, so their blend counts must
        // add up to its length. Groups of 1, 2 and 4 need exactly 7 transforms.
        blendSum += blend;
    }
    if (blendSum != hdr.transformCount)
        return false;
    at += 4 * size_t(hdr.groupCount);
    for (uint32_t t = 0; t < hdr.transformCount; ++t) {
        uint32_t transform = MdlGet<uint32_t>(at + 4 * size_t(t));
        if (transform >= GR_GEOSET_MAX_TRANSFORMS)
            return false;
        context->largestTransform = std::max(context->largestTransform, transform);
        context->any = true;
    }
    at += 4 * size_t(hdr.transformCount);
    for (uint32_t s = 0; s < hdr.seamCount; ++s) {
        uint32_t vertex = MdlGet<uint32_t>(at + size_t(MDL_SEAM_BYTES) * s);
        // The vertex numbers of the seams must rise strictly, which also rules out two seams for
        // one vertex.
        if (vertex >= hdr.vertexCount || (s && vertex <= MdlGet<uint32_t>(at + size_t(MDL_SEAM_BYTES) * (s - 1))))
            return false;
    }
    return true;
}

// Maps a stored type byte to the type used at run time. The low five bits 1 to 6 become 0 to 5,
// while 0 and anything above 6 become 6. Bit 0x20 passes through unchanged.
uint32_t TexType(uint32_t byte, uint32_t texRef) {
    uint32_t value = byte & 0x1F;
    uint32_t type = value <= 6 ? (value == 0 ? 6 : value - 1) : 6;
    // Stored value 5 counts only if the texture reference has its high bit set. Byte 0x25 gives
    // 0x24 with reference 0x80, but 0x26 with reference 0x00.
    if (value == 5 && !(texRef & 0x80))
        type = 6;
    return type | (byte & 0x20);
}

// Reads the layered materials, whose per-layer data is stored as one column after another, not as
// one record per layer. On failure it can leave the geometry partly filled; MdlLoadGeometryChunk
// resets it.
bool ReadLayered(MdlReader* in, CMdlGeom* geom, uint32_t mtlCount, uint32_t layerCount, uint32_t texTypeFlag) {
    // The order of these calls is the order of the columns in the chunk. The last column is
    // present only if the texture type flag is not zero.
    const uint8_t* records = in->Take(8ull * mtlCount);
    const uint8_t* layerFlags = in->Take(2ull * layerCount);
    const uint8_t* texArray = in->Take(layerCount);
    const uint8_t* texHash = in->Take(4ull * layerCount);
    const uint8_t* texOp = in->Take(layerCount);
    const uint8_t* texRef = in->Take(layerCount);
    const uint8_t* texType = texTypeFlag ? in->Take(layerCount) : nullptr;
    if (!records || !layerFlags || !texArray || !texHash || !texOp || !texRef || (texTypeFlag && !texType))
        return false;
    // One block holds the material records and, behind them, seven columns of 32-bit values. With
    // three layers the columns take 84 bytes. The column pointers lead into this block and must
    // not be freed on their own.
    size_t bytes = sizeof(MdlLayeredMtl) * mtlCount + 7 * sizeof(uint32_t) * layerCount;
    MdlLayeredMtls& out = geom->m_layeredMtls;
    out.mtlCount = mtlCount;
    out.shaderCount = layerCount;
    out.texTypeFlag = texTypeFlag;
    out.mtls = static_cast<MdlLayeredMtl*>(MemAlloc(bytes ? bytes : 1, MEM_ZERO, __FILE__, __LINE__));
    uint32_t* columns = reinterpret_cast<uint32_t*>(out.mtls + mtlCount);
    out.texType = columns;
    out.texFlags = columns + layerCount;
    out.texArray = reinterpret_cast<int32_t*>(columns + 2 * layerCount);
    out.texTransformHash = columns + 3 * layerCount;
    out.texAnim = columns + 4 * layerCount;
    out.texOp = columns + 5 * layerCount;
    out.texRef = columns + 6 * layerCount;

    uint64_t layerSum = 0;
    uint32_t layer = 0;
    for (uint32_t i = 0; i < mtlCount; ++i) {
        const uint8_t* r = records + 8 * size_t(i);
        MdlLayeredMtl& mtl = out.mtls[i];
        // This call assigns the material's flags outright, so bits added below or by ReadClouds
        // must come after it.
        mtl.renderFlags = MdlConvertMtlFlags(r[0], &mtl.flags);
        mtl.blendMode = (r[1] & 0x7F) <= 10 ? s_blendTable[r[1] & 0x7F] : 0;
        mtl.trackKey = MdlGet<uint32_t>(r + 2);
        mtl.pixelShaderId = r[6];
        mtl.layerCount = r[7];
        if (mtl.pixelShaderId == MDLEXP_PIXELSHADER_AMAT) {
            LogMsg(2, "Model: layered material %u names the AMAT shader", i);
            return false;
        }
        layerSum += mtl.layerCount;
        // Tested before the layers are visited, so the running layer number cannot pass the end of
        // the columns.
        if (layerSum > layerCount)
            return false;
        for (uint32_t n = 0; n < mtl.layerCount; ++n, ++layer) {
            uint32_t flags = MdlConvertLayerFlags(MdlGet<uint16_t>(layerFlags + 2 * size_t(layer)));
            // The byte is signed: 0xFF is slot -1. Slots of zero and above are kept as they are,
            // and negative ones mark a projected layer.
            int32_t slot = int8_t(texArray[layer]);
            if (slot < 0) {
                if (slot < -3) {
                    LogMsg(2, "Model: texture-array slot %d out of range", slot);
                    return false;
                }
                slot = s_convert[-slot - 1];
            }
            uint32_t ref = texRef[layer];
            // The low seven bits number a base texture, and bit 0x80 matters only to TexType. A
            // layer flagged as having no texture may carry any reference. The base texture count
            // must be set before this runs.
            if (!(flags & TEXFLAG_NO_TEXTURE) && (ref & 0x7F) >= geom->m_baseTexCount)
                return false;
            uint32_t hash = MdlGet<uint32_t>(texHash + 4 * size_t(layer));
            // A projected layer without its own transform flag uses a reserved projection
            // transform. It therefore may not name a texture transform, and the geometry is marked
            // so that one gets reserved.
            if (slot < 0 && !(flags & GR_TEXFLAG_TRANSFORM)) {
                if (hash) {
                    LogMsg(2, "Model: a projected layer carries a texture transform");
                    return false;
                }
                geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM;
            }
            out.texFlags[layer] = flags;
            out.texArray[layer] = slot;
            out.texTransformHash[layer] = hash;
            out.texOp[layer] = MdlConvertTexOp(texOp[layer]);
            out.texRef[layer] = ref;
            out.texType[layer] = texType ? TexType(texType[layer], ref) : 6;
            // These are converted bits, which come from stored bits 0x8 and 0x1000. One such layer
            // marks the whole material.
            if (flags & (0x20 | 0x40))
                mtl.flags |= 1;
        }
    }
    // Layers that no material claims are an error too, not just claims beyond the end.
    return layerSum == layerCount;
}

// Reads the binary materials in two passes: it first takes the columns to learn the length of the
// names, then allocates one block and fills it. Textures, constants and animations lie in shared
// lists from which each material takes the next run.
bool ReadBinary(MdlReader* in, CMdlGeom* geom, uint32_t mtlCount, uint32_t texCount, uint32_t constCount,
                uint32_t uvCount, uint32_t texTypeFlag) {
    const uint8_t* records = in->Take(9ull * mtlCount);
    const uint8_t* texFlags = in->Take(2ull * texCount);
    const uint8_t* texRef = in->Take(texCount);
    const uint8_t* texType = texTypeFlag ? in->Take(texCount) : nullptr;
    const uint8_t* constFlags = in->Take(4ull * constCount);
    const uint8_t* constKeys = in->Take(4ull * constCount);
    if (!records || !texFlags || !texRef || (texTypeFlag && !texType) || !constFlags || !constKeys)
        return false;
    const uint8_t* names = in->at;
    // The constant names are zero-terminated strings set end to end. This scan proves that each
    // one ends inside the chunk, which the unbounded StrLenA calls further down rely on.
    for (uint32_t i = 0; i < constCount; ++i) {
        while (in->at < in->end && *in->at)
            ++in->at;
        if (in->at >= in->end)
            return false;
        ++in->at;
    }
    size_t nameBytes = size_t(in->at - names);
    const uint8_t* uvFlags = in->Take(4ull * uvCount);
    const uint8_t* uvKeys = in->Take(4ull * uvCount);
    if (!uvFlags || !uvKeys)
        return false;

    MdlBinaryMtls& out = geom->m_binaryMtls;
    // The materials, textures, constants, animations and name characters share one block in that
    // order; the pointers set below must follow the same order as this sum.
    size_t bytes = sizeof(MdlBinaryMtl) * mtlCount + sizeof(MdlBinaryTex) * texCount +
                   sizeof(MdlBinaryConst) * constCount + sizeof(MdlUvAnim) * uvCount + nameBytes;
    out.mtlCount = mtlCount;
    out.texCount = texCount;
    out.constCount = constCount;
    out.uvAnimCount = uvCount;
    out.texTypeFlag = texTypeFlag;
    out.mtls = static_cast<MdlBinaryMtl*>(MemAlloc(bytes ? bytes : 1, MEM_ZERO, __FILE__, __LINE__));
    out.texs = reinterpret_cast<MdlBinaryTex*>(out.mtls + mtlCount);
    out.consts = reinterpret_cast<MdlBinaryConst*>(out.texs + texCount);
    out.uvAnims = reinterpret_cast<MdlUvAnim*>(out.consts + constCount);
    char* nameCopy = reinterpret_cast<char*>(out.uvAnims + uvCount);
    std::memcpy(nameCopy, names, nameBytes);

    uint64_t constSum = 0, texSum = 0, uvSum = 0;
    for (uint32_t i = 0; i < mtlCount; ++i) {
        const uint8_t* r = records + 9 * size_t(i);
        MdlBinaryMtl& mtl = out.mtls[i];
        mtl.renderFlags = MdlConvertMtlFlags(r[0], &mtl.flags);
        mtl.flags |= 1;
        mtl.amatIndex = r[1];
        mtl.trackKey = MdlGet<uint32_t>(r + 2);
        mtl.texCount = r[6];
        // The constants of a material are the range from firstConst up to but not including
        // endConst. Materials with 2 and 3 constants get 0 to 2 and 2 to 5.
        mtl.firstConst = uint32_t(constSum);
        constSum += r[7];
        mtl.endConst = uint32_t(constSum);
        mtl.uvAnimCount = r[8];
        texSum += r[6];
        uvSum += r[8];
    }
    // Materials take their textures, constants and animations one after the other.
    if (constSum != constCount || texSum > texCount || uvSum > uvCount) {
        LogMsg(2, "Model: binary material counts do not add up");
        return false;
    }
    for (uint32_t t = 0; t < texCount; ++t) {
        out.texs[t].flags = MdlConvertLayerFlags(texFlags[2 * size_t(t)]);
        out.texs[t].texRef = texRef[t];
        out.texs[t].texType = texType ? TexType(texType[t], texRef[t]) : 6;
    }
    // The walk goes through the copy, so the stored name pointers stay valid after the chunk is
    // released.
    const char* name = nameCopy;
    for (uint32_t c = 0; c < constCount; ++c) {
        MdlBinaryConst& constant = out.consts[c];
        constant.flags = MdlGet<uint32_t>(constFlags + 4 * size_t(c));
        constant.trackKey = MdlGet<uint32_t>(constKeys + 4 * size_t(c));
        constant.name = name;
        constant.constId = GrMaterialConstGet(name);
        name += StrLenA(name) + 1;
    }
    for (uint32_t u = 0; u < uvCount; ++u) {
        out.uvAnims[u].flags = MdlGet<uint32_t>(uvFlags + 4 * size_t(u));
        out.uvAnims[u].texAnimKey = MdlGet<uint32_t>(uvKeys + 4 * size_t(u));
        // An animation without a key needs the identity transform, so the geometry asks for one to
        // be reserved.
        if (!out.uvAnims[u].texAnimKey)
            geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM;
    }
    return true;
}

// False for a transform number that is neither the root (-1) nor one a geoset could use.
bool RaiseTransforms(CMdlGeom* geom, int32_t transform) {
    if (transform == -1) {
        geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_ROOT_ATTACHED;
        geom->m_transformCount = std::max<uint32_t>(geom->m_transformCount, 1);
        return true;
    }
    if (transform < 0 || uint32_t(transform) >= GR_GEOSET_MAX_TRANSFORMS)
        return false;
    geom->m_transformCount = std::max<uint32_t>(geom->m_transformCount, uint32_t(transform) + 1);
    return true;
}

// Reads clouds, emitters and obstacles as one block, then sorts the emitters by key. It must run
// after the materials are loaded, because it marks the materials that the clouds name.
bool ReadClouds(MdlReader* in, CMdlGeom* geom, uint32_t blockBytes, uint32_t clouds, uint32_t emitters,
                uint32_t obstacles) {
    // A block of zero bytes means there are no clouds, and the three counts are then ignored.
    if (!blockBytes)
        return true;
    // Cloud numbers and ordinals of emitters are bytes.
    if (!clouds || !emitters || clouds > 256 || emitters > 0xFFFF)
        return false;
    // An obstacle takes 24 bytes in all, but its parts lie apart: first 20 bytes for each
    // obstacle, then a list of 4-byte types.
    uint64_t expected = uint64_t(MDL_CLOUD_BYTES) * clouds + uint64_t(MDL_EMITTER_BYTES) * emitters + 24ull * obstacles;
    if (expected != blockBytes)
        return false;
    const uint8_t* block = in->Take(blockBytes);
    if (!block)
        return false;
    geom->m_cloudCount = clouds;
    geom->m_emitterCount = emitters;
    geom->m_obstacleCount = obstacles;
    // The later steps reorder and correct data in place, so they work on this copy and not on the
    // chunk. The emitter pointer leads into the same block.
    geom->m_sClouds = IMdlLoadCopy<uint8_t>(block, blockBytes);
    geom->m_emitters = geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * clouds;
    geom->m_emitterClouds = static_cast<uint8_t*>(MemAlloc(emitters, 0, __FILE__, __LINE__));
    geom->m_emitterOrdinals = static_cast<uint8_t*>(MemAlloc(emitters, MEM_ZERO, __FILE__, __LINE__));

    struct EmitterEntry {
        uint8_t sortKey;
        uint32_t cloud;
        uint8_t bytes[MDL_EMITTER_BYTES];
    };
    TArray<EmitterEntry> entries;
    entries.SetCount(emitters);
    uint32_t emitterIndex = 0;
    for (uint32_t c = 0; c < clouds; ++c) {
        const uint8_t* cloud = geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * c;
        if (!RaiseTransforms(geom, MdlGet<int32_t>(cloud + 4)))
            return false;
        float scale = MdlGet<float>(cloud + 16);
        // The first test also fails for NaN; the second catches positive infinity.
        if (!(scale >= 0.0f) || !std::isfinite(scale))
            return false;
        // Emitters carry no cloud number here. They belong to clouds by position: the first cloud
        // owns as many as it counts, the next cloud the ones after that. The owner must be noted
        // now, since sorting destroys this order.
        uint32_t count = MdlGet<uint32_t>(cloud + 80);
        for (uint32_t e = 0; e < count; ++e, ++emitterIndex) {
            if (emitterIndex >= emitters) {
                LogMsg(2, "Model: clouds name more emitters than the file holds");
                return false;
            }
            EmitterEntry& entry = entries[emitterIndex];
            std::memcpy(entry.bytes, geom->m_emitters + size_t(MDL_EMITTER_BYTES) * emitterIndex, MDL_EMITTER_BYTES);
            entry.sortKey = entry.bytes[16];
            entry.cloud = c;
        }
    }
    if (emitterIndex != emitters)
        return false;
    // Being stable, the sort keeps emitters with equal keys in file order, which makes the
    // ordinals below repeatable.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EmitterEntry& a, const EmitterEntry& b) { return a.sortKey < b.sortKey; });
    uint32_t perCloud[256] = {};
    for (uint32_t e = 0; e < emitters; ++e) {
        std::memcpy(geom->m_emitters + size_t(MDL_EMITTER_BYTES) * e, entries[e].bytes, MDL_EMITTER_BYTES);
        geom->m_emitterClouds[e] = uint8_t(entries[e].cloud);
        // The ordinal is the emitter's place within its own cloud after sorting. If cloud 0 has
        // keys 2 and 1 and cloud 1 has key 1, the sorted owners are 0, 1, 0 and the ordinals 0, 0,
        // 1.
        geom->m_emitterOrdinals[e] = uint8_t(perCloud[entries[e].cloud]++);
    }
    uint8_t* types = geom->m_emitters + size_t(MDL_EMITTER_BYTES) * emitters + 20ull * obstacles;
    for (uint32_t o = 0; o < obstacles; ++o) {
        // An unknown obstacle type is replaced by 0 in the copy; it does not fail the load.
        if (MdlGet<uint32_t>(types + 4 * size_t(o)) >= 4)
            MdlPut<uint32_t>(types + 4 * size_t(o), 0);
    }
    for (uint32_t c = 0; c < clouds; ++c) {
        uint32_t mtl = MdlGet<uint32_t>(geom->m_sClouds + size_t(MDL_CLOUD_BYTES) * c + 8);
        // Material numbers run through the layered materials first and then the binary ones. With
        // 3 layered and 2 binary materials, number 3 is the first binary one and 5 is refused. The
        // subtraction cannot wrap, because this branch has taken the smaller numbers.
        if (mtl < geom->m_layeredMtls.mtlCount) {
            MdlLayeredMtl& layered = geom->m_layeredMtls.mtls[mtl];
            layered.flags |= 8;
            if (layered.blendMode == 0 || layered.blendMode == 11)
                layered.blendMode = 15;
        } else if (mtl - geom->m_layeredMtls.mtlCount < geom->m_binaryMtls.mtlCount) {
            geom->m_binaryMtls.mtls[mtl - geom->m_layeredMtls.mtlCount].flags |= 8;
        } else {
            LogMsg(2, "Model: cloud %u names material %u, which does not exist", c, mtl);
            return false;
        }
    }
    return true;
}

}  // namespace

// Reads the sections in the order they lie in the chunk. One reader is shared and no section has a
// stored offset, so a section that takes too much or too little shifts those after it. On an error
// it returns at once and leaves the geometry partly filled for MdlLoadGeometryChunk to reset.
uint32_t IMdlLoadGeometry(CMdlGeom* geom, const uint8_t* chunk, uint32_t bytes) {
    MdlReader in{chunk, chunk + bytes};
    const uint8_t* h = in.Take(84);
    if (!h)
        return MDL_LOAD_HEADER;
    // Lights and their animations.
    geom->m_lightCount = h[48];
    if (geom->m_lightCount > 4)
        return MDL_LOAD_LIGHTS;
    if (geom->m_lightCount) {
        const uint8_t* lights = in.Take(uint64_t(MDL_LIGHT_BYTES) * geom->m_lightCount);
        if (!lights)
            return MDL_LOAD_LIGHTS;
        geom->m_lights = IMdlLoadCopy<uint8_t>(lights, uint64_t(MDL_LIGHT_BYTES) * geom->m_lightCount);
    }
    uint32_t lightAnims = MdlGet<uint16_t>(h + 80);
    if (lightAnims) {
        geom->m_lightAnims = IMdlLoadRecords(&in, lightAnims, 24, LightAnimSize, nullptr);
        if (!geom->m_lightAnims)
            return MDL_LOAD_LIGHTS;
        geom->m_lightAnimCount = lightAnims;
        for (uint32_t i = 0; i < lightAnims; ++i) {
            uint8_t* record = geom->m_lightAnims[i];
            uint32_t lightId = MdlGet<uint32_t>(record);
            // Light numbers start at 1, so 0 is refused and the number equal to the count is
            // allowed.
            if (!lightId || lightId > geom->m_lightCount)
                return MDL_LOAD_LIGHTS;
            uint8_t* at = record + 24;
            const uint32_t counts[4] = {MdlGet<uint32_t>(record + 8), MdlGet<uint32_t>(record + 12),
                                        MdlGet<uint32_t>(record + 16), MdlGet<uint32_t>(record + 20)};
            for (uint32_t k = 0; k < 4; ++k) {
                for (uint32_t n = 0; n < counts[k]; ++n) {
                    // Turns each time from a float into whole units of 1/100000 and writes it over
                    // the float: 0.25 becomes 25000. The fraction is cut off toward zero. The
                    // range test also refuses NaN, and it must come before the cast, which is
                    // undefined for values that do not fit.
                    double units = std::trunc(double(MdlGet<float>(at + 4 * size_t(n))) * 100000.0);
                    if (!(units >= -2147483648.0 && units <= 2147483647.0))
                        return MDL_LOAD_LIGHTS;
                    MdlPut<int32_t>(at + 4 * size_t(n), int32_t(units));
                }
                // A list holds its 4-byte times together, followed by 3 bytes per entry for the
                // first list and 4 for the others. The step must agree with LightAnimSize.
                at += (4 + (k == 0 ? 3 : 4)) * size_t(counts[k]);
            }
        }
    }
    // Materials.
    uint32_t mtlCount = h[24];
    uint32_t layerCount = h[28];
    uint32_t texTypeFlag = MdlGet<uint32_t>(h + 32);
    if (mtlCount == 255 || layerCount > 127 || texTypeFlag > 7)
        return MDL_LOAD_MATERIALS;
    if (!ReadLayered(&in, geom, mtlCount, layerCount, texTypeFlag))
        return MDL_LOAD_MATERIALS;
    if (h[25] == 255 || MdlGet<uint16_t>(h + 26) > 255 || MdlGet<uint16_t>(h + 30) > 255)
        return MDL_LOAD_MATERIALS;
    if (!ReadBinary(&in, geom, h[25], h[29], MdlGet<uint16_t>(h + 26), MdlGet<uint16_t>(h + 30), texTypeFlag))
        return MDL_LOAD_MATERIALS;
    uint32_t sections = MdlGet<uint32_t>(h + 8);
    // Cloth.
    if (sections & 0x20) {
        uint32_t clothBytes, clothCount;
        if (!in.Read(&clothBytes) || !in.Read(&clothCount) || !clothCount || clothBytes > in.Left())
            return MDL_LOAD_CLOTH;
        // The cloth records get a reader of their own that ends with their block, so they cannot
        // run into the next section. They must also fill the block exactly. The main reader does
        // not move with it and is advanced by hand afterwards.
        MdlReader cloth{in.at, in.at + clothBytes};
        geom->m_clothHdrs = IMdlLoadRecords(&cloth, clothCount, 46, ClothSize, nullptr);
        if (!geom->m_clothHdrs || cloth.at != cloth.end)
            return MDL_LOAD_CLOTH;
        geom->m_clothCount = clothCount;
        in.at = cloth.end;
    }
    // Lightning.
    if (uint32_t systems = MdlGet<uint16_t>(h + 82)) {
        const uint8_t* systemData = in.Take(uint64_t(MDL_LIGHTNING_SYSTEM_BYTES) * systems);
        if (!systemData)
            return MDL_LOAD_LIGHTNING;
        uint64_t sources = 0, targets = 0;
        // The header gives only the number of systems; the lengths of the two lists behind them
        // are the sums of the counts in the systems.
        for (uint32_t i = 0; i < systems; ++i) {
            sources += MdlGet<uint32_t>(systemData + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * i + 40);
            targets += MdlGet<uint32_t>(systemData + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * i + 44);
        }
        uint64_t rest = uint64_t(MDL_LIGHTNING_SOURCE_BYTES) * sources + uint64_t(MDL_LIGHTNING_TARGET_BYTES) * targets;
        // The result is needed only as a bounds check and to move the reader. The lists directly
        // follow the systems, so one copy from systemData covers the three parts.
        if (!sources || !targets || !in.Take(rest))
            return MDL_LOAD_LIGHTNING;
        uint64_t systemBytes = uint64_t(MDL_LIGHTNING_SYSTEM_BYTES) * systems;
        geom->m_lightning = IMdlLoadCopy<uint8_t>(systemData, systemBytes + rest);
        geom->m_lightningSystemCount = systems;
        geom->m_lightningSourceCount = uint32_t(sources);
        geom->m_lightningTargetCount = uint32_t(targets);
        geom->m_lightningSources = geom->m_lightning + systemBytes;
        geom->m_lightningTargets = geom->m_lightningSources + size_t(MDL_LIGHTNING_SOURCE_BYTES) * sources;
        geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_ROOT_ATTACHED;
    }
    // Geosets.
    uint32_t geoCount = MdlGet<uint32_t>(h + 68);
    if (geoCount > 254)
        return MDL_LOAD_GEOSETS;
    if (geoCount) {
        geom->m_geoHdrs = IMdlLoadRecords(&in, geoCount, MDL_GEO_HDR_BYTES, GeosetSize, nullptr);
        if (!geom->m_geoHdrs)
            return MDL_LOAD_GEOSETS;
        geom->m_geoCount = geoCount;
        GeosetContext context = {0, false};
        for (uint32_t i = 0; i < geoCount; ++i) {
            if (!CheckGeoset(geom->m_geoHdrs[i], &context)) {
                LogMsg(2, "Model: geoset %u does not hold what its header says", i);
                return MDL_LOAD_GEOSETS;
            }
            MdlGeoHdr* hdr = reinterpret_cast<MdlGeoHdr*>(geom->m_geoHdrs[i]);
            // The format is converted in place only after CheckGeoset has passed, because both
            // CheckGeoset and GeosetSize expect the stored form. From here on the header must not
            // be given to either again.
            MdlPut<uint32_t>(reinterpret_cast<uint8_t*>(&hdr->vertexFormat),
                             MdlFvfToGrFvf(MdlGet<uint32_t>(reinterpret_cast<uint8_t*>(&hdr->vertexFormat))));
        }
        if (context.any)
            geom->m_transformCount = std::max(geom->m_transformCount, context.largestTransform + 1);
    }
    // Collision layers.
    if (uint32_t layers = MdlGet<uint16_t>(h + 76)) {
        const uint8_t* start = in.at;
        // The handles start out as zero and the count is set before the loop, so an early return
        // leaves null handles for the layers not yet created.
        geom->m_collisionGeosets = static_cast<HHandle*>(MemAlloc(layers * sizeof(HHandle), MEM_ZERO, __FILE__, __LINE__));
        geom->m_collisionCount = layers;
        for (uint32_t i = 0; i < layers; ++i) {
            uint32_t ic, vc;
            if (!in.Read(&ic) || !in.Read(&vc) || !ic || !vc || ic % 3 || vc > MAX_VERTICES)
                return MDL_LOAD_GEOSETS;
            const uint8_t* indices = in.Take(2ull * ic);
            const uint8_t* positions = in.Take(12ull * vc);
            if (!indices || !positions)
                return MDL_LOAD_GEOSETS;
            // Data in the chunk can begin at any byte. Copying it into typed arrays gives
            // GrGeosetCreate properly aligned indices and floats.
            TArray<uint16_t> indexCopy;
            indexCopy.SetCount(ic);
            std::memcpy(indexCopy.Ptr(), indices, 2ull * ic);
            TArray<float> positionCopy;
            positionCopy.SetCount(3 * vc);
            std::memcpy(positionCopy.Ptr(), positions, 12ull * vc);
            for (float value : positionCopy) {
                if (!std::isfinite(value))
                    return MDL_LOAD_GEOSETS;
            }
            geom->m_collisionGeosets[i] =
                GrGeosetCreate(vc, GR_FVF_POSITION, positionCopy.Ptr(), ic, indexCopy.Ptr(), 0);
            if (!geom->m_collisionGeosets[i])
                return MDL_LOAD_GEOSETS;
        }
        // The raw bytes of the layers are kept as well as the geosets, from the first count to the
        // last position.
        geom->m_collision = IMdlLoadCopy<uint8_t>(start, uint64_t(in.at - start));
    }
    // Block 0x400, which expansion copies after the collision layers.
    if (uint32_t records = MdlGet<uint16_t>(h + 78)) {
        const uint8_t* start = in.at;
        for (uint32_t i = 0; i < records; ++i) {
            uint32_t words[3];
            // The first word is not tested. The second counts 2-byte items and the third 12-byte
            // items, and neither may be zero.
            if (!in.Read(&words[0]) || !in.Read(&words[1]) || !in.Read(&words[2]) || !words[1] || !words[2] ||
                !in.Take(2ull * words[1] + 12ull * words[2]))
                return MDL_LOAD_GEOSETS;
        }
        geom->m_block400Count = records;
        geom->m_block400 = IMdlLoadCopy<uint8_t>(start, uint64_t(in.at - start));
    }
    // Streaks.
    uint32_t streakSystems = h[49];
    uint32_t streaks = h[50];
    // Without streak systems a streak count is ignored and nothing is read for it.
    if (streakSystems) {
        if (!streaks)
            return MDL_LOAD_STREAKS;
        uint64_t systemBytes = uint64_t(MDL_STREAK_SYSTEM_BYTES) * streakSystems;
        const uint8_t* data = in.Take(systemBytes + uint64_t(MDL_STREAK_BYTES) * streaks);
        if (!data)
            return MDL_LOAD_STREAKS;
        for (uint32_t i = 0; i < streakSystems; ++i) {
            if (!RaiseTransforms(geom, MdlGet<int32_t>(data + size_t(MDL_STREAK_SYSTEM_BYTES) * i + 8)))
                return MDL_LOAD_STREAKS;
        }
        for (uint32_t i = 0; i < streaks; ++i) {
            // Each streak names its system by number, which must be one of those just read. The
            // checks run on the chunk data, so nothing is copied unless they pass.
            if (MdlGet<uint32_t>(data + systemBytes + size_t(MDL_STREAK_BYTES) * i + 4) >= streakSystems)
                return MDL_LOAD_STREAKS;
        }
        geom->m_streakSystems = IMdlLoadCopy<uint8_t>(data, systemBytes + uint64_t(MDL_STREAK_BYTES) * streaks);
        geom->m_streakSystemCount = streakSystems;
        geom->m_streakCount = streaks;
        geom->m_streaks = geom->m_streakSystems + systemBytes;
    }
    // Visibility tracks.
    if (uint32_t tracks = MdlGet<uint32_t>(h + 72)) {
        geom->m_visTracks = IMdlLoadRecords(&in, tracks, 4, GeoVisTrackSize, nullptr);
        if (!geom->m_visTracks)
            return MDL_LOAD_GEO_VIS_TRACKS;
        geom->m_visTrackCount = tracks;
    }
    // Clouds.
    if (!ReadClouds(&in, geom, MdlGet<uint32_t>(h + 52), MdlGet<uint32_t>(h + 56), MdlGet<uint32_t>(h + 60),
                    MdlGet<uint32_t>(h + 64)))
        return MDL_LOAD_CLOUDS;
    // The sections must use up the chunk exactly; leftover bytes mean that a count and the data
    // disagree.
    if (in.at != in.end)
        return MDL_LOAD_TRAILING;

    if (geom->m_cloudCount || geom->m_clothCount || geom->m_lightningSystemCount)
        geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_SIMULATED;
    geom->m_classFlags = MdlGet<uint32_t>(h + 36);
    // These class bits only add to the geometry flags, so a reservation already requested by a
    // layer or an animation stays in force.
    if (geom->m_classFlags & 0x1000)
        geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_CLASS_1000;
    if (geom->m_classFlags & 0x10000)
        geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM;
    if (geom->m_classFlags & 0x8000)
        geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM;
    geom->m_modelSignature = MdlGet<uint32_t>(h + 12);
    geom->m_visSignature = MdlGet<uint32_t>(h + 16);
    return MDL_LOAD_OK;
}

// Splits one stored byte into two results: the returned render flags and the material's own flags.
// Byte 0x33 returns 0x20080 and sets the flags to 0xE. The old value of the flags is overwritten,
// and the pointer must not be null.
uint32_t MdlConvertMtlFlags(uint32_t r, uint32_t* flags) {
    uint32_t result = 0;
    // Both bits together have a meaning of their own, so this case must be tested before the
    // single bits.
    if ((r & 0x6) == 0x6)
        result |= 0x40000;
    else if (r & 0x2)
        result |= 0x20000;
    else if (r & 0x4)
        result |= 0x80000;
    if (r & 0x1)
        result |= 0x80;
    if (r & 0x8)
        result |= 0x40;
    *flags = ((r >> 2) & 0xC) | (r & 0x2);
    return result;
}

// A stored number of 13 or more falls back to 0 and is not reported as an error.
uint32_t MdlConvertTexOp(uint32_t stored) {
    return stored < 13 ? s_texOpTable[stored] : 0;
}

// Translates the stored bits one by one, then removes combinations that contradict each other.
// Stored 0x5 gives 0x9, while stored 0x1 alone ends as 0.
uint32_t MdlConvertLayerFlags(uint32_t f) {
    static const uint32_t s_map[17][2] = {
        {0x1, 0x1},         {0x2, 0x2},        {0x4, 0x8},       {0x8, 0x20},       {0x10, 0x200000},
        {0x20, 0x40000},    {0x40, 0x800},     {0x80, 0x80},     {0x100, 0x100},    {0x200, 0x200},
        {0x400, 0x400},     {0x800, 0x10},     {0x1000, 0x40},   {0x2000, 0x4000},  {0x4000, 0x8000},
        {0x8000, 0x20000},  {0x10000, 0x80000}};
    uint32_t out = 0;
    for (const auto& bit : s_map) {
        if (f & bit[0])
            out |= bit[1];
    }
    // For each of these three pairs, having both bits set cancels both; neither one wins.
    if ((out & 0x3) == 0x3)
        out &= ~0x3u;
    if ((out & 0x28) == 0x28)
        out &= ~0x28u;
    if ((out & 0x50) == 0x50)
        out &= ~0x50u;
    // Bits 0x3 and bits 0x78 are meaningful only together, so if one set is empty the other is
    // cleared. This must follow the pair tests, which can empty a set: stored 0xD becomes 0x29,
    // loses 0x28 and ends as 0.
    if (!(out & 0x3))
        out &= ~0x78u;
    if (!(out & 0x78))
        out &= ~0x3u;
    return out;
}

// Entry point of the load. The geometry is reset before reading and again after a failed read, so
// a caller gets either a complete geometry or a reset one, never a partial one. The length is
// tested first because the version takes four bytes.
uint32_t MdlLoadGeometryChunk(CMdlGeom* geom, const uint8_t* chunk, uint32_t bytes) {
    geom->Reset();
    if (bytes < 4 || MdlGet<uint32_t>(chunk) != MDL_FORMAT_VERSION)
        return MDL_LOAD_VERSION;
    uint32_t code = IMdlLoadGeometry(geom, chunk, bytes);
    if (code)
        geom->Reset();
    return code;
}
