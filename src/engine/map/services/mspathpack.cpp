// Implements mspathpack.h.
#include "engine/map/services/mspathpack.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"

void MsPathPackInit(MsPathPack* pack, const wchar_t* list) {
    // An index that already has entries marks a used pack; a second list would otherwise append
    // its offsets to those of the first.
    ASSERT_MSG(!pack->m_charIndex.Count(), "!m_charIndex.Count()");
    pack->m_list = list;
    uint32_t start = 0;
    while (list[start]) {
        pack->m_charIndex.Add(start);
        // The 1 steps over the terminator: an 8-character name at 0 puts the next at 9.
        start += uint32_t(StrLen(list + start)) + 1;
    }
}

const wchar_t* MsPathPackGetName(const MsPathPack& pack, uint32_t index) {
    if (index >= pack.m_charIndex.Count())
        return nullptr;
    return pack.m_list + pack.m_charIndex[index];
}
