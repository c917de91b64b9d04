// The effect monitor's value and morale icons (gmeffectint.h): a framed picture with a number of
// the agent's over it, gone when the number is back at its neutral value.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmeffectint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uiicon.h"

namespace {

const uint32_t EFFECT_NUMBER_IMAGE = 1;
const uint32_t EFFECT_NUMBER_TEXT = 2;
const uint32_t EFFECT_NUMBER_IMAGE_STYLE = FRAME_STYLE_FILL_PARENT;
const uint32_t EFFECT_NUMBER_TEXT_STYLE = 0x94080;
// EffectNumberCreate picks between these once, by the size of the panel's icons.
const int32_t EFFECT_NUMBER_TEXT_STYLE_LARGE = 0;
const int32_t EFFECT_NUMBER_TEXT_STYLE_SMALL = 8;
const uint32_t EFFECT_NUMBER_NO_IMAGE = 0xFFFFFFFF;
const uint32_t EFFECT_NUMBER_TEXT_NUMBER = 4;

const uint32_t EFFECT_VALUE_ART = 193167;
const uint32_t EFFECT_VALUE_CALLOUT = 6;
const uint32_t EFFECT_VALUE_TIP_OWN = 50499;
const uint32_t EFFECT_VALUE_TIP_OTHER = 50498;

const uint32_t EFFECT_MORALE_NEUTRAL = 100;
// Images: above the neutral morale, below it.
const uint32_t EFFECT_MORALE_ART[] = {32745, 32746};
// Positions in EFFECT_MORALE_ART. Class init adds the files in that order, so the array and these
// two constants have to change together.
const uint32_t EFFECT_MORALE_IMAGE_HIGH = 0;
const uint32_t EFFECT_MORALE_IMAGE_LOW = 1;
const uint32_t EFFECT_MORALE_CALLOUT = 7;
const uint32_t EFFECT_MORALE_TIP_OWN_HIGH = 50501;
const uint32_t EFFECT_MORALE_TIP_OWN_LOW = 50503;
const uint32_t EFFECT_MORALE_TIP_OTHER_HIGH = 50500;
const uint32_t EFFECT_MORALE_TIP_OTHER_LOW = 50502;

// One list for each icon kind, reached through EffectNumberKind::images.
HFrameImageList s_effectValueImages;
HFrameImageList s_effectMoraleImages;

// State of one icon, the same for both kinds; the number is not kept but read from the character
// client at each refresh.
struct EffectNumberIcon {
    uint32_t frameId = 0;
    uint32_t agent = 0;
};

// What sets the value and morale icons apart.
struct EffectNumberKind {
    // Points at the static list rather than holding it, so class init can fill the list although
    // the kind itself is const.
    HFrameImageList* images;
    const uint32_t* art;
    uint32_t artCount;
    // The index the picture is created with, before the first refresh runs.
    uint32_t firstImage;
    // The message that reports a new number. Its data must begin with the agent id, which
    // EffectNumberProc compares with the icon's.
    uint32_t msgId;
    uint32_t callout;
    const GmEffectTipKind* tip;
    // Shows the agent's number; false when it is neutral and the icon goes.
    bool (*refresh)(const EffectNumberIcon* icon);
};

// Builds the list from the kind's art files, one image for the value icon and two for the morale
// icon, and stores it only once it is filled.
void EffectNumberClassInit(const EffectNumberKind& kind) {
    ASSERT_MSG(!*kind.images, "!sm_imageList");
    HFrameImageList list = UiIconCreateFrame(kind.artCount, false);
    for (uint32_t i = 0; i < kind.artCount; ++i) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(kind.art[i], name);
        UiIconSetFile(list, FrameImageListAllocIndex(list), name);
    }
    *kind.images = list;
}

// The pointer is cleared after closing so that the assertion in EffectNumberClassInit holds for a
// later set-up.
void EffectNumberClassShutdown(const EffectNumberKind& kind) {
    ASSERT_MSG(*kind.images, "sm_imageList");
    HandleCloseSafe(*kind.images);
    *kind.images = nullptr;
}

uint32_t EffectNumberText(const EffectNumberIcon* icon) {
    return FrameGetChild(icon->frameId, EFFECT_NUMBER_TEXT);
}

// The last thing a handler does: the panel destroys the icon on a neutral number.
void EffectNumberRefresh(const EffectNumberIcon* icon, const EffectNumberKind& kind) {
    // The refresh runs first and updates the children; its answer then picks the notification. The
    // icon may no longer exist when this returns.
    FrameNotify(icon->frameId, kind.refresh(icon) ? GM_EFFECT_NOTIFY_ACTIVATE : GM_EFFECT_NOTIFY_REMOVE, 0, nullptr);
}

// The create parameter is the agent id itself, carried in the pointer, and must not be 0. The
// picture and text are made before the refresh, which looks them up by code.
void EffectNumberCreate(const FrameMsgHdr* hdr, void* param, const EffectNumberKind& kind) {
    auto* icon = GmPanelRecordCreate<EffectNumberIcon>(hdr);
    icon->agent = uint32_t(uintptr_t(param));
    ASSERT_MSG(icon->agent, "m_agentId");
    CtlImageListImage image = {*kind.images, kind.firstImage};
    uint32_t picture =
        FrameCreate(hdr->frameId, EFFECT_NUMBER_IMAGE_STYLE, EFFECT_NUMBER_IMAGE, CtlImageListProc, &image, nullptr);
    FrameSetDepth(picture, 0);
    uint32_t text =
        FrameCreate(hdr->frameId, EFFECT_NUMBER_TEXT_STYLE, EFFECT_NUMBER_TEXT, CtlTextProc, nullptr, nullptr);
    FrameSetDepth(text, 1);
    CtlTextSetTextStyle(
        text, GmEffectIsLarge(hdr->frameId) ? EFFECT_NUMBER_TEXT_STYLE_LARGE : EFFECT_NUMBER_TEXT_STYLE_SMALL);
    // Called directly and not through EffectNumberRefresh, so creation sends the panel no
    // notification and the answer is dropped.
    kind.refresh(icon);
    FrameSubscribe(hdr->frameId, kind.msgId);
    FrameSubscribe(hdr->frameId, PREF_MSG_FLAG_CHANGED);
    GmEffectSetTip(hdr->frameId, kind.tip, icon->agent);
}

// The shared procedure of both icons; everything that differs comes from `kind`. Messages that
// need no record are handled first, the rest only once the icon's record exists.
uint32_t EffectNumberProc(const FrameMsgHdr* hdr, void* data, void* result, const EffectNumberKind& kind) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
        EffectNumberClassInit(kind);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        EffectNumberClassShutdown(kind);
        return 0;
    case FRAME_MSG_CREATE:
        EffectNumberCreate(hdr, *static_cast<void**>(data), kind);
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    auto* icon = GmPanelRecordGet<EffectNumberIcon>(hdr);
    if (!icon)
        return FrameDefProc(hdr, data, result);
    // The message id is a run-time value of the kind and cannot be a case label, so it is tested
    // ahead of the switch.
    if (hdr->msgId == kind.msgId) {
        // An icon is told of changes to other agents too, and skips them. The return follows at
        // once because the refresh may have had the icon destroyed.
        if (*static_cast<const uint32_t*>(data) == icon->agent)
            EffectNumberRefresh(icon, kind);
        return 0;
    }
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this; only the default procedure runs afterwards, and it does
        // not get `icon`.
        GmPanelRecordDestroy<EffectNumberIcon>(hdr);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (GmEffectIsClick(*static_cast<const FrameMsgMouse*>(data)) && GmChatIsCalloutKeyDown())
            CharCliPanelNotice(kind.callout, icon->agent);
        break;
    case GM_EFFECT_ICON_MSG_ORIENT:
        GmEffectTooltipSides(hdr->frameId, uint32_t(uintptr_t(data)));
        return 0;
    // Only the tooltip preference matters here; GmEffectSetTip then hangs or removes the tooltip
    // according to its new setting.
    case PREF_MSG_FLAG_CHANGED:
        if (static_cast<const PrefChange*>(data)->pref == GM_EFFECT_PREF_NO_TOOLTIPS)
            GmEffectSetTip(hdr->frameId, kind.tip, icon->agent);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// Chooses between the tooltip texts for the player's own agent and those for another, which also
// name the agent.
bool EffectNumberIsControlled(uint32_t agent) {
    return agent == CharCliAgentGetControlled();
}

// --- The value icon ---

bool EffectValueRefresh(const EffectNumberIcon* icon) {
    // Neutral is 0. The text is then left as it was, since the answer false leads
    // EffectNumberRefresh to ask for the icon's removal.
    uint32_t value = CharCliAgentGetKeyValue(icon->agent);
    if (!value)
        return false;
    CtlTextSetCodedText(EffectNumberText(icon),
                        TextEncodeArgs(EFFECT_NUMBER_TEXT_NUMBER, TEXT_PARAM_NUM1, value, TEXT_PARAM_END));
    return true;
}

// Reads the value afresh instead of taking it from the icon, so the text does not depend on
// whether the icon has refreshed yet.
const wchar_t* EffectValueTipText(TArray<wchar_t>* buffer, uint32_t agent) {
    uint32_t value = CharCliAgentGetKeyValue(agent);
    if (EffectNumberIsControlled(agent))
        return TextEncodeArgsTo(buffer, EFFECT_VALUE_TIP_OWN, TEXT_PARAM_NUM1, value, TEXT_PARAM_END);
    return TextEncodeArgsTo(buffer, EFFECT_VALUE_TIP_OTHER, TEXT_PARAM_NUM1, value, TEXT_PARAM_SEG1,
                            CharCliAgentGetName(agent), TEXT_PARAM_END);
}

const GmEffectTipKind EFFECT_VALUE_TIP = {EffectValueTipText, {UI_MSG_AGENT_KEY_VALUE}, 1, true};
const uint32_t EFFECT_VALUE_ART_LIST[] = {EFFECT_VALUE_ART};
// The single image is set at creation and EffectValueRefresh never changes it, hence first image
// 0.
const EffectNumberKind EFFECT_VALUE_KIND = {
    &s_effectValueImages, EFFECT_VALUE_ART_LIST, 1, 0, UI_MSG_AGENT_KEY_VALUE, EFFECT_VALUE_CALLOUT,
    &EFFECT_VALUE_TIP,    EffectValueRefresh};

// --- The morale icon ---

bool EffectMoraleRefresh(const EffectNumberIcon* icon) {
    // Picture and number come from the same reading, so they agree: 110 gives the high image and
    // "+10%", 85 the low image and "-15%".
    uint32_t morale = CharCliAgentGetMorale(icon->agent);
    if (!GmEffectMoraleShown(morale))
        return false;
    CtlImageListSetImageIndex(FrameGetChild(icon->frameId, EFFECT_NUMBER_IMAGE),
                              morale > EFFECT_MORALE_NEUTRAL ? EFFECT_MORALE_IMAGE_HIGH : EFFECT_MORALE_IMAGE_LOW);
    wchar_t text[GM_EFFECT_MORALE_TEXT_CHARS];
    GmEffectMoraleText(morale, text);
    CtlTextSetText(EffectNumberText(icon), text);
    return true;
}

// Tells only high from low and gives no number. Anything not above 100 takes the low text,
// including the neutral values for which the icon is not shown.
const wchar_t* EffectMoraleTipText(TArray<wchar_t>* buffer, uint32_t agent) {
    const bool high = CharCliAgentGetMorale(agent) > EFFECT_MORALE_NEUTRAL;
    if (EffectNumberIsControlled(agent))
        return TextEncodeTo(buffer, high ? EFFECT_MORALE_TIP_OWN_HIGH : EFFECT_MORALE_TIP_OWN_LOW);
    return TextEncodeArgsTo(buffer, high ? EFFECT_MORALE_TIP_OTHER_HIGH : EFFECT_MORALE_TIP_OTHER_LOW, TEXT_PARAM_SEG1,
                            CharCliAgentGetName(agent), TEXT_PARAM_END);
}

const GmEffectTipKind EFFECT_MORALE_TIP = {EffectMoraleTipText, {UI_MSG_CHAR_MORALE_CHANGED}, 1, true};
// Starts without an image because the right one depends on the morale, which EffectMoraleRefresh
// reads during creation.
const EffectNumberKind EFFECT_MORALE_KIND = {&s_effectMoraleImages,  EFFECT_MORALE_ART,           2,
                                             EFFECT_NUMBER_NO_IMAGE, UI_MSG_CHAR_MORALE_CHANGED, EFFECT_MORALE_CALLOUT,
                                             &EFFECT_MORALE_TIP,     EffectMoraleRefresh};

}  // namespace

bool GmEffectMoraleShown(uint32_t morale) {
    return morale != EFFECT_MORALE_NEUTRAL && morale != 0;
}

void GmEffectMoraleText(uint32_t morale, wchar_t* text) {
    // The subtraction wraps for a morale below 100 and the cast brings the sign back: 85 - 100 is
    // 0xFFFFFFF1, read as -15. The longest result, "-2147483648%", takes 12 characters and the
    // terminator, within the 16 of the buffer.
    StrPrintf(text, GM_EFFECT_MORALE_TEXT_CHARS, L"%+i%%", int32_t(morale - EFFECT_MORALE_NEUTRAL));
}

uint32_t GmEffectValueIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return EffectNumberProc(hdr, data, result, EFFECT_VALUE_KIND);
}

uint32_t GmEffectMoraleIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return EffectNumberProc(hdr, data, result, EFFECT_MORALE_KIND);
}
