// An index over a chunk's packed dependency list (zero-terminated wide names one after another,
// ended by an empty name), so that records can name model and texture files by their position in
// the list. The pack does not own the list.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

struct MsPathPack {
    const wchar_t* m_list = nullptr;
    TArray<uint32_t> m_charIndex{64};  // where each name starts, in characters from the list's start
};

// Indexes `list`, which the caller keeps alive; a pack is indexed once.
void MsPathPackInit(MsPathPack* pack, const wchar_t* list);

// The name at `index`, or null when the list has no such name.
const wchar_t* MsPathPackGetName(const MsPathPack& pack, uint32_t index);
