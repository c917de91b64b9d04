// The pet command panel's AI-mode buttons of gmpetcommander.h.
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmcommanderint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmpetcommander.h"

namespace {

// Draws a mode button and turns a click on it into orders for the pet. The button stores just its
// frame and its mode; it asks the panel for the pet, the shown mode and the lock whenever it needs
// them, so there is no copy to keep in step. A click works out the order, hands the new lock to
// the panel and then sends target and mode through the character client. Only the aggressive
// button subscribes to target changes, which enable or disable it.
const uint32_t CHAR_AI_MODE_AGGRESSIVE = 0;
// The tooltips of the modes that take no target, from mode 1 on.
const uint32_t TEXT_MODE_FIRST = 58774;
const Vec2 PET_BUTTON_SIZE = {32, 32};

// Two pictures per mode: inactive, then active.
GmCommanderArt s_art = {0x0103F0A6, {128, 64}, 2 * CHAR_AI_MODES, nullptr, nullptr};

struct PetButton {
    uint32_t frameId;
    uint32_t aiMode = 0;
};

uint32_t PetButtonAsk(const PetButton& button, uint32_t notifyId, uintptr_t value = 0) {
    return FrameNotify(button.frameId, notifyId, value, nullptr);
}

// 0 means the panel has no pet, and the callers then do nothing or show no tooltip.
uint32_t PetOf(const PetButton& button) {
    return PetButtonAsk(button, GM_PET_COMMANDER_NOTIFY_PET);
}

const wchar_t* Tip(const PetButton& button) {
    const uint32_t pet = PetOf(button);
    if (!pet)
        return nullptr;
    if (button.aiMode != CHAR_AI_MODE_AGGRESSIVE)
        return TextEncode(TEXT_MODE_FIRST + button.aiMode);
    // The tooltip takes the locked target from the pet's record, not from the panel's lock;
    // without a record it is built for target 0.
    CharCliPetData record = {};
    return GmCommanderTargetTip(pet, CharCliPetGetData(pet, &record) ? record.lockedTarget : 0);
}

void PetButtonDraw(const PetButton& button, const void* draw) {
    const uint32_t shown = PetButtonAsk(button, GM_PET_COMMANDER_NOTIFY_MODE, 1);
    // Mode 1 uses picture 3 when shown and 2 otherwise. While a target is locked the panel answers
    // 0, so the aggressive button gets picture 1 and the others their inactive ones.
    const uint32_t image = 2 * button.aiMode + (shown == button.aiMode ? 1 : 0);
    GmCommanderArtDraw(button.frameId, s_art, image, draw);
    GmCommanderSetTip(button.frameId, Tip(button));
}

void Click(const PetButton& button) {
    const uint32_t pet = PetOf(button);
    if (!pet)
        return;
    // The old lock and mode are read before the new lock is set, because the order depends on
    // them.
    const GmPetOrder order =
        GmPetCommanderOrderOf(button.aiMode, AvSelectGetTarget(), PetButtonAsk(button, GM_PET_COMMANDER_NOTIFY_LOCK),
                              PetButtonAsk(button, GM_PET_COMMANDER_NOTIFY_MODE, 0));
    PetButtonAsk(button, GM_PET_COMMANDER_NOTIFY_SET_LOCK, order.target);
    CharCliAgentSetCommandTarget(pet, order.target);
    // Until the pet record tells the panel a mode, releasing a lock has none to go back to.
    if (order.mode < CHAR_AI_MODES)
        CharCliAgentSetAiMode(pet, order.mode);
    else
        LogMsg(2, "GmPetCommander: pet %u has no AI mode to go back to", pet);
}

// The aggressive button can act while the pet has a lock to release or a foe to lock on.
void UpdateAggressive(const PetButton& button) {
    const uint32_t pet = PetOf(button);
    CharCliPetData record = {};
    // A pet without a record leaves the button disabled, even with a foe targeted.
    const bool enabled =
        pet && CharCliPetGetData(pet, &record) && (record.lockedTarget || GmCommanderHostileTarget());
    FrameEnable(button.frameId, enabled);
    GmCommanderSetTip(button.frameId, Tip(button));
    FrameInvalidate(button.frameId);
}

}  // namespace

GmPetOrder GmPetCommanderOrderOf(uint32_t buttonMode, uint32_t target, uint32_t lock, uint32_t currentMode) {
    if (buttonMode != CHAR_AI_MODE_AGGRESSIVE)
        return {0, buttonMode};
    // The mode is passed on unchecked, so the caller has to test its range before sending it.
    if (!target || target == lock)
        return {0, currentMode};
    return {target, CHAR_AI_MODE_AGGRESSIVE};
}

uint32_t GmPetCommanderAiBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The pictures belong to the frame class, so they are opened and closed with it and shared by
    // its buttons.
    if (hdr->msgId == FRAME_MSG_CLASS_INIT)
        GmCommanderArtOpen(&s_art);
    else if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        GmCommanderArtClose(&s_art);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        PetButton* button = GmPanelRecordCreate<PetButton>(hdr);
        // The create parameter is the mode number itself carried in a pointer, not an address to
        // follow.
        button->aiMode = uint32_t(uintptr_t(*static_cast<void**>(data)));
        if (button->aiMode == CHAR_AI_MODE_AGGRESSIVE)
            FrameSubscribe(hdr->frameId, UI_MSG_TARGET_CHANGED);
        return FrameDefProc(hdr, data, result);
    }
    PetButton* button = GmPanelRecordGet<PetButton>(hdr);
    if (!button)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<PetButton>(hdr);
        break;
    // Only button 0 gives an order, but presses of the others also end here.
    case FRAME_MSG_MOUSE_DOWN:
        if (static_cast<const FrameMsgMouse*>(data)->button == 0)
            Click(*button);
        return 0;
    case GM_PET_COMMANDER_BTN_MSG_CLICK:
        Click(*button);
        return 0;
    case FRAME_MSG_MOUSE_OVER:
        FrameInvalidate(hdr->frameId);
        break;
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = PET_BUTTON_SIZE;
        return 0;
    case UI_MSG_TARGET_CHANGED:
        UpdateAggressive(*button);
        return 0;
    case FRAME_MSG_DRAWN: {
        // The default drawing runs first so that the picture lies on top of it; its answer is
        // still the one returned.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        PetButtonDraw(*button, data);
        return answer;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
