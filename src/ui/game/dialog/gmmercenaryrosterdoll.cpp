// The mercenary roster's dolls of gmmercenaryroster.h: the slot dolls of the picker and the
// preview, and what they share (gmmercenaryrosterint.h).
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/dialog/gmmercenaryroster.h"
#include "ui/game/dialog/gmmercenaryrosterint.h"
#include "ui/game/gmdoll.h"

namespace gmmercenaryrosterdoll {

const uint32_t RAMP_TIMER = 0;
// About 60 steps a second. The value follows the elapsed time, so this sets only how smooth the
// rise looks, not how long it lasts.
const float RAMP_TICK_SECONDS = 0.01666f;
const float RAMP_SECONDS = 1.0f;

// A hero look word: the model in the low half, the equip slot in the high half.
const uint32_t LOOK_MODEL_MASK = 0xFFFF;
// The word 0x00050012 names model 0x12 for slot 5; 0x00000012 names the same model and no slot.
const uint32_t LOOK_SLOT_SHIFT = 16;

const float SLOT_SIDE = 84;
const uint32_t SLOT_TINT = 0xFF100060;
const uint32_t SLOT_TINT_SELECTED = 0xFFF0D050;
const DollInteraction SLOT_INTERACTION = {0, 0, 0};
const uint32_t SLOT_ART = 144524;
const uint32_t SLOT_ART_SELECTED = 257163;
// The picker's gap of 8 leaves 4 on each side of a doll, just enough for this reach; a larger one
// needs a larger gap there.
const float SLOT_ART_SELECTED_REACH = 4;
const FrameArtDims SLOT_ART_DIMS = {32, 32};
const uint32_t SLOT_ART_TEX_OP = 7;
const uint32_t SLOT_CLICK_BUTTON = 0;

const uint32_t PREVIEW_TINT = 0xFF808080;
const uint32_t PREVIEW_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP;
const DollInteraction PREVIEW_INTERACTION = {1, 1, DOLL_VIEW_STANDARD};
const DollView PREVIEW_VIEW = {DOLL_VIEW_STANDARD, 1};
// A piece of a mercenary's equipment that names no equip slot goes here on the preview.
const uint32_t PREVIEW_SLOTLESS_PIECE = 43;
// An empty slot shows the player's own equipment from slot 2 on; the costume slots only as the
// equipment visibility shows them.
const uint32_t PREVIEW_FIRST_PLAYER_SLOT = 2;
const uint32_t PREVIEW_COSTUME_BODY_SLOT = 7;
const uint32_t PREVIEW_COSTUME_HAT_SLOT = 8;
// Each bit is tested by itself: a visibility of 0x40 shows the hat slot and leaves out the body
// slot, 0x50 shows both.
const uint32_t VISIBLE_COSTUME_BODY = 0x10;
const uint32_t VISIBLE_COSTUME_HAT = 0x40;

void SendTint(uint32_t doll, uint32_t argb) {
    DollBackgroundColor tint = DollBackgroundFromArgb(argb, 0);
    FrameSendMessage(doll, DOLL_MSG_SET_BACKGROUND_COLOR, &tint, nullptr);
}

// The selected border reaches outside the given rectangle on all four sides, so a doll 84 wide
// gets a border 92 wide.
void DrawSlotArt(uint32_t frameId, const MathRect& rect, bool selected) {
    const float reach = selected ? SLOT_ART_SELECTED_REACH : 0;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(selected ? SLOT_ART_SELECTED : SLOT_ART, art);
    FrameContentAddArtBorder(frameId, MathRect{rect.x1 - reach, rect.y1 - reach, rect.x2 + reach, rect.y2 + reach},
                             art, SLOT_ART_DIMS, SLOT_ART_TEX_OP, 0, 0, nullptr);
}

// Adds selection, a fixed size, a border and clicks to the doll of GmDollProc. It does not dress
// itself: the picker sends the doll messages, and the slot number kept here serves only to name
// the slot in the click notification.
class Slot : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // The parameter is the slot number itself and not a pointer to it, so slot 0 arrives as a
        // null pointer and is valid.
        m_slot = uint32_t(reinterpret_cast<uintptr_t>(createParam));
        SendTint(m_frameId, SLOT_TINT);
        FrameSendMessage(m_frameId, DOLL_MSG_SET_INTERACTION, const_cast<DollInteraction*>(&SLOT_INTERACTION),
                         nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case GM_MERC_SLOT_MSG_SELECTED:
            m_selected = *static_cast<const uint32_t*>(data) != 0;
            SendTint(m_frameId, m_selected ? SLOT_TINT_SELECTED : SLOT_TINT);
            // The border is chosen while drawing, so without this the old one would stay until
            // something else caused a redraw.
            FrameInvalidate(m_frameId);
            *answer = 0;
            return true;
        case FRAME_MSG_MEASURE:
            *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{SLOT_SIDE, SLOT_SIDE};
            *answer = 0;
            return true;
        case FRAME_MSG_DRAWN: {
            const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
            // The border is added only when bit 0 of the invalid layers is set; a redraw of other
            // layers alone adds none.
            if (draw.invalidLayers & 1)
                DrawSlotArt(m_frameId, draw.window, m_selected);
            return false;
        }
        case FRAME_MSG_MOUSE_DOWN:
            if (static_cast<const FrameMsgMouse*>(data)->button == SLOT_CLICK_BUTTON)
                FrameNotify(m_frameId, GM_MERC_SLOT_NOTIFY_CLICK, m_slot, nullptr);
            return false;
        default:
            return false;
        }
    }

private:
    uint32_t m_slot = 0;
    bool m_selected = false;
};

// Shows the mercenary of the chosen slot, or the player's own character when that slot is empty. A
// slot message and the two item messages all lead to Refresh, which dresses the doll anew and
// starts the fade-in again.
class Preview : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameSetMouseFlags(m_frameId, PREVIEW_MOUSE_FLAGS, ~0u);
        SendTint(m_frameId, PREVIEW_TINT);
        FrameSendMessage(m_frameId, DOLL_MSG_SET_INTERACTION, const_cast<DollInteraction*>(&PREVIEW_INTERACTION),
                         nullptr);
        FrameSendMessage(m_frameId, DOLL_MSG_SET_VIEW, const_cast<DollView*>(&PREVIEW_VIEW), nullptr);
        // An empty slot shows the player's equipment, so the preview has to follow changes to it.
        FrameSubscribe(m_frameId, UI_MSG_ITEM_SLOT_ADDED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SLOT_REMOVED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case GM_MERC_PREVIEW_MSG_SLOT: {
            const uint32_t slot = *static_cast<const uint32_t*>(data);
            ASSERT_MSG(slot < GM_MERC_SLOTS, "slot < 8");
            m_slot = slot;
            Refresh();
            *answer = 0;
            return true;
        }
        case UI_MSG_ITEM_SLOT_ADDED:
        case UI_MSG_ITEM_EQUIP_SLOT_REMOVED:
            // Until the first slot message m_slot is GM_MERC_SLOTS, which is no valid slot to look
            // up, so item changes are ignored.
            if (m_slot < GM_MERC_SLOTS)
                Refresh();
            return false;
        case FRAME_MSG_TIMER: {
            float value = 0;
            if (m_ramp.OnTimer(m_frameId, *static_cast<const FrameMsgTimer*>(data), &value))
                FrameSendMessage(m_frameId, DOLL_MSG_SET_OPACITY, &value, nullptr);
            return false;
        }
        default:
            return false;
        }
    }

private:
    void Refresh() {
        FrameSendMessage(m_frameId, DOLL_MSG_SET_COMPOSITE, nullptr, nullptr);
        if (const CharCliHeroData* hero = GmMercRosterMercenary(m_slot)) {
            uint32_t appearance = hero->custom;
            FrameSendMessage(m_frameId, DOLL_MSG_SET_APPEARANCE, &appearance, nullptr);
            // Every slot is emptied first, because GmMercRosterDress sends only the pieces that
            // exist and would leave an earlier item in a slot the mercenary does not use.
            for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot) {
                DollEquip none = {0, slot, 0};
                FrameSendMessage(m_frameId, DOLL_MSG_SET_EQUIP, &none, nullptr);
            }
            GmMercRosterDress(m_frameId, *hero, PREVIEW_SLOTLESS_PIECE);
        } else {
            DressAsPlayer();
        }
        // Restart sends no opacity itself; the first value reaches the doll with the first timer
        // message.
        m_ramp.Restart(m_frameId);
    }

    void DressAsPlayer() const {
        const AgentId agent = CharCliAgentGetControlled();
        // The appearance is 0 when the controlled agent has no record, as there is then nothing to
        // read it from.
        uint32_t appearance = CharCliAgentHasRecord(agent) ? CharCliAgentGetAppearance(agent) : 0;
        FrameSendMessage(m_frameId, DOLL_MSG_SET_APPEARANCE, &appearance, nullptr);
        const uint32_t visibility = CharCliGetEquipVisibility();
        for (uint32_t slot = PREVIEW_FIRST_PLAYER_SLOT; slot < DOLL_SLOTS; ++slot) {
            if (slot == PREVIEW_COSTUME_BODY_SLOT && !(visibility & VISIBLE_COSTUME_BODY))
                continue;
            if (slot == PREVIEW_COSTUME_HAT_SLOT && !(visibility & VISIBLE_COSTUME_HAT))
                continue;
            DollEquip equip = {ItemCliGetEquippedItem(slot), slot, 0};
            FrameSendMessage(m_frameId, DOLL_MSG_SET_EQUIP, &equip, nullptr);
        }
    }

    // GM_MERC_SLOTS, one past the last slot, means that none has been chosen yet.
    uint32_t m_slot = GM_MERC_SLOTS;
    GmMercRosterRamp m_ramp;
};

}  // namespace gmmercenaryrosterdoll

const CharCliHeroData* GmMercRosterMercenary(uint32_t slot) {
    const CharCliHeroData* hero = CharCliHeroGetData(ConstCharMercenaryHeroId(slot));
    // Hero data alone does not make a slot held; its custom word must also be set. Callers send
    // that word as the doll's appearance, so a result that is not null brings an appearance other
    // than 0.
    return hero && hero->custom ? hero : nullptr;
}

// Only applies pieces and clears nothing, so a caller that reuses a doll must see to what it wore
// before.
void GmMercRosterDress(uint32_t doll, const CharCliHeroData& hero, uint32_t emptySlot) {
    for (uint32_t entry = 0; entry < CHAR_HERO_LOOK_WORDS; ++entry) {
        // The index is not the equip slot, which comes from the word's high half; it only pairs
        // the look with its colour in equipColor.
        const uint32_t look = hero.equipLook[entry];
        if (!(look & gmmercenaryrosterdoll::LOOK_MODEL_MASK))
            continue;
        const uint32_t slot = look >> gmmercenaryrosterdoll::LOOK_SLOT_SHIFT;
        // A piece without a slot goes to slot 43 on the preview, and keeps 0 on the picker's
        // dolls, which pass 0.
        DollPiece piece = {look & gmmercenaryrosterdoll::LOOK_MODEL_MASK, slot ? slot : emptySlot, hero.equipColor[entry]};
        FrameSendMessage(doll, DOLL_MSG_APPLY_PIECE, &piece, nullptr);
    }
}

void GmMercRosterRamp::Restart(uint32_t frameId) {
    // A timer left over from an earlier rise would otherwise add its time to the new one.
    FrameKillTimer(frameId, gmmercenaryrosterdoll::RAMP_TIMER);
    m_elapsed = 0;
    FrameSetTimer(frameId, gmmercenaryrosterdoll::RAMP_TIMER, gmmercenaryrosterdoll::RAMP_TICK_SECONDS);
}

// For another timer's message it returns false and leaves `*value` untouched, so callers may use
// the value only on true.
bool GmMercRosterRamp::OnTimer(uint32_t frameId, const FrameMsgTimer& timer, float* value) {
    if (timer.code != gmmercenaryrosterdoll::RAMP_TIMER)
        return false;
    // Adds the time that really passed, not the nominal tick: a message that comes after 0.25
    // seconds moves the value by 0.25 at once.
    m_elapsed += timer.accumulated;
    // The last step is cut to exactly 1, so 0.99 plus 0.02 does not overshoot, and the timer is
    // not set again, which ends the rise.
    if (m_elapsed >= gmmercenaryrosterdoll::RAMP_SECONDS)
        m_elapsed = gmmercenaryrosterdoll::RAMP_SECONDS;
    else
        FrameSetTimer(frameId, gmmercenaryrosterdoll::RAMP_TIMER, gmmercenaryrosterdoll::RAMP_TICK_SECONDS);
    *value = m_elapsed / gmmercenaryrosterdoll::RAMP_SECONDS;
    return true;
}

uint32_t GmMercRosterSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmmercenaryrosterdoll::Slot, GmDollProc>(hdr, data, result);
}

uint32_t GmMercRosterPreviewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmmercenaryrosterdoll::Preview, GmDollProc>(hdr, data, result);
}
