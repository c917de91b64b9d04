// VnAcctNameCompare of vnacctname.h.
#include "ui/game/vendor/vnacctname.h"

#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"

uint32_t VnAcctNameCompare(uint32_t rowA, uint32_t rowB) {
    TArray<wchar_t> nameA, nameB;
    FrameSendMessage(rowA, VN_ACCT_NAME_ROW_MSG_GET_NAME, nullptr, &nameA);
    FrameSendMessage(rowB, VN_ACCT_NAME_ROW_MSG_GET_NAME, nullptr, &nameB);
    // The counts hold the terminators, so a name that is the start of another sorts first.
    uint32_t chars = nameA.Count() < nameB.Count() ? nameA.Count() : nameB.Count();
    return chars && StrCmp(nameA.Ptr(), nameB.Ptr(), chars) > 0;
}
