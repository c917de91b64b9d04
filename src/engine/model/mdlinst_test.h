// Shared by the instance tests: records made by hand (not in the record cache) and instances
// around them with a handle, without reading a model file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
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
