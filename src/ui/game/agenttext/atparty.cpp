// The party member marks of atparty.h.
#include "ui/game/agenttext/atparty.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/agenttext/atint.h"
#include "ui/game/gmagentdoll.h"

namespace {

// Builds a small frame over a player's agent that holds either a name label or a number with an
// icon, then measures and lays it out. AtPartyCreate chooses the form from the member count and
// does not store the choice; measuring and layout learn it from which children exist. The icon
// comes from s_iconList, one list shared by the marks, so IAtPartyInitialize has to run before a
// mark with an icon is created.
const uint32_t CHILD_COUNT = 4;
const uint32_t CHILD_LABEL = 5;
const uint32_t CHILD_ICON = 6;
const uint32_t LABEL_STYLE = 0xA300;
const uint32_t COUNT_STYLE = 0xA4000;
const uint32_t ICON_STYLE = 0x300;

const uint32_t LINE_FORMAT = 16;

// "%num1%": the number of members the player stands for.
const TextId TEXT_PARTY_COUNT = 4;

// The party icon: image 0 of a list of 16 x 16 images.
const uint32_t ICON_ART_FILE = 9125;
const uint32_t ICON_SIZE = 16;
const uint32_t ICON_LIST_FORMAT = 17;
const uint32_t ICON_LIST_TEX_OP = 7;
HFrameImageList s_iconList;

const float EDGE = 2.0f;
const float ICON_GAP = 3.0f;
// Both edges together, 2 + 2, added to the width and to the height in AtPartyMeasure.
const float MARGIN = 4.0f;

void AtPartyCreate(uint32_t frame, void** param, const AtPartyInfo& info) {
    ASSERT_MSG(!*param, "!*hdr.param");
    // The agent is looked up once, here; a player who gets another agent later keeps a mark bound
    // to the first one.
    CAtAvoid* mark = MemNewObject<CAtAvoid>(__FILE__, __LINE__, frame, CharCliPlayerGetAgent(info.player));
    *param = mark;
    if (info.count <= 1) {
        const uint32_t label = FrameCreate(frame, LABEL_STYLE, CHILD_LABEL, GmAgentLabelProc, nullptr, nullptr);
        // The messages take the address of a value through a non-const pointer, so the const
        // record's fields are copied into locals first.
        uint32_t player = info.player;
        uint32_t color = info.color;
        uint32_t format = LINE_FORMAT;
        FrameSendMessage(label, AGENT_LABEL_MSG_SET_PLAYER, &player, nullptr);
        FrameSendMessage(label, AGENT_LABEL_MSG_SET_SECOND_COLOR, &color, nullptr);
        FrameSendMessage(label, AGENT_LABEL_MSG_SET_STYLE, &format, nullptr);
    } else {
        // The arguments are a tag followed by its value, closed by TEXT_PARAM_END.
        const wchar_t* text = TextEncodeArgs(TEXT_PARTY_COUNT, TEXT_PARAM_NUM1, info.count, TEXT_PARAM_END);
        const uint32_t count =
            FrameCreate(frame, COUNT_STYLE, CHILD_COUNT, CtlTextProc, const_cast<wchar_t*>(text), nullptr);
        CtlTextSetColor(count, info.color);
        CtlTextSetTextStyle(count, LINE_FORMAT);
        CtlImageListImage icon = {s_iconList, 0};
        FrameCreate(frame, ICON_STYLE, CHILD_ICON, CtlImageListProc, &icon, nullptr);
    }
    FrameSetTextStyle(frame, 0);
    // Hidden is set both as a flag and on the frame below, so the two agree until the mark is
    // placed.
    mark->SetFlags(AT_FLAG_HIDDEN | AT_FLAG_BACKGROUND | AT_FLAG_CLICKABLE | AT_FLAG_ANCHOR_HEAD, true);
    FrameShow(frame, false);
}

// The label, or the count when the player stands for several members.
uint32_t AtPartyLine(uint32_t frame) {
    // AtPartyCreate makes one of the two and never both, so the order of the lookups only decides
    // which is tried first.
    const uint32_t label = FrameGetChild(frame, CHILD_LABEL);
    return label ? label : FrameGetChild(frame, CHILD_COUNT);
}

// Centers the line and the icon separately in the height. With a count of 20 x 12 in a mark of 41
// x 20, the line sits at (2, 4) and ends at x 22; the icon sits at (23, 2) and ends at x 39,
// leaving an edge of 2.
void AtPartyLayout(uint32_t frame, const FrameMsgLayout& layout) {
    Vec2 size = {0, 0};
    if (const uint32_t line = AtPartyLine(frame)) {
        FrameMeasure(&size, line, {layout.clientWidth, layout.clientHeight});
        FrameSetRect(line, {EDGE, (layout.clientHeight - size.y) / 2}, size);
    }
    if (const uint32_t icon = FrameGetChild(frame, CHILD_ICON)) {
        // The line starts at EDGE, so adding 3 to its width leaves 3 − 2 = 1 between line and
        // icon. With no line width the icon moves to the edge itself.
        const float x = size.x ? size.x + ICON_GAP : EDGE;
        FrameSetRect(icon, {x, (layout.clientHeight - ICON_SIZE) / 2}, {ICON_SIZE, ICON_SIZE});
    }
}

// Must agree with AtPartyLayout: a count of 20 x 12 becomes 20 + 16 + 1 + 4 = 41 wide and max(12,
// 16) + 4 = 20 high.
void AtPartyMeasure(uint32_t frame, const FrameMsgMeasure& measure) {
    Vec2 size = {0, 0};
    if (const uint32_t line = AtPartyLine(frame))
        FrameMeasure(&size, line, {measure.availWidth, measure.availHeight});
    if (FrameGetChild(frame, CHILD_ICON)) {
        // The extra 1 is the space that layout leaves between the line and the icon.
        size.x += ICON_SIZE + 1;
        size.y = MathMaxF(size.y, float(ICON_SIZE));
    }
    *measure.result = {size.x + MARGIN, size.y + MARGIN};
}

}  // namespace

void IAtPartyInitialize() {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(ICON_ART_FILE, art);
    // A second call without a shutdown between would overwrite the handle of the first list.
    ASSERT_MSG(!s_iconList, "!s_iconList");
    s_iconList = FrameImageListCreate(ICON_LIST_FORMAT, ICON_LIST_TEX_OP, 0, Coord2u(ICON_SIZE, ICON_SIZE),
                                      Coord2u(ICON_SIZE, ICON_SIZE), art, 1);
}

void IAtPartyShutdown() {
    HandleClose(s_iconList);
    // Emptied so that IAtPartyInitialize, which asserts an empty handle, can run again.
    s_iconList = nullptr;
}

uint32_t AtPartyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        AtPartyCreate(hdr->frameId, hdr->param, **static_cast<const AtPartyInfo* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        // The slot holds a plain void pointer, so the cast has to name the type AtPartyCreate
        // allocated.
        MemDeleteObject(static_cast<CAtAvoid*>(*hdr->param));
        *hdr->param = nullptr;
        return 0;
    // A mark draws no background although it asks for one.
    case FRAME_MSG_DRAWN:
        return 0;
    case FRAME_MSG_LAYOUT:
        AtPartyLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        AtPartyMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    default:
        return AtDefProc(hdr, data, result);
    }
}
