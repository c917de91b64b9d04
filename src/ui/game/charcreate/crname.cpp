// The name page of crname.h.
#include "ui/game/charcreate/crname.h"

#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"
#include "ui/uinamecreator.h"

namespace {

const uint32_t CHILD_STYLE = 0x300;
const uint32_t NAME_CAPTION_TEXT = 359;
const uint32_t CAPTION_TEXT_STYLE = 7;
const uint32_t CAPTION_COLOR = 0xFFFFEAB8;
const uint32_t NAME_SOUND = 175334;
const float GAP = 4;
const uint32_t CAPTION_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_HEIGHT;
const uint32_t ENTRY_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;

// Allocated on create and deleted on destroy; the context is borrowed and must outlive the page.
struct NamePage {
    CharCreateContext* m_context;
    uint32_t m_frameId;
};

void CreateNamePage(const FrameMsgHdr* hdr, CharCreateContext* context) {
    NamePage* page = MemNewObject<NamePage>(__FILE__, __LINE__);
    *hdr->param = page;
    *page = NamePage{context, hdr->frameId};
    FramePushClass(hdr->frameId, CtlDefProc, 0);
    uint32_t caption = FrameCreate(hdr->frameId, CHILD_STYLE, CHAR_CREATE_NAME_CAPTION, CtlTextProc,
                                   const_cast<wchar_t*>(TextEncode(NAME_CAPTION_TEXT)), nullptr);
    CtlTextSetTextStyle(caption, CAPTION_TEXT_STYLE);
    CtlTextSetColor(caption, CAPTION_COLOR);
    uint32_t entry = FrameCreate(hdr->frameId, CHILD_STYLE, CHAR_CREATE_NAME_ENTRY, UiNameCreatorProc, nullptr, nullptr);
    // Gives the keys to the name field from the start; the focus case in CharCreateNameProc does
    // the same whenever the page itself is focused later.
    FrameSetFocus(entry);
}

// Runs on each change the entry reports. The entry control judges the name; the page only carries
// the verdict to the context.
void OnNameChanged(const NamePage& page) {
    UiPlaySound(NAME_SOUND, false);
    // Starts at 0, so a name counts as invalid unless the entry says otherwise.
    uint32_t valid = 0;
    FrameSendMessage(FrameGetChild(page.m_frameId, CHAR_CREATE_NAME_ENTRY), UI_NAME_CREATOR_MSG_IS_VALID, nullptr,
                     &valid);
    page.m_context->SetNameValid(valid != 0);
}

}  // namespace

uint32_t CharCreateNameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    NamePage* page = hdr->param ? static_cast<NamePage*>(*hdr->param) : nullptr;
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    // Names the art panel as base procedure; the query then continues to FrameDefProc.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiArtPanelProc; break;
    case FRAME_MSG_CREATE:
        CreateNamePage(hdr, *static_cast<CharCreateContext* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(page);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_FOCUS:
        // The wizard focuses the page each time it shows; the keys belong in the name field.
        if (data)
            FrameSetFocus(FrameGetChild(frameId, CHAR_CREATE_NAME_ENTRY));
        break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        // Other notifications, also those of the caption, leave the switch and get the default
        // handling.
        if (notify.childCode == CHAR_CREATE_NAME_ENTRY && notify.notifyId == UI_NAME_CREATOR_NOTIFY_CHANGED) {
            OnNameChanged(*page);
            return 0;
        }
        break;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        // Starts as the whole client area and shrinks from the top: the caption takes its height,
        // the gap takes 4 more, and the entry is placed in what is left. The calls therefore have
        // to stay in this order.
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        FrameMarginsPlace(FrameGetChild(frameId, CHAR_CREATE_NAME_CAPTION), CAPTION_PLACE, &margins, nullptr);
        FrameMarginsAdjust(GAP, FRAME_EDGE_TOP, &margins);
        FrameMarginsPlace(FrameGetChild(frameId, CHAR_CREATE_NAME_ENTRY), ENTRY_PLACE, &margins, nullptr);
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        // The counterpart of the layout above, with the same gap: the wider child sets the width
        // and the heights add up. A caption of 100 by 20 over an entry of 160 by 24 gives 160 by
        // 48.
        Vec2 caption = CharCreateMeasured(FrameGetChild(frameId, CHAR_CREATE_NAME_CAPTION));
        Vec2 entry = CharCreateMeasured(FrameGetChild(frameId, CHAR_CREATE_NAME_ENTRY));
        *static_cast<const FrameMsgMeasure*>(data)->result =
            Vec2{caption.x > entry.x ? caption.x : entry.x, caption.y + entry.y + GAP};
        return 0;
    }
    case CHAR_CREATE_MSG_GET_NAME:
        // Data and result go to the entry untouched, so the caller must pass what
        // UI_NAME_CREATOR_MSG_GET_TEXT expects.
        return FrameSendMessage(FrameGetChild(frameId, CHAR_CREATE_NAME_ENTRY), UI_NAME_CREATOR_MSG_GET_TEXT, data,
                                result);
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
