// VnAcctNameCompare of vnacctname.h.
#include "ui/game/vendor/vnacctname.h"

#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"

uint32_t VnAcctNameCompare(uint32_t rowA, uint32_t rowB) {
    const uint32_t rowMsgGetName = 72;
    TArray<wchar_t> nameA, nameB;
    FrameSendMessage(rowA, rowMsgGetName, nullptr, &nameA);
    FrameSendMessage(rowB, rowMsgGetName, nullptr, &nameB);
    // The counts hold the terminators, so a name that is the start of another sorts first.
    uint32_t chars = nameA.Count() < nameB.Count() ? nameA.Count() : nameB.Count();
    return chars && StrCmp(nameA.Ptr(), nameB.Ptr(), chars) > 0;
}
