// The record a small heads-up panel hangs on its frame's class parameter: made on the frame's
// creation, found for every later message, freed on its destruction. T has a member `frameId`.
// And the word most of such a panel's messages carry.
#pragma once

#include <cstdint>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"

template <typename T>
T* GmPanelRecordCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    T* record = MemNewObject<T>(__FILE__, __LINE__);
    record->frameId = hdr->frameId;
    *hdr->param = record;
    return record;
}

// The frame's record; null before its creation and after its destruction.
template <typename T>
T* GmPanelRecordGet(const FrameMsgHdr* hdr) {
    return hdr->param ? static_cast<T*>(*hdr->param) : nullptr;
}

template <typename T>
void GmPanelRecordDestroy(const FrameMsgHdr* hdr) {
    MemDeleteObject(static_cast<T*>(*hdr->param));
    *hdr->param = nullptr;
}

// The word a message's data points to; 0 for a message sent without data.
inline uint32_t GmPanelWord(const void* data) {
    return data ? *static_cast<const uint32_t*>(data) : 0;
}
