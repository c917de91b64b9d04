// The name plates of atname.h.
#include "ui/game/agenttext/atname.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/pref/pref.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/gmcam.h"

namespace {

// Shows an agent's name and optional description as two rich-text child lines of one frame, and
// measures, lays out, draws and fades that frame. AtNameProc receives the frame's messages and
// passes them to helpers or to AtDefProc; the CAtName in *hdr->param carries the agent, the frame
// id and the flag bits between calls. Creation and later updates both go through AtNameApply.
// Whether the description line is shown is the shared sign by which measuring, layout and drawing
// choose their form.
const uint32_t CHILD_NAME = 0;
const uint32_t CHILD_DESC = 1;
const uint32_t LINE_STYLE = 0x300;
// Joined to each line's format in AtNameSetLine, so a record's nameFormat of 0 still sends 0x10.
const uint32_t FORMAT_ALWAYS = 0x10;

// Bit 31 of the agent's character flags puts the mark right of the plate.
const uint32_t FLAG_MARKED = 0x80;
const uint32_t AGENT_FLAG_MARKED = 0x80000000;
// The depth from which the plate takes the darker background.
const int32_t DARK_DEPTH_MIN = -2;

// Flag preference: plates stay opaque at every distance.
const uint32_t PREF_FLAG_NAME_NO_FADE = 60;
// Opaque to 1000 units from the camera, down to 0.55 from 3000 on.
const float FADE_NEAR_SQUARED = 1000000.0f;
// 3000² − 1000² = 8,000,000. The fade runs linearly over the squared distance, which saves a
// square root but loses less opacity near the camera than far from it.
const float FADE_RANGE_SQUARED = 8000000.0f;
const float FADE_FAR_OPACITY = 0.55f;

// The lines' widest layout and their margins.
const float LINE_WIDTH_MAX = 400.0f;
const float LINE_GAP = 5.0f;

// Art: the mark beside the plate and the border around a plate with a description.
const uint32_t MARK_ART_FILE = 379423;
const uint32_t BORDER_ART_FILE = 143005;
const FrameArtDims ART_DIMS = {32, 32};
const uint32_t ART_TEX_OP = 7;
const uint32_t MARK_LAYER = 5;
const uint32_t MARK_LAYER_BIT = 1u << MARK_LAYER;
const float BORDER_GROW_X = 7.0f;
const float BORDER_GROW_Y = 9.0f;

// Adds no state of its own; the agent, the frame id and the flags come from the base, whose
// constructors it inherits.
class CAtName : public CAtAvoid {
public:
    using CAtAvoid::CAtAvoid;
};

// Valid only from AtNameCreate, which fills the slot, until the destroy message, which empties it.
CAtName* AtNameOf(const FrameMsgHdr* hdr) {
    return static_cast<CAtName*>(*hdr->param);
}

void AtNameSetLine(uint32_t line, const wchar_t* text, uint32_t color, uint32_t format, uint32_t style) {
    FrameSendMessage(line, CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(text), nullptr);
    // Alpha 0 sends no color: 0x00FF0000 >> 24 is 0 and is skipped, 0xFF20A040 >> 24 is 0xFF and
    // is sent.
    if (color >> 24)
        FrameSendMessage(line, CTLTEXTML_MSG_SET_TEXT_COLOR, &color, nullptr);
    // The flags travel by value inside the pointer argument, unlike the color above, which is
    // passed by address.
    FrameSendMessage(line, CTLTEXTML_MSG_SET_STYLE_FLAGS, reinterpret_cast<void*>(uintptr_t(format | FORMAT_ALWAYS)),
                     nullptr);
    FrameSetTextStyle(line, int32_t(style));
}

// Sets the lines, the depth and the flags the record gives.
void AtNameApply(CAtName* plate, const AtNameInfo& info) {
    ASSERT_MSG(info.name, "msg.name");
    const uint32_t frame = plate->m_frameId;
    AtNameSetLine(FrameGetChild(frame, CHILD_NAME), info.name, info.nameColor, info.nameFormat, info.nameStyle);
    const uint32_t desc = FrameGetChild(frame, CHILD_DESC);
    // The pointer is tested before its first character, so a null description is never read.
    const bool hasDesc = info.desc && info.desc[0];
    if (hasDesc)
        AtNameSetLine(desc, info.desc, info.descColor, 0, info.descStyle);
    // Without a description the line's old text is left in place and only hidden, so code that
    // needs to know must ask FrameIsShown, not look at the text.
    FrameShow(desc, hasDesc);
    FrameSetDepth(frame, info.depth);
    // Flags are written from each record whether on or off, so an update can also take back what
    // an earlier one set. Depth -2 darkens the background, -7 does not.
    plate->SetFlags(AT_FLAG_BACKGROUND_DARK, info.depth >= DARK_DEPTH_MIN);
    plate->SetFlags(AT_FLAG_BACKGROUND, info.background != 0);
    plate->SetFlags(AT_FLAG_CLICKABLE, info.clickable != 0);
}

uint32_t AtNameCreateLine(uint32_t frame, uint32_t code) {
    const uint32_t line = FrameCreate(frame, LINE_STYLE, code, CtlTextMlProc, nullptr, nullptr);
    FrameSetMouseFlags(line, 0, ~0u);
    return line;
}

void AtNameFade(const CAtName& plate) {
    Vec3 eye;
    Vec3 target;
    float fov;
    GmCamGetPosition(&eye, &target, &fov);
    Vec3 agent;
    AvAgentGetPosition(&agent, plate.m_agent);
    const float dx = agent.x - eye.x;
    const float dy = agent.y - eye.y;
    const float dz = agent.z - eye.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    // The clamp holds the fraction at 0 nearer than 1000 units and at 1 beyond 3000. At 2000 it is
    // (4,000,000 − 1,000,000) / 8,000,000 = 0.375, giving an opacity of 0.55 + 0.45 × 0.625 =
    // 0.83125.
    const float distant = std::clamp((squared - FADE_NEAR_SQUARED) / FADE_RANGE_SQUARED, 0.0f, 1.0f);
    FrameSetOpacity(plate.m_frameId, FADE_FAR_OPACITY + (1 - FADE_FAR_OPACITY) * (1 - distant));
}

// Sets the opacity at once in both branches, so a changed preference shows without waiting for the
// next time message.
void AtNameApplyFadeSetting(const CAtName& plate) {
    if (PrefGetFlag(PREF_FLAG_NAME_NO_FADE)) {
        // While subscribed, the next FRAME_MSG_TIME would run AtNameFade and overwrite the full
        // opacity.
        FrameUnsubscribe(plate.m_frameId, FRAME_MSG_TIME);
        FrameSetOpacity(plate.m_frameId, 1);
        return;
    }
    FrameSubscribe(plate.m_frameId, FRAME_MSG_TIME);
    AtNameFade(plate);
}

void AtNameCreate(uint32_t frame, void** param, const AtNameInfo& info) {
    ASSERT_MSG(!*param, "!*hdr.param");
    ASSERT_MSG(info.name, "create.name");
    CAtName* plate = MemNewObject<CAtName>(__FILE__, __LINE__, frame, AtCheckAgent(info.agent, "AtNameCreate"));
    *param = plate;
    // Both lines must exist before AtNameApply, which finds them by child code.
    AtNameCreateLine(frame, CHILD_NAME);
    AtNameCreateLine(frame, CHILD_DESC);
    AtNameApply(plate, info);
    plate->SetFlags(FLAG_MARKED, AvCharGetFlags(plate->m_agent) & AGENT_FLAG_MARKED);
    // The flag and the frame's real visibility are set together so that they agree; the plate then
    // waits for AtAvoidUpdate to show it.
    plate->SetFlags(AT_FLAG_HIDDEN, true);
    FrameShow(frame, false);
    AtNameApplyFadeSetting(*plate);
    FrameSubscribe(frame, AT_NAME_MSG_UPDATE);
    FrameSubscribe(frame, PREF_MSG_FLAG_CHANGED);
}

// The name and the shown description, both laid out no wider than `width`.
void AtNameMeasureLines(uint32_t frame, float width, Vec2* name, Vec2* desc) {
    const uint32_t nameLine = FrameGetChild(frame, CHILD_NAME);
    const uint32_t descLine = FrameGetChild(frame, CHILD_DESC);
    if (!nameLine || !descLine) {
        LogMsg(2, "AtName with no name or desc; child codes:");
        // The child codes are logged before the assertion, so the log tells which line was absent.
        for (uint32_t child = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(frame, FRAME_REL_NEXT_SIBLING, child))
            LogMsg(2, "%u", FrameGetChildCode(child));
        ASSERT_MSG(nameLine && descLine, "name && desc");
    }
    FrameMeasure(name, nameLine, {width, 0});
    *desc = {0, 0};
    // A hidden description measures as 0 x 0, which AtNameMeasure takes as the sign to leave out
    // the gap.
    if (FrameIsShown(descLine))
        FrameMeasure(desc, descLine, {width, 0});
}

// The width is the wider line plus 2, the height both lines plus the gap plus 1. A name of 80 x 14
// over a description of 120 x 10 gives 122 x 30; the name alone gives 82 x 15.
void AtNameMeasure(uint32_t frame, const FrameMsgMeasure& measure) {
    Vec2 name;
    Vec2 desc;
    AtNameMeasureLines(frame, MathMinF(measure.availWidth, LINE_WIDTH_MAX), &name, &desc);
    const float gap = desc.y != 0 ? LINE_GAP : 0;
    *measure.result = {MathMaxF(name.x, desc.x) + 2, desc.y + name.y + gap + 1};
}

// Gives the name its measured size at the high-y end and the description what remains. In a height
// of 30 with a name 14 high, the name starts at 30 − 14 − 1 = 15, and the description starts at 1
// with a height of 30 − 14 − 5 − 1 = 10.
void AtNameLayout(uint32_t frame, const FrameMsgLayout& layout) {
    const uint32_t nameLine = FrameGetChild(frame, CHILD_NAME);
    Vec2 name;
    FrameMeasure(&name, nameLine, {MathMinF(layout.clientWidth - 2, LINE_WIDTH_MAX), layout.clientHeight - 1});
    FrameSetRect(nameLine, {1, layout.clientHeight - name.y - 1}, name);
    const uint32_t descLine = FrameGetChild(frame, CHILD_DESC);
    if (FrameIsShown(descLine))
        FrameSetRect(descLine, {1, 1}, {layout.clientWidth - 2, layout.clientHeight - name.y - LINE_GAP - 1});
}

void AtNameDrawn(const FrameMsgHdr* hdr, const CAtName& plate, void* data, void* result) {
    const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
    const MathRect& rect = draw.window;
    wchar_t art[FILE_ID_NAME_CHARS];
    // Comes before the background test, so a marked plate without a background still gets its
    // mark.
    if ((plate.m_flags & FLAG_MARKED) && (draw.invalidLayers & MARK_LAYER_BIT)) {
        const float h = rect.y2 - rect.y1;
        FileMakeIdName(MARK_ART_FILE, art);
        // The area is a square of the plate's height plus 10, starting 2 inside the right edge: a
        // plate 15 high gets a mark of 25 x 25.
        FrameContentAddArt(plate.m_frameId, {rect.x2 - 2, rect.y1 - 3, rect.x2 + h + 8, rect.y2 + 7}, art, ART_DIMS,
                           {0, 0}, {32, 32}, ART_TEX_OP, 0, MARK_LAYER, nullptr);
    }
    if (!(plate.m_flags & AT_FLAG_BACKGROUND))
        return;
    // A plate with only a name leaves its background to AtDefProc; one with a description draws
    // the border art below instead.
    if (!FrameIsShown(FrameGetChild(plate.m_frameId, CHILD_DESC))) {
        AtDefProc(hdr, data, result);
        return;
    }
    // Bit 0 stands for layer 0, where the border goes. When only the mark's layer is redrawn,
    // there is nothing more to add.
    if (!(draw.invalidLayers & 1))
        return;
    FileMakeIdName(BORDER_ART_FILE, art);
    FrameContentAddArtBorder(
        plate.m_frameId,
        {rect.x1 - BORDER_GROW_X, rect.y1 - BORDER_GROW_Y, rect.x2 + BORDER_GROW_X, rect.y2 + BORDER_GROW_Y}, art,
        ART_DIMS, ART_TEX_OP, 0, 0, nullptr);
}

void AtNameAgentFlagsChanged(CAtName* plate, const uint32_t* record) {
    ASSERT_MSG(record[0] == plate->m_agent, "msg.agentId == m_agent");
    plate->SetFlags(FLAG_MARKED, record[1] & AGENT_FLAG_MARKED);
    // 32 is MARK_LAYER_BIT (1 << 5), so the background layer is left alone.
    FrameInvalidateLayers(plate->m_frameId, 32);
}

void AtNameUpdate(CAtName* plate, const AtNameInfo& info) {
    AtNameApply(plate, info);
    // New text can resize the plate, and the mark's area follows the plate's edges, so a marked
    // plate redraws layer 5 with layer 0: 32 + 1 = 33.
    FrameInvalidateLayers(plate->m_frameId, (plate->m_flags & FLAG_MARKED) ? 33 : 1);
}

}  // namespace

uint32_t AtNameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The create message's data points to a pointer to the record, hence two dereferences;
        // AT_NAME_MSG_UPDATE carries the record's own address.
        AtNameCreate(hdr->frameId, hdr->param, **static_cast<const AtNameInfo* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(AtNameOf(hdr));
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_DRAWN:
        AtNameDrawn(hdr, *AtNameOf(hdr), data, result);
        return 0;
    case FRAME_MSG_NOTIFY:
        // Measuring and layout rely on both lines, so a destroying notice is expected only while
        // the plate itself is going away.
        if (static_cast<const FrameNotifyRecord*>(data)->notifyId == FRAME_NOTIFY_DESTROYING)
            ASSERT_MSG(FrameIsDestroying(hdr->frameId), "FrameIsDestroying(hdr.frameId)");
        return 0;
    case FRAME_MSG_LAYOUT:
        AtNameLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        AtNameMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case FRAME_MSG_TIME:
        AtNameFade(*AtNameOf(hdr));
        return 0;
    case UI_MSG_AGENT_EFFECTS_CHANGED:
        AtNameAgentFlagsChanged(AtNameOf(hdr), static_cast<const uint32_t*>(data));
        return 0;
    case AT_NAME_MSG_UPDATE:
        AtNameUpdate(AtNameOf(hdr), *static_cast<const AtNameInfo*>(data));
        return 0;
    case PREF_MSG_FLAG_CHANGED:
        // The message arrives for other flag preferences too, and those must not touch the
        // opacity.
        if (static_cast<const PrefChange*>(data)->pref == PREF_FLAG_NAME_NO_FADE)
            AtNameApplyFadeSetting(*AtNameOf(hdr));
        return 0;
    default:
        return AtDefProc(hdr, data, result);
    }
}
