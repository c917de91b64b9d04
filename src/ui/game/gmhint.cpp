// The hint of gmhint.h.
#include "ui/game/gmhint.h"

#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmint.h"
#include "ui/game/gmqueueitem.h"
#include "ui/uictlhint.h"

namespace {

// Shows one hint as an item of a queue: an optional square picture, taken from an icon file or
// from a skill in the player's skillbar, beside an optional text. OnCreate builds the children and
// sets the display time, which OnChildNotify can still supply from the decoded text; OnStart then
// announces the hint's target. OnMeasure and OnLayout both go through Place, so the size asked for
// and the final arrangement follow the same steps. OnMoved maintains m_left, which decides the
// picture's side.
const uint32_t HINT_CLASS_FLAGS = 0x20;
const int32_t HINT_TEXT_STYLE = 7;
const uint32_t HINT_RICH_TEXT_STYLE = 768;
const uint32_t HINT_ICON_STYLE = CTLIMG_STYLE_CONTAIN;
const uint32_t HINT_TEXTURE_FLAGS = 16;
const float HINT_ICON_SIZE = 96;
const float HINT_SKILL_SIZE = 64;
const float HINT_ICON_GAP = 4;
// The icon stands on the side that faces the middle of the screen.
const uint32_t HINT_ICON_PLACE_LEFT = 148;
const uint32_t HINT_ICON_PLACE_RIGHT = 152;
const uint32_t HINT_GAP_LEFT = 132;
const uint32_t HINT_GAP_RIGHT = 136;
const uint32_t HINT_TEXT_PLACE = 48;
const uint32_t HINT_TEXT_MEASURE = 276;
// Measured from far below, so that the text's height is not limited.
const float HINT_MEASURE_BOTTOM = -10000;

class GmHint : public GmQueueItem {
public:
    void OnCreate(void* data) override;
    void OnChildNotify(void* data) override;
    void OnMoved(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

private:
    void CreateIcon(uint32_t fileId);
    void CreateSkill(uint32_t hotKey);
    void OnStart() override;
    uint32_t Icon(float* size) const;
    void Place(MathRect* margins, Vec2* occupied, bool measure) const;

    // Kept from the create record because OnStart publishes it later.
    uint32_t m_target = 0;
    bool m_left = false;  // its centre lies in the left half of the screen
};

bool IsSkillTarget(uint32_t target) {
    return target >= GM_HINT_TARGET_SKILL_FIRST && target <= GM_HINT_TARGET_SKILL_LAST;
}

void GmHint::OnCreate(void* data) {
    const GmHintRecord* record = *static_cast<const GmHintRecord* const*>(data);
    ASSERT_MSG(record, "msg.createParam");
    const uint32_t frame = ThisFrame();
    m_target = record->target;
    // Converted before the division, so 2500 ms gives 2.5 seconds and not 2.
    SetSeconds(float(record->durationMs) / 1000);
    FrameSetTextStyle(frame, HINT_TEXT_STYLE);
    // A skill target wins over an icon file, even when its slot turns out empty, so a hint has at
    // most one picture. The target's distance from the first skill target is the skillbar slot.
    if (IsSkillTarget(m_target))
        CreateSkill(m_target - GM_HINT_TARGET_SKILL_FIRST);
    else if (record->iconFileId)
        CreateIcon(record->iconFileId);
    // Null and empty texts are ruled out before validation and pass silently; only a malformed one
    // is logged. Either way no text child is made.
    const bool text = record->codedText && record->codedText[0] && TextValidateCoded(record->codedText);
    if (record->codedText && record->codedText[0] && !text)
        LogMsg(1, "GmHint: hint %u has a malformed text; shown without it", record->hintId);
    if (text) {
        const uint32_t child = FrameCreate(frame, HINT_RICH_TEXT_STYLE, GM_HINT_CHILD_TEXT, CtlTextMlProc,
                                           const_cast<wchar_t*>(record->codedText), nullptr);
        FrameSetMouseFlags(child, 0, ~0u);
    } else if (!Seconds()) {
        // Without a text nothing would ever tell its time, and the queue would wait for it forever.
        SetSeconds(GmGetTextDisplayTime(L""));
    }
    FrameSetOpacity(frame, 0);
}

// A picture that has not been downloaded yet, or a file id no archive name holds, leaves the hint
// without its icon.
void GmHint::CreateIcon(uint32_t fileId) {
    // Tested before FileMakeIdName, since an id this large has no name to write into the buffer.
    if (fileId > FILE_ID_NAME_LAST) {
        LogMsg(GM_LOG_WARNING, "GmHint: icon file %u is past the archive's ids; shown without it", fileId);
        return;
    }
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    // A missing file gives a null texture, so it takes the same way out as one that fails to load.
    HGrTexture texture = FileExistsIdName(nullptr, name) ? GrTextureCreateFromFile(name, HINT_TEXTURE_FLAGS) : nullptr;
    if (!texture) {
        LogMsg(1, "GmHint: icon file %u is not here; shown without it (texture)", fileId);
        return;
    }
    const uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    // Closed before the material is tested, so the texture handle is released on both paths.
    HandleClose(texture);
    if (!material) {
        LogMsg(1, "GmHint: icon file %u makes no material; shown without it (material)", fileId);
        return;
    }
    // The child is made only once there is a material, so a failed icon leaves no empty square for
    // Place to reserve room for.
    const uint32_t icon = FrameCreate(ThisFrame(), HINT_ICON_STYLE, GM_HINT_CHILD_ICON, CtlImgProc, nullptr, nullptr);
    CtlImgSetImage(icon, material, {HINT_ICON_SIZE, HINT_ICON_SIZE}, {1, 1}, {0, 0});
    HandleClose(material);
}

// An empty slot, or no character of the player's (an observer), shows no icon.
void GmHint::CreateSkill(uint32_t hotKey) {
    const AgentId agent = AvGetControlledAgent();
    if (!agent)
        return;
    // Stays 0 when the slot is empty, which the test below relies on. The skill is read once, at
    // creation; the hint does not follow later changes of the skillbar.
    uint32_t skill = 0;
    uint32_t copy = 0;
    CharCliSkillbarGetSkill(agent, hotKey, &skill, &copy);
    if (!skill)
        return;
    const uint32_t image = FrameCreate(ThisFrame(), 0, GM_HINT_CHILD_SKILL, GmCtlSkImageProc, nullptr, nullptr);
    FrameSetMouseFlags(image, 0, ~0u);
    // The skill id travels in the pointer argument itself; it is not an address to read from.
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skill)), nullptr);
}

// Its reading time is known once the text is decoded; the queue may have shown it before.
void GmHint::OnChildNotify(void* data) {
    TakeReadingTime(data, GM_HINT_CHILD_TEXT);
}

void GmHint::OnStart() {
    uint32_t target = m_target;
    // Published here and not in OnCreate, so a hint still waiting for its turn does not announce
    // its target.
    FrameBroadcast(UI_MSG_HINT_TARGET, &target, 0);
    FrameActivate(ThisFrame());
}

void GmHint::OnMoved(void* data) {
    const FrameMsgMoved& moved = *static_cast<const FrameMsgMoved*>(data);
    Vec2 centre = {0, 0};
    // The position is relative to the parent, while the comparison needs the whole screen. With
    // the parent at the origin, x 100 and width 200 give a centre of 200, which is left on a
    // screen 1000 wide; a centre exactly at 500 counts as right.
    FrameConvertPoint(&centre, FrameGetParent(ThisFrame()), {moved.x + moved.width / 2, moved.y + moved.height / 2}, 0);
    const bool left = centre.x < FrameGetRootSize().x / 2;
    // Only crossing the middle changes the arrangement, so other moves cost no new layout.
    if (left == m_left)
        return;
    m_left = left;
    FrameInvalidateLayout(ThisFrame());
}

// Returns 0 when the hint has no picture. The size is set even then, so callers must test the
// frame and not the size.
uint32_t GmHint::Icon(float* size) const {
    if (uint32_t icon = FrameGetChild(ThisFrame(), GM_HINT_CHILD_ICON)) {
        *size = HINT_ICON_SIZE;
        return icon;
    }
    *size = HINT_SKILL_SIZE;
    return FrameGetChild(ThisFrame(), GM_HINT_CHILD_SKILL);
}

// The icon square on the side toward the middle, a gap, and the text in the rest.
void GmHint::Place(MathRect* margins, Vec2* occupied, bool measure) const {
    float size = 0;
    // The picture must come first: it and the gap take their share of the margins, and the text
    // gets what remains. Without a picture no gap is reserved, and the text has the full width.
    if (uint32_t icon = Icon(&size)) {
        FrameMarginsParams params = {};
        params.inputMask = FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT;
        params.width = size;
        params.height = size;
        const uint32_t flags = m_left ? HINT_ICON_PLACE_LEFT : HINT_ICON_PLACE_RIGHT;
        // Measuring adds to the occupied size, while layout puts the frame in its place; both
        // shrink the margins for what follows.
        if (measure)
            FrameMarginsAdd(icon, flags, margins, occupied, &params);
        else
            FrameMarginsPlace(icon, flags, margins, &params);
        FrameMarginsReserve(HINT_ICON_GAP, m_left ? HINT_GAP_LEFT : HINT_GAP_RIGHT, margins, occupied);
    }
    if (uint32_t text = FrameGetChild(ThisFrame(), GM_HINT_CHILD_TEXT)) {
        if (measure)
            FrameMarginsAdd(text, HINT_TEXT_MEASURE, margins, occupied, nullptr);
        else
            FrameMarginsPlace(text, HINT_TEXT_PLACE, margins, nullptr);
    }
}

void GmHint::OnLayout(void* data) {
    const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    // Layout has no use for the total, but FrameMarginsReserve in Place takes it in both modes.
    Vec2 occupied = {0, 0};
    Place(&margins, &occupied, false);
}

void GmHint::OnMeasure(void* data) {
    const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
    MathRect margins = {0, HINT_MEASURE_BOTTOM, measure.availWidth, measure.availHeight};
    Vec2 occupied = {0, 0};
    Place(&margins, &occupied, true);
    *measure.result = occupied;
}

}  // namespace

uint32_t GmHintProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        FrameBaseQuery* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlHintProc;
        query->baseFlags = HINT_CLASS_FLAGS;
        break;
    }
    default: break;
    }
    // The base query is passed on as well, after its answer has been filled in above.
    return GmQueueItemProc<GmHint>(hdr, data, result);
}
