// For tests of windows that list their records in frame lists: the codes of a list's items.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/controls/ctlframelist.h"

// The codes of the items of frame list `list`, in order.
inline std::vector<uint32_t> CtlTestFrameListCodes(uint32_t list) {
    std::vector<uint32_t> codes;
    uint32_t code = 0, frame = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
        codes.push_back(code);
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &frame, &code);
    }
    return codes;
}
