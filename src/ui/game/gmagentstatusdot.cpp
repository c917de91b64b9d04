// GmAgentStatusDotProc of gmagentstatus.h: an agent's condition icons and its combo icon in a row
// from the right.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmagentstatusint.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// Flags and combo are read only from agents of this kind; others get an empty row.
const uint32_t DOT_KIND_CHARACTER = 219;
const uint32_t DOT_CHILD_COMBO = 0;
const uint32_t DOT_CHILD_FIRST_CONDITION = 1;
const uint32_t DOT_CHILDREN = 5;
const float DOT_ICON_SIDE = 16;
// The conditions' art: four images, the combos' art: three, each of 16 x 16 in 32 x 32.
const uint32_t DOT_CONDITION_ART = 146353;
const uint32_t DOT_CONDITION_IMAGES = 4;
const uint32_t DOT_COMBO_ART = 146354;
const uint32_t DOT_COMBO_IMAGES = 3;
// Combo states; DOT_COMBO_STATES and above are no state.
const uint32_t DOT_COMBO_NONE = 0;
const uint32_t DOT_COMBO_STATES = 4;
// The view flags shown by the condition children 1 to 4, and the changes that concern them.
const uint32_t DOT_CONDITION_FLAGS[DOT_CHILDREN - 1] = {0x0080, 0x0002, 0x0800, 0x8000};
// The union of the four flags above, 0x0080 + 0x0002 + 0x0800 + 0x8000. It must change with them,
// or a changed condition would go unnoticed.
const uint32_t DOT_CONDITIONS_CHANGED = 0x8882;

// Shared by all dots: made at class init, closed at class shutdown and null in between uses of the
// class, which the assertions at init rely on.
HFrameImageList s_dotImageList = nullptr;
HFrameImageList s_comboImageList = nullptr;

struct StatusDot {
    uint32_t frameId = 0;
    AgentId agent = 0;
};

HFrameImageList DotMakeList(uint32_t artId, uint32_t images) {
    return IGmAgentStatusArtImages(artId, Coord2u(16, 16), Coord2u(32, 32), images);
}

// The list fills in where the image lies within the art. The material handle is closed here once
// the control has been given it, so callers own nothing afterwards.
void DotShowImage(uint32_t icon, HFrameImageList list, uint32_t index) {
    Vec2 texSize = {0, 0}, texPos = {0, 0};
    HGrMaterial material = FrameImageListGetImage(list, index, &texSize, &texPos);
    CtlImgSetImage(icon, material, Vec2{DOT_ICON_SIDE, DOT_ICON_SIDE}, texSize, texPos);
    HandleCloseSafe(material);
}

// The number of shown icons decides both the measured width and each icon's place, so every change
// of visibility has to end here.
void DotRelayout(uint32_t frame) {
    FrameUpdateLayout(frame);
    FrameInvalidateLayout(frame);
}

// Each child follows one flag by index: flags 0x8002 show children 2 and 4 and hide 1 and 3.
void DotApplyConditions(uint32_t frame, uint32_t flags) {
    for (uint32_t i = 0; i < DOT_CHILDREN - 1; ++i)
        FrameShow(FrameGetChild(frame, DOT_CHILD_FIRST_CONDITION + i), (flags & DOT_CONDITION_FLAGS[i]) != 0);
    DotRelayout(frame);
}

void DotApplyCombo(uint32_t frame, uint32_t state) {
    const uint32_t combo = FrameGetChild(frame, DOT_CHILD_COMBO);
    // The state arrives in a message, so it is checked before it can index the images. A bad one
    // leaves the icon as it was.
    if (state >= DOT_COMBO_STATES) {
        LogMsg(2, "GmAgentStatusDot: combo state %u is none of the %u; ignored", state, DOT_COMBO_STATES);
        return;
    }
    if (!combo)
        return;
    // States 1 to 3 map to images 0 to 2. State 0 has no image, and subtracting 1 from it would
    // wrap around.
    if (state != DOT_COMBO_NONE)
        DotShowImage(combo, s_comboImageList, state - 1);
    FrameShow(combo, state != DOT_COMBO_NONE);
    DotRelayout(frame);
}

// Stores the agent even when it has no character view, because later broadcasts are matched
// against this id. Whatever the old agent showed is replaced or hidden.
void DotSetAgent(StatusDot* dot, AgentId agent) {
    dot->agent = agent;
    if (AvValidate(agent) && AvAgentGetKind(agent) == DOT_KIND_CHARACTER) {
        DotApplyConditions(dot->frameId, AvCharGetFlags(agent));
        DotApplyCombo(dot->frameId, AvCharGetUiMark(agent));
        return;
    }
    DotApplyConditions(dot->frameId, 0);
    DotApplyCombo(dot->frameId, DOT_COMBO_NONE);
}

void DotCreate(const FrameMsgHdr* hdr, AgentId agent) {
    auto* dot = GmPanelRecordCreate<StatusDot>(hdr);
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    // Image i goes to child i + 1, the same pairing DotApplyConditions uses for the flags, so the
    // art and the flag table must keep one order.
    for (uint32_t i = 0; i < DOT_CHILDREN - 1; ++i) {
        const uint32_t icon =
            FrameCreate(hdr->frameId, FRAME_STYLE_HIDDEN, DOT_CHILD_FIRST_CONDITION + i, CtlImgProc, nullptr, nullptr);
        DotShowImage(icon, s_dotImageList, i);
    }
    // Without the images there is no combo child, and code that looks it up has to accept 0.
    if (s_comboImageList) {
        const uint32_t combo = FrameCreate(hdr->frameId, FRAME_STYLE_HIDDEN, DOT_CHILD_COMBO, CtlImgProc, nullptr, nullptr);
        DotShowImage(combo, s_comboImageList, 0);
    }
    // Comes after the children exist, since it shows and hides them. With no agent nothing is
    // needed, as all of them start hidden.
    if (agent)
        DotSetAgent(dot, agent);
    FrameSubscribe(hdr->frameId, UI_MSG_AGENT_EFFECTS_CHANGED);
    FrameSubscribe(hdr->frameId, UI_MSG_AGENT_UI_MARK);
}

uint32_t DotVisibleChildren(uint32_t frame) {
    uint32_t count = 0;
    for (uint32_t code = 0; code < DOT_CHILDREN; ++code) {
        const uint32_t child = FrameGetChild(frame, code);
        // The child is tested first, so a missing combo icon counts as 0 and is never asked
        // whether it is shown.
        count += child && FrameIsShown(child);
    }
    return count;
}

// Walks the codes upward while moving left, so the combo icon, when shown, is rightmost and hidden
// ones leave no gap. With 80 x 20 the first lies at x = 64 and the second at 48; in a row lower
// than 16 the icons shrink to its height.
void DotLayout(uint32_t frame, const FrameMsgLayout& layout) {
    const float side = std::min(layout.clientHeight, DOT_ICON_SIDE);
    float right = layout.clientWidth;
    for (uint32_t code = 0; code < DOT_CHILDREN; ++code) {
        const uint32_t child = FrameGetChild(frame, code);
        if (!child || !FrameIsShown(child))
            continue;
        right -= side;
        FrameSetRect(child, Vec2{right, (layout.clientHeight - side) / 2}, Vec2{side, side});
    }
}

}  // namespace

// The art id is turned into a file name in a local buffer, which only has to last for the call
// that creates the list.
HFrameImageList IGmAgentStatusArtImages(uint32_t artId, const Coord2u& imageDims, const Coord2u& artDims,
                                        uint32_t count) {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(artId, art);
    return FrameImageListCreate(0, 7, 0, imageDims, artDims, art, count);
}

uint32_t GmAgentStatusDotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Class messages and creation come first because no record exists yet at that point; the other
    // messages need the one fetched below.
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
        ASSERT_MSG(!s_dotImageList, "!s_dotImageList");
        ASSERT_MSG(!s_comboImageList, "!s_comboImageList");
        s_dotImageList = DotMakeList(DOT_CONDITION_ART, DOT_CONDITION_IMAGES);
        s_comboImageList = DotMakeList(DOT_COMBO_ART, DOT_COMBO_IMAGES);
        break;
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_dotImageList);
        HandleCloseSafe(s_comboImageList);
        s_dotImageList = s_comboImageList = nullptr;
        break;
    case FRAME_MSG_CREATE:
        // The data points to the create parameter, whose pointer value is itself the agent id.
        DotCreate(hdr, AgentId(uintptr_t(*static_cast<void**>(data))));
        return FrameDefProc(hdr, data, result);
    default: break;
    }
    auto* dot = GmPanelRecordGet<StatusDot>(hdr);
    if (!dot)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<StatusDot>(hdr); break;
    case AGENT_STATUS_DOT_MSG_SET_AGENT: DotSetAgent(dot, *static_cast<const AgentId*>(data)); return 0;
    case UI_MSG_AGENT_EFFECTS_CHANGED: {
        const auto* record = static_cast<const uint32_t*>(data);
        // The mask skips changes to flags that no icon shows, which saves a new layout.
        if (record[0] == dot->agent && (record[2] & DOT_CONDITIONS_CHANGED))
            DotApplyConditions(hdr->frameId, record[1]);
        break;
    }
    case UI_MSG_AGENT_UI_MARK: {
        const auto* record = static_cast<const uint32_t*>(data);
        // A combo mark for any other agent hides this dot's icon, so the icon stays only while the
        // latest mark concerns its own agent.
        if (record[0] == dot->agent) {
            DotApplyCombo(hdr->frameId, record[1]);
        } else if (uint32_t combo = FrameGetChild(hdr->frameId, DOT_CHILD_COMBO)) {
            FrameShow(combo, false);
            DotRelayout(hdr->frameId);
        }
        break;
    }
    case FRAME_MSG_LAYOUT: DotLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto* measure = static_cast<const FrameMsgMeasure*>(data);
        // The same side as in DotLayout, so the measured width is just what the shown icons take
        // up: two icons at a height of 20 give 32 x 16.
        const float side = std::min(measure->availHeight, DOT_ICON_SIDE);
        *measure->result = Vec2{side * DotVisibleChildren(hdr->frameId), side};
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
