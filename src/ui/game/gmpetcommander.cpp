// The pet command panel of gmpetcommander.h: its children, its pet's mode and lock, its title and
// its layout.
#include "ui/game/gmpetcommander.h"

#include <algorithm>

#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmcommanderint.h"
#include "ui/game/gmeffect.h"
#include "ui/game/gmpanelrecord.h"

namespace {

const uint32_t TEXT_TITLE = 63271;
const uint32_t TEXT_NO_PET = 704;

const float DOLL_GAP = 3;
// The buttons leave this much of the panel's height to the health bar.
const float BAR_ROOM = 24;
const float PET_EFFECT_ICON_SIZE = 26;
const uint32_t PLACE_SQUARE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const uint32_t PLACE_BAR = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TOP;

// The panel's state, which the mode buttons ask for through notifications. `pet` is set once, on
// creation. `aiMode` equal to CHAR_AI_MODES means that no valid mode is known.
struct PetCommander {
    uint32_t frameId;
    uint32_t pet = 0;
    uint32_t aiMode = CHAR_AI_MODES;  // until the pet record tells it
    uint32_t lock = 0;
};

uint32_t PetChild(const PetCommander& panel, uint32_t code) {
    return FrameGetChild(panel.frameId, code);
}

// Builds the title from the pet's current record, so calling it again after a rename gives the new
// name. An agent without a pet record gets the text for no pet.
const wchar_t* Title(uint32_t pet) {
    CharCliPetData data = {};
    if (!CharCliPetGetData(pet, &data))
        return TextEncode(TEXT_NO_PET);
    // Remains 0 if nobody answers the broadcast, which writes through the pointer in the query.
    uint32_t number = 0;
    GmCommanderQuery query = {pet, &number};
    FrameBroadcast(UI_MSG_PET_COMMANDER_QUERY_NUMBER, &query, 0);
    // The server names a pet in plain text.
    return TextEncodeArgs(TEXT_TITLE, TEXT_PARAM_NUM1, number, TEXT_PARAM_STR1, data.name ? data.name : L"",
                          TEXT_PARAM_END);
}

// The buttons show state that the panel holds, so a change of mode or lock has to redraw all of
// them.
void InvalidateButtons(const PetCommander& panel) {
    for (uint32_t mode = 0; mode < CHAR_AI_MODES; ++mode)
        FrameInvalidate(PetChild(panel, GM_PET_COMMANDER_AI_FIRST + mode));
}

// The server's word for a mode, or the count when it names none of ours.
uint32_t CheckedMode(uint32_t mode, uint32_t pet) {
    // With three modes, 0 to 2 pass unchanged, while 7 is logged and comes back as 3, the value
    // for no mode.
    if (mode < CHAR_AI_MODES)
        return mode;
    LogMsg(2, "GmPetCommander: pet %u has AI mode %u, which is none", pet, mode);
    return CHAR_AI_MODES;
}

// Builds the children first, then gives them the pet, then reads the mode, and only at the end
// subscribes and announces the panel.
void PetOnCreate(const FrameMsgHdr* hdr, void* data) {
    PetCommander* panel = GmPanelRecordCreate<PetCommander>(hdr);
    const uint32_t frame = hdr->frameId;
    // Each button's create parameter is its mode number itself, carried in the pointer's value.
    for (uint32_t mode = 0; mode < CHAR_AI_MODES; ++mode)
        FrameCreate(frame, GM_COMMANDER_BUTTON_STYLE, GM_PET_COMMANDER_AI_FIRST + mode, GmPetCommanderAiBtnProc,
                    reinterpret_cast<void*>(uintptr_t(mode)), nullptr);
    const uint32_t doll = GmCommanderCreateDoll(frame, GM_PET_COMMANDER_DOLL);
    FrameCreate(frame, GM_COMMANDER_EFFECTS_STYLE, GM_PET_COMMANDER_EFFECTS, GmEffectProc, nullptr, nullptr);
    FrameCreate(frame, GM_COMMANDER_HEALTH_STYLE, GM_PET_COMMANDER_HEALTH, GmAgentStatusProc, nullptr, nullptr);
    FrameCreate(frame, GM_COMMANDER_EFFECTS_TOP_STYLE, GM_PET_COMMANDER_EFFECTS_TOP, GmEffectProc, nullptr, nullptr);

    // The create parameter is the pet's agent id stored as a pointer value, not the address of
    // one.
    uint32_t pet = uint32_t(uintptr_t(*static_cast<void**>(data)));
    panel->pet = pet;
    // The doll is not in this list, as it gets its agent through GmCommanderShowAgent.
    for (uint32_t code : {GM_PET_COMMANDER_EFFECTS, GM_PET_COMMANDER_HEALTH, GM_PET_COMMANDER_EFFECTS_TOP})
        FrameSendMessage(PetChild(*panel, code), GM_AGENT_COMMANDER_MSG_SET_AGENT, &pet, nullptr);
    GmCommanderShowAgent(doll, pet);
    FrameSetTitle(frame, Title(pet));
    FrameInvalidate(frame);
    CharCliPetData record = {};
    // Without a record the panel still opens, with `aiMode` left at the count.
    if (CharCliPetGetData(pet, &record))
        panel->aiMode = CheckedMode(record.aiMode, pet);
    else
        LogMsg(2, "GmPetCommander: agent %u is no pet (success)", pet);
    for (uint32_t msgId : {UI_MSG_PET_RENAMED, UI_MSG_PET_REMOVED, UI_MSG_PET_AI_MODE_CHANGED,
                           UI_MSG_PET_TARGET_CHANGED, UI_MSG_PET_COMMANDER_QUERY_OPEN})
        FrameSubscribe(frame, msgId);
    // Sent last, when the panel holds its pet and can answer whoever reacts by querying it.
    FrameBroadcast(UI_MSG_PET_COMMANDER_OPENED, &pet, 0);
}

// Answers a mode button's question.
uint32_t PetOnNotify(PetCommander* panel, const FrameNotifyRecord& notify) {
    switch (notify.notifyId) {
    case GM_PET_COMMANDER_NOTIFY_PET:
        return panel->pet;
    case GM_PET_COMMANDER_NOTIFY_MODE:
        // While the lock is set, a question with a nonzero value is answered with 0 in place of
        // the mode. One with value 0 gets the real mode even then.
        return panel->lock && notify.value ? 0 : panel->aiMode;
    case GM_PET_COMMANDER_NOTIFY_LOCK:
        return panel->lock;
    case GM_PET_COMMANDER_NOTIFY_SET_LOCK:
        // A button may change the lock directly. UI_MSG_PET_TARGET_CHANGED writes the same field,
        // so the later of the two holds.
        panel->lock = uint32_t(notify.value);
        return 0;
    default:
        return 0;
    }
}

// The doll at the left; beside it the three buttons in a row and the health bar below them; the
// effect rows float above the panel.
void PetLayout(const PetCommander& panel, const FrameMsgLayout& layout) {
    const float w = layout.clientWidth, h = layout.clientHeight;
    MathRect margins = {0, 0, w, h};
    FrameMarginsAdjust(DOLL_GAP, FRAME_EDGE_LEFT, &margins);
    FrameMarginsParams doll = GmCommanderSquare(h);
    // PLACE_SQUARE takes the used width out of the margins, so what is placed next lands to the
    // right of the doll.
    FrameMarginsPlace(PetChild(panel, GM_PET_COMMANDER_DOLL), PLACE_SQUARE, &margins, &doll);
    // Done after the doll is placed, so the doll keeps the full height and only the buttons and
    // the bar are inset.
    FrameMarginsAdjust(GM_COMMANDER_EDGE_GAP, FRAME_EDGE_BOTTOM | FRAME_EDGE_TOP, &margins);
    // The buttons use up width from `margins` one by one. This copy keeps the full span beside the
    // doll for the bar.
    const MathRect besideDoll = margins;
    // A panel 60 high gives buttons of 36. One of 20 would give -4, which is held at 0.
    const float side = std::max(0.0f, h - BAR_ROOM);
    FrameMarginsParams button = GmCommanderSquare(side);
    for (uint32_t mode = 0; mode < CHAR_AI_MODES; ++mode)
        FrameMarginsPlace(PetChild(panel, GM_PET_COMMANDER_AI_FIRST + mode), PLACE_SQUARE, &margins, &button);
    // Moves the top edge below the buttons. The left and right edges are then restored, or the bar
    // would get only the width the buttons left over.
    FrameMarginsAdjust(side + GM_COMMANDER_EDGE_GAP, FRAME_EDGE_TOP, &margins);
    margins.x1 = besideDoll.x1;
    margins.x2 = besideDoll.x2;
    FrameMarginsPlace(PetChild(panel, GM_PET_COMMANDER_HEALTH), PLACE_BAR, &margins, nullptr);
    // The offset is negative to lift the row out of the panel. The returned top is where the
    // second row is stacked from, so the order of these two calls matters.
    const float top = GmCommanderPlaceEffects(PetChild(panel, GM_PET_COMMANDER_EFFECTS_TOP), PET_EFFECT_ICON_SIZE, w,
                                              -GM_COMMANDER_EFFECTS_LIFT);
    GmCommanderPlaceEffects(PetChild(panel, GM_PET_COMMANDER_EFFECTS), PET_EFFECT_ICON_SIZE, w,
                            top - GM_COMMANDER_ROW_GAP);
}

// A pet message {agent, value} for this panel's pet.
bool IsOwnPetRecord(const PetCommander& panel, const void* data) {
    return static_cast<const uint32_t*>(data)[0] == panel.pet;
}

}  // namespace

uint32_t GmPetCommanderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        PetOnCreate(hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    // A message that comes before creation or after destruction finds no record and gets the
    // default handling.
    PetCommander* panel = GmPanelRecordGet<PetCommander>(hdr);
    if (!panel)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<PetCommander>(hdr);
        break;
    case FRAME_MSG_CLOSE_QUERY: {
        // The broadcast carries the address of a local copy, so a listener cannot change the
        // panel's own pet through it. The panel only announces the closing here and does not
        // destroy itself.
        uint32_t pet = panel->pet;
        FrameBroadcast(UI_MSG_PET_COMMANDER_CLOSED, &pet, 0);
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto& notify = *static_cast<const FrameNotifyRecord*>(data);
        // The button's answer travels back as this procedure's return value. Notifications from
        // children with higher codes, such as those past the last mode button, get the default
        // handling.
        if (notify.childCode < GM_PET_COMMANDER_AI_FIRST + CHAR_AI_MODES)
            return PetOnNotify(panel, notify);
        break;
    }
    case FRAME_MSG_LAYOUT:
        PetLayout(*panel, *static_cast<const FrameMsgLayout*>(data));
        break;
    case GM_PET_COMMANDER_MSG_PET:
        if (result)
            *static_cast<uint32_t*>(result) = panel->pet;
        return 0;
    case UI_MSG_PET_REMOVED:
        // This message and the rename carry the pet's id as the value of `result` itself, which
        // must not be dereferenced. The mode and target messages instead point `data` at {agent,
        // value}.
        if (uint32_t(uintptr_t(result)) == panel->pet)
            FrameDestroy(hdr->frameId);
        return 0;
    case UI_MSG_PET_AI_MODE_CHANGED:
        if (IsOwnPetRecord(*panel, data)) {
            const uint32_t mode = CheckedMode(static_cast<const uint32_t*>(data)[1], panel->pet);
            // A locked panel keeps its mode, and an unknown mode leaves the last valid one in
            // place. The buttons are redrawn in either case.
            if (!panel->lock && mode < CHAR_AI_MODES)
                panel->aiMode = mode;
            InvalidateButtons(*panel);
        }
        return 0;
    case UI_MSG_PET_TARGET_CHANGED:
        if (IsOwnPetRecord(*panel, data)) {
            // A nonzero value locks the panel, so later mode changes are not taken over until the
            // lock returns to 0.
            panel->lock = static_cast<const uint32_t*>(data)[1];
            InvalidateButtons(*panel);
        }
        return 0;
    case UI_MSG_PET_RENAMED:
        if (uint32_t(uintptr_t(result)) == panel->pet)
            FrameSetTitle(hdr->frameId, Title(panel->pet));
        return 0;
    case UI_MSG_PET_COMMANDER_QUERY_OPEN: {
        const auto& query = *static_cast<const GmCommanderQuery*>(data);
        // Writes only for its own pet and otherwise leaves the answer alone, so with several
        // panels open one cannot overwrite another's yes.
        if (query.agent == panel->pet)
            *query.answer = 1;
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
