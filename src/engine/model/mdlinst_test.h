// Shared by the instance tests: records made by hand (not in the record cache) and instances
// around them with a handle, without reading a model file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/model/mdlinst.h"

// A skeleton record holding a copy of `seqs` (sorted by key as a file holds them).
inline CMdlSkel* MdlTestSkel(const std::vector<MdlSequence>& seqs) {
    CMdlSkel* skel = MdlSkelRecordCreate(L"");
    if (!seqs.empty()) {
        skel->m_seqs =
            static_cast<MdlSequence*>(MemAlloc(sizeof(MdlSequence) * seqs.size(), MEM_ZERO, __FILE__, __LINE__));
        std::memcpy(skel->m_seqs, seqs.data(), sizeof(MdlSequence) * seqs.size());
        skel->m_seqCount = uint32_t(seqs.size());
    }
    return skel;
}

// An instance of `skel` and an empty geometry, with a handle; the skeleton's only user.
inline HModel MdlTestInstance(CMdlSkel* skel, CMdlInstance** instance, uint32_t state = 0) {
    const float origin[3] = {0, 0, 0};
    *instance = MemNewObject<CMdlInstance>(__FILE__, __LINE__, skel, MdlGeomRecordCreate(L""), 0u, origin);
    (*instance)->m_state |= state;
    return HandleCreate(*instance, "HModel", MODEL_KEY, nullptr, nullptr);
}

// A render model for the bone pass to store into: one grouped part with a transform per bone
// (bone b in part b) and one after them for what hangs on the root.
inline HGrModel MdlTestBoneModel(uint32_t bones) {
    uint32_t vertexSize = 0;
    const uint32_t fvf = GrFvfMake(0, 0, bones + 1, &vertexSize);
    std::vector<uint8_t> vertices(3 * size_t(vertexSize), 0);
    const uint16_t indices[3] = {0, 1, 2};
    std::vector<uint32_t> placements(bones + 1);
    for (uint32_t i = 0; i <= bones; ++i)
        placements[i] = i;
    HGrGeometry geoset = GrGeosetCreateGrouped(3, fvf, vertices.data(), 3, indices, bones + 1, nullptr, bones + 1,
                                               placements.data(), 0);
    HGrMaterial material = GrMaterialCreateSolidDefault(0xFFFFFFFFu);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleClose(material);
    return model;
}
