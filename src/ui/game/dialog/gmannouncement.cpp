// The announcement dialog of gmannouncement.h.
#include "ui/game/dialog/gmannouncement.h"

#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "ui/uictlskins.h"

namespace {

// The view fills the dialog and scrolls a long text on its right: the window keeps its size.
const uint32_t VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_FILL_PARENT;
const uint32_t PAGE_STYLE = 0;

void Create(uint32_t frameId, const wchar_t* text) {
    ASSERT_MSG(text, "msg.createParam");
    CtlViewChild page = {PAGE_STYLE, CtlTextMlProc, const_cast<wchar_t*>(text)};
    FrameCreate(frameId, VIEW_STYLE, GM_ANNOUNCEMENT_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
}

}  // namespace

uint32_t GmAnnouncementProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefDlgProc;
        return 0;
    case FRAME_MSG_CREATE:
        Create(hdr->frameId, *static_cast<const wchar_t* const*>(data));
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}
