// GmDmgMonitorItemProc of gmdmgmonitor.h: a row of the damage monitor, its skill's icon popping in
// on every hit, the skill's name and the hit count, mirrored near the right edge of the screen,
// fading a while after its last hit.
#include <cmath>

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmdmgmonitor.h"
#include "ui/game/gmdmgmonitorint.h"
#include "ui/game/gmeffectfloater.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmtipskill.h"
#include "ui/uiicon.h"

namespace {

// A row's record holds its total, skill, hit count and age, and the row's first hit takes the same
// path as later ones once the image list and texts exist. A hit restarts the age, restores the
// opacity, rebuilds the icon floater and rewrites the texts. Render messages advance the age and,
// past the limit, fade the row; when it is almost clear its skill becomes 0, which the panel reads
// as free. Counting is a separate message, so a hit alone does not raise the count.
const uint32_t DMG_ROW_CHILD_STYLE = 0x100;
const uint32_t DMG_ROW_COUNT_STYLE = 0x8101;  // hidden until the second hit
const uint32_t DMG_ROW_TEXT_COLOR = 0xFFFF8080;
const int32_t DMG_ROW_TEXT_STYLE = 7;
const uint32_t DMG_ROW_TEXT_SIZE = 16;
const uint32_t DMG_ROW_COUNT_TEXT = 55319;
const uint32_t DMG_ROW_ICONS = 10;
const float DMG_ROW_ICON_SIDE = 32;
const float DMG_ROW_COUNT_MIN_WIDTH = 25;
const float DMG_ROW_NAME_MIN_WIDTH = 100;
const float DMG_ROW_RIGHT_SIDE_SHARE = 0.75f;
const float DMG_ROW_FADE_SECONDS = 0.25f;
const float DMG_ROW_FADE_AFTER_SECONDS = 4.75f;
// Above zero, so a row is freed shortly before its fade is complete.
const float DMG_ROW_FREE_OPACITY = 0.05f;
const uint32_t DMG_ROW_FLOATER_MOUSE_FLAGS = FRAME_MOUSE_HOVER;

// The icon grows from 8 to 48 and settles at 32, shaking in place for 2.25 seconds.
const GmEffectFloaterKey DMG_ROW_OPACITY_KEYS[] = {{0, 0, 1}};
const GmEffectFloaterPointKey DMG_ROW_POSITION_KEYS[] = {
    {0, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16},    {0.05f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16}, {0.10f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16},
    {0.15f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16}, {0.20f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16}, {0.25f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16},
    {0.30f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16}, {0.35f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16}, {0.40f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16},
    {0.45f, GM_EFFECT_FLOATER_EASE_CUBIC, 16, 16},
};
const GmEffectFloaterKey DMG_ROW_SCALE_KEYS[] = {{0, 0, 8}, {0.05f, GM_EFFECT_FLOATER_EASE_CUBIC, 48}, {0.10f, GM_EFFECT_FLOATER_EASE_CUBIC, 32}};

// The state behind the row's messages. The panel does the adding, so `total` is whatever the last
// hit message carried.
struct DmgRow {
    uint32_t frameId = 0;
    float age = 0;
    uint32_t count = 1;
    HFrameImageList images = nullptr;
    uint32_t image = 0;
    uint32_t total = 0;
    uint32_t skill = 0;  // 0: free for reuse
};

uint32_t DmgRowChild(const DmgRow* row, uint32_t code) {
    return FrameGetChild(row->frameId, code);
}

// Both texts give up their mouse flags, which leaves the icon floater as the part of the row that
// takes the pointer.
uint32_t DmgRowMakeText(uint32_t row, uint32_t style, uint32_t code) {
    const uint32_t text = FrameCreate(row, style, code, CtlTextProc, nullptr, nullptr);
    CtlTextSetColor(text, DMG_ROW_TEXT_COLOR);
    FrameSetTextStyle(text, DMG_ROW_TEXT_STYLE);
    CtlTextSetTextStyle(text, DMG_ROW_TEXT_SIZE);
    FrameSetMouseFlags(text, 0, ~0u);
    return text;
}

// Writes the text only; the reset and count messages decide whether it is seen.
void DmgRowShowCount(const DmgRow* row) {
    CtlTextSetCodedText(DmgRowChild(row, GM_DMG_ITEM_CHILD_COUNT),
                        TextEncodeArgs(DMG_ROW_COUNT_TEXT, TEXT_PARAM_NUM1, row->count, TEXT_PARAM_END));
}

// Whether the row's right end, at `width`, lies in the right quarter of the screen.
bool DmgRowIsRightSide(uint32_t frame, float width) {
    // The left end is taken from the parent's origin, converted to root coordinates. On a root
    // 1024 wide the limit is 768: a list at 700 with rows 300 wide ends at 1000 and is mirrored,
    // one at 0 ends at 300 and is not.
    Vec2 origin = {0, 0}, root = {0, 0};
    FrameConvertPoint(&origin, FrameGetParent(frame), Vec2{0, 0}, 0);
    FrameGetRects(0, nullptr, &root, nullptr, nullptr);
    return origin.x + width > DMG_ROW_RIGHT_SIDE_SHARE * root.x;
}

void DmgRowMakeFloater(const DmgRow* row) {
    Vec2 texSize = {0, 0}, texPos = {0, 0};
    // The row reuses its single image slot, so the icon must be set before the material is fetched
    // from it.
    UiIconSetSkill(row->images, row->image, row->skill, 0);
    HGrMaterial material = FrameImageListGetImage(row->images, row->image, &texSize, &texPos);
    HGrModel model = GmCtlSkImageDrawQuad(MathRect{0, 0, 1, 1}, material, texPos, texSize);
    HandleCloseSafe(material);
    // The old floater goes first because the new one takes the same child code. A fresh floater
    // also plays its keys from the start, which makes the icon pop again on each hit.
    if (uint32_t old = DmgRowChild(row, GM_DMG_ITEM_CHILD_FLOATER))
        FrameDestroy(old);
    GmEffectFloaterCreate create = {model,
                                    MathRect{0, 0, 1, 1},
                                    1,
                                    1,
                                    DMG_ROW_OPACITY_KEYS,
                                    uint32_t(std::size(DMG_ROW_OPACITY_KEYS)),
                                    DMG_ROW_POSITION_KEYS,
                                    uint32_t(std::size(DMG_ROW_POSITION_KEYS)),
                                    DMG_ROW_SCALE_KEYS,
                                    uint32_t(std::size(DMG_ROW_SCALE_KEYS))};
    const uint32_t floater =
        FrameCreate(row->frameId, DMG_ROW_CHILD_STYLE, GM_DMG_ITEM_CHILD_FLOATER, GmEffectFloaterProc, &create, nullptr);
    // The floater has been created from the model by now, so this function's own handle can go.
    HandleCloseSafe(model);
    const TipSkillMsgCreate tip = {row->skill, 0, 1, 0, 0};
    // The tooltip is attached to the floater, so each replacement needs it set again.
    FrameSetTooltip(floater, 0, GmTipSkillProc, &tip, sizeof(tip));
    Vec2 size = {0, 0};
    FrameGetRects(row->frameId, nullptr, &size, nullptr, nullptr);
    if (DmgRowIsRightSide(row->frameId, size.x))
        FrameUpdateTooltip(floater, 10, 12, Vec2{0, 0});
    else
        FrameUpdateTooltip(floater, 12, 10, Vec2{0, 0});
    // Hover has to be on here: ageing compares this floater with the pointed frame to hold the
    // fade.
    FrameSetMouseFlags(floater, DMG_ROW_FLOATER_MOUSE_FLAGS, ~0u);
}

void DmgRowHit(DmgRow* row, const GmDmgMonitorHit& hit) {
    // Brings back a row that had begun to fade.
    FrameFadeOpacity(row->frameId, 1, 1, DMG_ROW_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
    row->age = 0;
    row->total = hit.damage;
    // The skill has to be stored before the floater is made, since the icon and tooltip are taken
    // from the record.
    row->skill = hit.skill;
    CtlTextSetCodedText(DmgRowChild(row, GM_DMG_ITEM_CHILD_NAME), TextEncode(ConstSkillGet(hit.skill)->name));
    DmgRowMakeFloater(row);
    DmgRowShowCount(row);
}

void DmgRowCreate(const FrameMsgHdr* hdr, const GmDmgMonitorHit& hit) {
    auto* row = GmPanelRecordCreate<DmgRow>(hdr);
    row->images = UiIconCreateFrame(DMG_ROW_ICONS, false);
    // One image index serves the row for its whole life; later hits only change the icon in it.
    row->image = FrameImageListAllocIndex(row->images);
    DmgRowMakeText(hdr->frameId, DMG_ROW_COUNT_STYLE, GM_DMG_ITEM_CHILD_COUNT);
    DmgRowMakeText(hdr->frameId, DMG_ROW_CHILD_STYLE, GM_DMG_ITEM_CHILD_NAME);
    // Comes after both texts exist, because the hit writes into them.
    DmgRowHit(row, hit);
    // Render messages bring the elapsed seconds that the age is summed from.
    FrameSubscribe(hdr->frameId, FRAME_MSG_RENDER);
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
}

void DmgRowLayout(const DmgRow* row, const FrameMsgLayout& layout) {
    const float w = layout.clientWidth, h = layout.clientHeight;
    if (w == 0 || h == 0)
        return;
    // From here `edge` is the side the icon sits on, and each strip is cut from that side, so one
    // sequence serves both directions.
    const bool mirrored = DmgRowIsRightSide(row->frameId, w);
    const uint32_t edge = mirrored ? FRAME_EDGE_RIGHT : FRAME_EDGE_LEFT;
    if (mirrored)
        FrameUpdateTooltip(row->frameId, 12, 12, Vec2{-DMG_ROW_ICON_SIDE, 0});
    else
        FrameUpdateTooltip(row->frameId, 10, 10, Vec2{DMG_ROW_ICON_SIDE, 0});
    MathRect margins = {0, 0, w, h};
    const float half = FrameGetFontHeight(row->frameId) * 0.5f;
    // Half a font height is kept free at the bottom: a row 40 high with a font of 16 leaves 32,
    // just the icon.
    FrameMarginsAdjust(half, FRAME_EDGE_BOTTOM, &margins);
    if (uint32_t floater = DmgRowChild(row, GM_DMG_ITEM_CHILD_FLOATER)) {
        FrameMarginsParams icon = {FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT, DMG_ROW_ICON_SIDE, DMG_ROW_ICON_SIDE, 0, 0, 0, 0};
        FrameMarginsPlace(floater, edge | FRAME_PLACE_TOP, &margins, &icon);
    }
    // Passes the icon and a gap of half a font height before the texts, 40 units with a font of
    // 16.
    FrameMarginsAdjust(half + DMG_ROW_ICON_SIDE, edge, &margins);
    FrameMarginsParams count = {FRAME_MARGINS_WIDTH_MIN, DMG_ROW_COUNT_MIN_WIDTH, 0, 0, 0, 0, 0};
    // The count takes its width out of the margins, so the name is placed in what is left after
    // it.
    FrameMarginsPlace(DmgRowChild(row, GM_DMG_ITEM_CHILD_COUNT), edge | FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_CENTER,
                      &margins, &count);
    FrameMarginsAdjust(2 * half, edge, &margins);
    const uint32_t name = DmgRowChild(row, GM_DMG_ITEM_CHILD_NAME);
    // With a font of 16, a row 150 wide loses 40 for the icon, at least 25 for the count and 16
    // for the gap. At most 69 remain, under 100, so the name is hidden; a row 300 wide has up to
    // 219.
    const bool room = margins.x2 - margins.x1 >= DMG_ROW_NAME_MIN_WIDTH;
    FrameShow(name, room);
    if (room)
        FrameMarginsPlace(name, edge | FRAME_PLACE_CENTER, &margins, nullptr);
}

bool DmgRowControlledAlive() {
    AvCharStatInfo health;
    AvCharGetHealthStat(AvGetControlledAgent(), &health);
    return !(health.status & CHAR_STATUS_DEAD);
}

void DmgRowAge(DmgRow* row, float elapsed) {
    // The age keeps growing while death or the pointer holds the fade, so a row already past the
    // limit begins to fade at the first render after the hold ends.
    row->age += elapsed;
    // An observer counts as watching whatever the state of the controlled agent.
    const bool watching = MissionCliIsObserver() || DmgRowControlledAlive();
    if (watching && DmgRowChild(row, GM_DMG_ITEM_CHILD_FLOATER) != FrameGetPointedFrame() &&
        row->age > DMG_ROW_FADE_AFTER_SECONDS) {
        FrameFadeOpacity(row->frameId, 1, 0, DMG_ROW_FADE_SECONDS, 0);
        // Only the skill is cleared. The age and total stay until the next hit overwrites them, so
        // free rows must be told by their skill.
        if (FrameGetOpacity(row->frameId) < DMG_ROW_FREE_OPACITY)
            row->skill = 0;
    }
    FrameInvalidate(row->frameId);
}

}  // namespace

uint32_t GmDmgMonitorItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // The data points to the create parameter, which is itself a pointer to the hit, hence two
        // dereferences; the hit message below carries the hit directly and needs one.
        DmgRowCreate(hdr, **static_cast<const GmDmgMonitorHit* const*>(data));
        return FrameDefProc(hdr, data, result);
    }
    auto* row = GmPanelRecordGet<DmgRow>(hdr);
    if (!row)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The image list handle is kept in the record, so it is closed before the record goes.
        HandleCloseSafe(row->images);
        GmPanelRecordDestroy<DmgRow>(hdr);
        break;
    case FRAME_MSG_LAYOUT: DmgRowLayout(row, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        // The default handling runs first so that the row's own size replaces whatever it
        // answered.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{-1, IGmDmgRowHeight(hdr->frameId)};
        return answer;
    }
    case FRAME_MSG_RENDER: DmgRowAge(row, *static_cast<const float*>(data)); break;
    case GM_DMG_ITEM_MSG_RESET:
        // The count restarts at 1, not 0, because the hit that follows a reset is the first of its
        // skill.
        row->count = 1;
        FrameShow(DmgRowChild(row, GM_DMG_ITEM_CHILD_COUNT), false);
        return 0;
    case GM_DMG_ITEM_MSG_GET_AGE: *static_cast<float*>(result) = row->age; return 0;
    case GM_DMG_ITEM_MSG_GET_HIT: *static_cast<GmDmgMonitorHit*>(result) = {row->total, row->skill}; return 0;
    case GM_DMG_ITEM_MSG_COUNT_HIT:
        ++row->count;
        // The text is rewritten before the count is shown, so the old number never appears.
        DmgRowShowCount(row);
        FrameShow(DmgRowChild(row, GM_DMG_ITEM_CHILD_COUNT), true);
        return 0;
    case GM_DMG_ITEM_MSG_HIT: DmgRowHit(row, *static_cast<const GmDmgMonitorHit*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
