// The effect monitor's mission-status icon (gmeffectint.h): whether the map's mission is done on
// the controlled character, with the server's two counters as a number and a bar.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frimglist.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmeffectint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlprogressrect.h"

namespace {

// Child codes. The floater's child exists only from GmEffectStartFloater until GmEffectEndPopIn
// destroys it, so looking up this code tells whether a pop-in is running.
const uint32_t EFFECT_MISSION_ICON_FLOATER = 0;
const uint32_t EFFECT_MISSION_ICON_IMAGE = 1;
const uint32_t EFFECT_MISSION_ICON_PROGRESS = 2;
const uint32_t EFFECT_MISSION_ICON_TEXT = 3;
// What a pop-in hides while the floater stands in for the icon. A new child that should vanish
// during the animation has to be added here.
const uint32_t EFFECT_MISSION_ICON_CHILDREN[] = {EFFECT_MISSION_ICON_IMAGE, EFFECT_MISSION_ICON_PROGRESS,
                                                 EFFECT_MISSION_ICON_TEXT};
const uint32_t EFFECT_MISSION_ICON_CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
// The children use depth 0 for the image, 1 for the number and 2 for the bar; the floater takes
// the next one.
const int32_t EFFECT_MISSION_ICON_FLOATER_DEPTH = 3;
const uint32_t EFFECT_MISSION_ICON_WHITE = 0xFFFFFFFF;
const uint32_t EFFECT_MISSION_ICON_NUMBER_STYLE = 8;

// The art: two 56 x 56 images, not done and done.
const uint32_t EFFECT_MISSION_ICON_ART = 293028;
const uint32_t EFFECT_MISSION_ICON_SIDE = 56;
const uint32_t EFFECT_MISSION_ICON_ART_WIDTH = 128;
const uint32_t EFFECT_MISSION_ICON_ART_HEIGHT = 64;
const uint32_t EFFECT_MISSION_ICON_IMAGES = 2;
const uint32_t EFFECT_MISSION_ICON_IMAGE_TODO = 0;
const uint32_t EFFECT_MISSION_ICON_IMAGE_DONE = 1;
// Lies outside the valid indices 0 and 1, so EffectMissionPopIn refuses to animate an image that
// still has it.
const uint32_t EFFECT_MISSION_ICON_NO_IMAGE = 0xFFFFFFFF;

const uint32_t EFFECT_MISSION_ICON_BAR_DONE = 0xFFCCAA00;
const uint32_t EFFECT_MISSION_ICON_BAR_TODO = 0xFFCC0000;
// The bar and number measures are fractions of the icon's client size, applied in
// EffectMissionLayout.
const float EFFECT_MISSION_ICON_BAR_WIDTH = 0.85f;
const float EFFECT_MISSION_ICON_BAR_Y = 0.04f;
const float EFFECT_MISSION_ICON_TEXT_RIGHT = 0.89f;
const float EFFECT_MISSION_ICON_TEXT_TOP = 0.125f;

// A map whose counters are the mission: it is done while counter A is not 0.
const uint32_t EFFECT_MISSION_MAP_COUNTED = 0x10000000;
// Map kinds that have a completion to look up. For any other kind EffectMissionGetState answers
// EFFECT_MISSION_NOT_COMPLETABLE without asking the character client.
const uint32_t EFFECT_MISSION_KINDS_COMPLETABLE[] = {5, 6};
const uint32_t EFFECT_MISSION_COMPLETE = 3;
const uint32_t EFFECT_MISSION_CALLOUT = 4;

const uint32_t EFFECT_MISSION_TEXT_NUMBER = 4;
const uint32_t EFFECT_MISSION_TIP_COUNTED_SOME = 64880;
const uint32_t EFFECT_MISSION_TIP_COUNTED_NONE = 64879;
const uint32_t EFFECT_MISSION_TIP_NOT_COMPLETABLE = 64878;
const uint32_t EFFECT_MISSION_TIP_COMPLETE = 64875;
const uint32_t EFFECT_MISSION_TIP_MEDALS = 64876;
const uint32_t EFFECT_MISSION_TIP_OPEN = 64877;

// Shared by the icons of this class: made at class init, closed at class shutdown, and read when
// an icon is created or pops in.
HFrameImageList s_effectMissionImages;

// State of one icon, made on FRAME_MSG_CREATE and destroyed on FRAME_MSG_DESTROY.
struct EffectMissionIcon {
    uint32_t frameId = 0;
    uint32_t agent = 0;
    // Counter B at the last refresh. Only a rise above it pulses the bar; as it starts at 0, an
    // icon created while B is already above 0 pulses at once.
    uint32_t shownB = 0;
};

// The two open states differ only in the tooltip they select; EffectMissionIsDone treats them
// alike.
enum EffectMissionState : uint32_t {
    EFFECT_MISSION_NOT_COMPLETABLE,
    EFFECT_MISSION_OPEN,
    EFFECT_MISSION_OPEN_MEDALS,
    EFFECT_MISSION_DONE
};

// The current map's record; null without a map.
const ConstMissionClientData* EffectMissionMap() {
    // The bound is checked before the table is asked, so an id of MISSIONS or more gives null.
    // Callers have to expect that.
    uint32_t mapId = MissionCliGetMapId();
    return mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
}

// Accepts null and answers false for it, so the result of EffectMissionMap can be passed straight
// in.
bool EffectMissionIsCounted(const ConstMissionClientData* map) {
    return map && (map->flags & EFFECT_MISSION_MAP_COUNTED);
}

// Works in two steps: the map's kind decides whether there is a completion at all, then its world
// decides which of the two completion records is read. The counters play no part here.
EffectMissionState EffectMissionGetState() {
    const ConstMissionClientData* map = EffectMissionMap();
    if (!map || std::find(std::begin(EFFECT_MISSION_KINDS_COMPLETABLE), std::end(EFFECT_MISSION_KINDS_COMPLETABLE),
                          map->kind) == std::end(EFFECT_MISSION_KINDS_COMPLETABLE))
        return EFFECT_MISSION_NOT_COMPLETABLE;
    uint32_t mapId = MissionCliGetMapId();
    // World 0 reads the normal completion, worlds 2, 4, 5 and 6 the alternative one. Both count as
    // done only at exactly EFFECT_MISSION_COMPLETE; any other value leaves the mission open.
    switch (map->world) {
    case 0:
        return CharCliMissionGetCompletion(mapId) == EFFECT_MISSION_COMPLETE ? EFFECT_MISSION_DONE
                                                                             : EFFECT_MISSION_OPEN;
    case 2:
    case 4:
    case 5:
    case 6:
        return CharCliMissionGetAltCompletion(mapId) == EFFECT_MISSION_COMPLETE ? EFFECT_MISSION_DONE
                                                                                : EFFECT_MISSION_OPEN_MEDALS;
    default:
        // The map table is content: a world it names without a rule shows a mission that cannot be done.
        LogMsg(2, "GmEffect: map %u of world %u has no mission rule", mapId, map->world);
        return EFFECT_MISSION_NOT_COMPLETABLE;
    }
}

bool EffectMissionIsDone() {
    if (EffectMissionIsCounted(EffectMissionMap()) && CharCliGetEffectFlag())
        return false;
    // A map with no completable mission counts as done here, so it gets the done image and bar
    // colour, while EffectMissionTipText still has a separate text for it.
    EffectMissionState state = EffectMissionGetState();
    return state == EFFECT_MISSION_NOT_COMPLETABLE || state == EFFECT_MISSION_DONE;
}

// The agent is ignored because the text depends on the map and the counters alone. A counted map
// is answered first, so its completion state never reaches the tooltip.
const wchar_t* EffectMissionTipText(TArray<wchar_t>* buffer, uint32_t) {
    if (EffectMissionIsCounted(EffectMissionMap())) {
        return TextEncodeArgsTo(
            buffer, CharCliGetEffectFlag() ? EFFECT_MISSION_TIP_COUNTED_SOME : EFFECT_MISSION_TIP_COUNTED_NONE,
            TEXT_PARAM_NUM1, CharCliGetEffectValue(), TEXT_PARAM_END);
    }
    switch (EffectMissionGetState()) {
    case EFFECT_MISSION_NOT_COMPLETABLE:
        return TextEncodeTo(buffer, EFFECT_MISSION_TIP_NOT_COMPLETABLE);
    case EFFECT_MISSION_DONE:
        return TextEncodeTo(buffer, EFFECT_MISSION_TIP_COMPLETE);
    case EFFECT_MISSION_OPEN_MEDALS:
        return TextEncodeTo(buffer, EFFECT_MISSION_TIP_MEDALS);
    default:
        return TextEncodeTo(buffer, EFFECT_MISSION_TIP_OPEN);
    }
}

// Either message makes the text again. The last field is false, so the messages are not matched
// against the agent.
const GmEffectTipKind EFFECT_MISSION_TIP = {
    EffectMissionTipText, {UI_MSG_EFFECT_VALUE_CHANGED, UI_MSG_LOCATION_BIT_SET}, 2, false};

uint32_t EffectMissionChild(const EffectMissionIcon* icon, uint32_t code) {
    return FrameGetChild(icon->frameId, code);
}

// Changes the index only, not the visibility, so it does not itself bring back an image that a
// pop-in has hidden.
void EffectMissionRefreshImage(const EffectMissionIcon* icon) {
    CtlImageListSetImageIndex(EffectMissionChild(icon, EFFECT_MISSION_ICON_IMAGE),
                              EffectMissionIsDone() ? EFFECT_MISSION_ICON_IMAGE_DONE : EFFECT_MISSION_ICON_IMAGE_TODO);
}

// Derives number and bar from the two counters. The number shows B but is visible only while A is
// not 0; the bar shows B out of A + B and is hidden when both are 0. With A = 3 and B = 1 the
// number is 1 and the bar stands at 1 of 4. It sets the visibility of both children each time,
// which EffectMissionEndPopIn relies on.
void EffectMissionRefreshCounters(EffectMissionIcon* icon) {
    // Counter A is the second word of the server's pair, B the first.
    const uint32_t a = CharCliGetEffectFlag();
    const uint32_t b = CharCliGetEffectValue();
    uint32_t text = EffectMissionChild(icon, EFFECT_MISSION_ICON_TEXT);
    FrameShow(text, a != 0);
    if (a)
        CtlTextSetCodedText(text, TextEncodeArgs(EFFECT_MISSION_TEXT_NUMBER, TEXT_PARAM_NUM1, b, TEXT_PARAM_END));
    uint32_t bar = EffectMissionChild(icon, EFFECT_MISSION_ICON_PROGRESS);
    // The server's counters may sum past 32 bits: the bar keeps their proportion.
    const uint64_t total = uint64_t(a) + b;
    FrameShow(bar, total != 0);
    if (total) {
        // One bit is enough, as two 32-bit numbers add up to less than 2^33. With A = 0xFFFFFFFF
        // and B = 1 the total is 0x100000000, so the bar gets maximum 0x80000000 and current value
        // 0.
        const uint32_t shift = total > UINT32_MAX ? 1 : 0;
        FrameSendMessage(bar, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(total >> shift)), nullptr);
        FrameSendMessage(bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(b >> shift)), nullptr);
        if (b > icon->shownB)
            FrameSendMessage(bar, UI_CTL_PROGRESS_RECT_MSG_PULSE, nullptr, nullptr);
        uint32_t color = EffectMissionIsDone() ? EFFECT_MISSION_ICON_BAR_DONE : EFFECT_MISSION_ICON_BAR_TODO;
        FrameSendMessage(bar, UI_CTL_PROGRESS_RECT_MSG_SET_COLOR, reinterpret_cast<void*>(uintptr_t(color)), nullptr);
    }
    // Stored even when the bar is hidden, so a fall lowers the mark: B going 3, 0, 1 pulses again
    // on the last step.
    icon->shownB = b;
}

void EffectMissionRefresh(EffectMissionIcon* icon) {
    EffectMissionRefreshImage(icon);
    EffectMissionRefreshCounters(icon);
}

// Replaces the icon's children by an animated copy of the current image. It does nothing while a
// floater exists, and each early return comes before the children are hidden, so a failure leaves
// the icon as it was.
void EffectMissionPopIn(const EffectMissionIcon* icon) {
    if (EffectMissionChild(icon, EFFECT_MISSION_ICON_FLOATER))
        return;
    uint32_t index = 0;
    CtlImageListGetImageIndex(EffectMissionChild(icon, EFFECT_MISSION_ICON_IMAGE), &index);
    if (index >= EFFECT_MISSION_ICON_IMAGES)
        return;
    Vec2 dims = {0, 0}, pos = {0, 0};
    // The list gives the material of the art together with the place and size of this image in it;
    // the quad needs both to show one image and not the whole sheet.
    HGrMaterial material = FrameImageListGetImage(s_effectMissionImages, index, &dims, &pos);
    HGrModel model = material ? GmCtlSkImageDrawQuad(MathRect{0, 0, 1, 1}, material, pos, dims) : nullptr;
    // The material is needed only to build the quad, and is closed before the model is checked so
    // that the failing path releases it too.
    HandleCloseSafe(material);
    if (!model)
        return;
    for (uint32_t code : EFFECT_MISSION_ICON_CHILDREN)
        FrameShow(EffectMissionChild(icon, code), false);
    GmEffectStartFloater(icon->frameId, EFFECT_MISSION_ICON_FLOATER, EFFECT_MISSION_ICON_FLOATER_DEPTH, model,
                         MathRect{0, 0, 1, 1});
    // Releases this function's handle, once the floater has been created with the model.
    HandleClose(model);
}

// GmEffectEndPopIn shows only the image. The number and bar come back through the counters'
// refresh, since showing them outright would reveal them even when the counters say they should be
// hidden.
void EffectMissionEndPopIn(EffectMissionIcon* icon, const FrameNotifyRecord& note) {
    if (!GmEffectEndPopIn(note, EFFECT_MISSION_ICON_FLOATER, EffectMissionChild(icon, EFFECT_MISSION_ICON_IMAGE)))
        return;
    EffectMissionRefreshCounters(icon);
}

// The image fills the icon, with the bar and number placed over it. Vertical positions count
// upwards from the bottom edge.
void EffectMissionLayout(const EffectMissionIcon* icon, const FrameMsgLayout& layout) {
    const float w = layout.clientWidth;
    const float h = layout.clientHeight;
    FrameSetRect(EffectMissionChild(icon, EFFECT_MISSION_ICON_IMAGE), Vec2{0, 0}, Vec2{w, h});
    uint32_t bar = EffectMissionChild(icon, EFFECT_MISSION_ICON_PROGRESS);
    Vec2 barSize;
    // The bar's width is fixed by the icon and only the measured height is used.
    FrameMeasure(&barSize, bar, Vec2{EFFECT_MISSION_ICON_BAR_WIDTH * w, h});
    const float pixel = FrameGetPixelSize();
    // Rounds the bar down to a whole pixel; the test avoids dividing by a pixel size of 0. With a
    // height of 56 and a pixel size of 1, 2.24 becomes 2.
    const float barY =
        pixel > 0 ? std::floor(EFFECT_MISSION_ICON_BAR_Y * h / pixel) * pixel : EFFECT_MISSION_ICON_BAR_Y * h;
    FrameSetRect(bar, Vec2{(w - EFFECT_MISSION_ICON_BAR_WIDTH * w) / 2, barY},
                 Vec2{EFFECT_MISSION_ICON_BAR_WIDTH * w, barSize.y});
    uint32_t text = EffectMissionChild(icon, EFFECT_MISSION_ICON_TEXT);
    // The position is worked back from the upper right corner, so a longer number grows to the
    // left. In a 56 x 56 icon a 10 x 12 text lands at x = 49.84 - 10 = 39.84 and y = 56 - 7 - 12 =
    // 37, its top at 49.
    Vec2 textSize;
    FrameMeasure(&textSize, text, Vec2{w, h});
    // The number's upper right corner sits an eighth of the icon below its top.
    FrameSetRect(
        text, Vec2{EFFECT_MISSION_ICON_TEXT_RIGHT * w - textSize.x, h - EFFECT_MISSION_ICON_TEXT_TOP * h - textSize.y},
        textSize);
}

// The create parameter is the agent id itself, carried in the pointer, and must not be 0.
void EffectMissionCreate(const FrameMsgHdr* hdr, void* param) {
    auto* icon = GmPanelRecordCreate<EffectMissionIcon>(hdr);
    icon->agent = uint32_t(uintptr_t(param));
    ASSERT_MSG(icon->agent, "m_agentId");
    CtlImageListImage none = {s_effectMissionImages, EFFECT_MISSION_ICON_NO_IMAGE};
    uint32_t image = FrameCreate(hdr->frameId, EFFECT_MISSION_ICON_CHILD_STYLE, EFFECT_MISSION_ICON_IMAGE,
                                 CtlImageListProc, &none, nullptr);
    FrameSetDepth(image, 0);
    uint32_t bar = FrameCreate(hdr->frameId, EFFECT_MISSION_ICON_CHILD_STYLE, EFFECT_MISSION_ICON_PROGRESS,
                               UiCtlProgressRectProc, nullptr, nullptr);
    FrameSetDepth(bar, 2);
    uint32_t text = FrameCreate(hdr->frameId, EFFECT_MISSION_ICON_CHILD_STYLE, EFFECT_MISSION_ICON_TEXT, CtlTextProc,
                                nullptr, nullptr);
    FrameSetTextStyle(text, 0);
    CtlTextSetColor(text, EFFECT_MISSION_ICON_WHITE);
    CtlTextSetTextStyle(text, EFFECT_MISSION_ICON_NUMBER_STYLE);
    FrameSetDepth(text, 1);
    // Has to follow the creation of all three children, which it finds by their codes. It also
    // replaces the empty image index given above.
    EffectMissionRefresh(icon);
    GmEffectSetTip(hdr->frameId, &EFFECT_MISSION_TIP, icon->agent);
    for (uint32_t msgId : {UI_MSG_EFFECT_VALUE_CHANGED, PREF_MSG_FLAG_CHANGED, UI_MSG_LOCATION_BIT_SET})
        FrameSubscribe(hdr->frameId, msgId);
}

// Refreshes first, because the pop-in copies the image index that is set at that moment and then
// hides the children the refresh may have shown. It pops in only when A is not 0 and B is 0.
void EffectMissionOnCounts(EffectMissionIcon* icon) {
    EffectMissionRefresh(icon);
    if (CharCliGetEffectFlag() && !CharCliGetEffectValue())
        EffectMissionPopIn(icon);
}

void EffectMissionClassInit() {
    ASSERT_MSG(!s_effectMissionImages, "!sm_imageList");
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(EFFECT_MISSION_ICON_ART, art);
    s_effectMissionImages = FrameImageListCreate(0, 7, 0, Coord2u(EFFECT_MISSION_ICON_SIDE, EFFECT_MISSION_ICON_SIDE),
                                                 Coord2u(EFFECT_MISSION_ICON_ART_WIDTH, EFFECT_MISSION_ICON_ART_HEIGHT),
                                                 art, EFFECT_MISSION_ICON_IMAGES);
}

void EffectMissionClassShutdown() {
    ASSERT_MSG(s_effectMissionImages, "sm_imageList");
    HandleCloseSafe(s_effectMissionImages);
    // Cleared so that the assertion in EffectMissionClassInit holds if the class is set up again.
    s_effectMissionImages = nullptr;
}

}  // namespace

// Class messages and creation come first because they have no icon record to work on yet. Every
// later message needs the record and goes to the default procedure without one.
uint32_t GmEffectMissionIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
        EffectMissionClassInit();
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        EffectMissionClassShutdown();
        return 0;
    case FRAME_MSG_CREATE:
        EffectMissionCreate(hdr, *static_cast<void**>(data));
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    auto* icon = GmPanelRecordGet<EffectMissionIcon>(hdr);
    if (!icon)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The record is gone after this, so nothing past the switch may use `icon`.
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<EffectMissionIcon>(hdr);
        break;
    case FRAME_MSG_LAYOUT:
        EffectMissionLayout(icon, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        EffectMissionEndPopIn(icon, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (GmEffectIsClick(*static_cast<const FrameMsgMouse*>(data)) && GmChatIsCalloutKeyDown())
            CharCliPanelNotice(EFFECT_MISSION_CALLOUT, icon->agent);
        break;
    case GM_EFFECT_ICON_MSG_POP_IN:
        EffectMissionPopIn(icon);
        return 0;
    case GM_EFFECT_ICON_MSG_ORIENT:
        GmEffectTooltipSides(hdr->frameId, uint32_t(uintptr_t(data)));
        return 0;
    case UI_MSG_EFFECT_VALUE_CHANGED:
        EffectMissionOnCounts(icon);
        return 0;
    // Refreshes without a pop-in, unlike a change of the counters.
    case UI_MSG_LOCATION_BIT_SET:
        EffectMissionRefresh(icon);
        return 0;
    // Other preferences are ignored. GmEffectSetTip reads the new setting itself, so the same call
    // both hangs and removes the tooltip.
    case PREF_MSG_FLAG_CHANGED:
        if (static_cast<const PrefChange*>(data)->pref == GM_EFFECT_PREF_NO_TOOLTIPS)
            GmEffectSetTip(hdr->frameId, &EFFECT_MISSION_TIP, icon->agent);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
