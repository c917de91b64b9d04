// The effect monitor's upkeep icon (gmeffectint.h): one effect the agent maintains on another.
#include "base/rtl/assertion.h"
#include "client/agentview/avapi.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmeffectint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmupkeepinfo.h"

namespace {

// Shows one maintained effect as a skill image with a tooltip and turns clicks into requests. The
// record is filled once at creation and only read afterwards: its buff id identifies the effect in
// requests and in the removal message, and its other agent is the one a click targets. When the
// effect ends the icon only notifies its parent, which does the destroying.
const uint32_t EFFECT_UPKEEP_ICON_FLOATER = 0;
const uint32_t EFFECT_UPKEEP_ICON_IMAGE = 1;
const uint32_t EFFECT_UPKEEP_ICON_IMAGE_STYLE = FRAME_STYLE_FILL_PARENT;
const uint32_t EFFECT_UPKEEP_ICON_DOUBLE_CLICK = 1;

struct EffectUpkeepIcon {
    uint32_t frameId = 0;
    uint32_t sourceAgent = 0;
    CharCliBuffSource buff = {};
};

uint32_t EffectUpkeepIconImage(const EffectUpkeepIcon* icon) {
    return FrameGetChild(icon->frameId, EFFECT_UPKEEP_ICON_IMAGE);
}

void EffectUpkeepIconCreate(const FrameMsgHdr* hdr, const GmEffectUpkeepIconCreate* create) {
    ASSERT_MSG(create, "msg.createParam");
    auto* icon = GmPanelRecordCreate<EffectUpkeepIcon>(hdr);
    if (create) {
        icon->sourceAgent = create->agent;
        // Copied, because clicks and the removal message need the record long after the creation
        // message.
        icon->buff = create->record;
    }
    ASSERT_MSG(icon->sourceAgent, "m_sourceAgentId");
    ASSERT_MSG(icon->buff.buffId, "m_sourceBuff.buffId");
    uint32_t image = FrameCreate(hdr->frameId, EFFECT_UPKEEP_ICON_IMAGE_STYLE, EFFECT_UPKEEP_ICON_IMAGE,
                                 GmCtlSkImageProc, nullptr, nullptr);
    FrameSetDepth(image, 0);
    FrameSetMouseFlags(image, 0, ~0u);
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(icon->buff.skill)),
                     nullptr);
    const GmUpkeepInfoCreate tip = {icon->buff.buffId, icon->buff.skill, icon->buff.other};
    FrameSetTooltip(hdr->frameId, 0, GmUpkeepInfoProc, &tip, sizeof(tip));
    FrameSubscribe(hdr->frameId, UI_MSG_BUFF_SOURCE_REMOVED);
}

void EffectUpkeepIconMouseDown(const EffectUpkeepIcon* icon, const FrameMsgMouse& mouse) {
    if (!GmEffectIsClick(mouse))
        return;
    // A double click sends its request for this buff and ends there, without targeting or calling
    // out.
    if (mouse.doubleClick & EFFECT_UPKEEP_ICON_DOUBLE_CLICK) {
        CharCliEffectsRequestC(icon->buff.buffId);
        return;
    }
    // The other agent may no longer exist, so it is validated before it becomes the target. The
    // callout below does not depend on this and names the agent that maintains the effect.
    if (AvValidate(icon->buff.other))
        AvSelectSetTarget(icon->buff.other);
    if (GmChatIsCalloutKeyDown())
        CharCliEffectsRequestA(icon->sourceAgent, icon->buff.buffId);
}

}  // namespace

uint32_t GmEffectUpkeepIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // `data` holds a pointer to the parameter pointer, hence the double dereference.
        EffectUpkeepIconCreate(hdr, *static_cast<const GmEffectUpkeepIconCreate* const*>(data));
        return FrameDefProc(hdr, data, result);
    }
    auto* icon = GmPanelRecordGet<EffectUpkeepIcon>(hdr);
    // Without a record there is nothing to act on, so the message gets the default handling.
    if (!icon)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<EffectUpkeepIcon>(hdr);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        EffectUpkeepIconMouseDown(icon, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        // Breaks out afterwards, so the notification also reaches the default handler.
        GmEffectEndPopIn(*static_cast<const FrameNotifyRecord*>(data), EFFECT_UPKEEP_ICON_FLOATER,
                         EffectUpkeepIconImage(icon));
        break;
    case GM_EFFECT_ICON_MSG_POP_IN:
        GmEffectPopInSkillImage(hdr->frameId, EffectUpkeepIconImage(icon), EFFECT_UPKEEP_ICON_FLOATER, 1);
        return 0;
    case GM_EFFECT_ICON_MSG_ORIENT:
        GmEffectTooltipSides(hdr->frameId, uint32_t(uintptr_t(data)));
        return 0;
    case UI_MSG_BUFF_SOURCE_REMOVED:
        // The last thing the handler does: the panel destroys the icon.
        if (static_cast<const uint32_t*>(data)[1] == icon->buff.buffId)
            FrameNotify(hdr->frameId, GM_EFFECT_NOTIFY_REMOVE, 0, nullptr);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
