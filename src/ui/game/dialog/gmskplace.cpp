// The skill placement dialog of gmskplace.h.
#include "ui/game/dialog/gmskplace.h"

#include <cstdio>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskcard.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/dialog/gmskdialogs.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace gmskplace {

const uint32_t EQUIP_STYLE = UI_CTL_BTN_STYLE_ART | CTLBTN_STYLE_DEFAULT;
const uint32_t CANCEL_STYLE = UI_CTL_BTN_STYLE_ART;
const int32_t TITLE_TEXT_STYLE = 8;
const uint32_t INFO_BORDER = UI_CTL_BORDER_PANEL;
const uint32_t ALL_MOUSE_FLAGS = 0xFFFFFFFF;

const uint32_t TEXT_TITLE = 870;
const uint32_t TEXT_LATER = 873;
const uint32_t TEXT_CANCEL = 24;

// The texts that differ between a skill owned now and one owned later.
struct PlaceTexts {
    uint32_t learned;
    uint32_t noRoom;
    uint32_t equip;
    uint32_t cancel;
};
const PlaceTexts OWNED_TEXTS = {871, 872, 874, 875};
const PlaceTexts NOT_OWNED_TEXTS = {56176, 56177, 56175, TEXT_CANCEL};

// The chosen icon stands this far above the slot it goes to.
const float CHOSEN_RISE = 2;

// Place reacts to messages. OnCreate builds the children, ShowSlots fills the slot icons from the
// skill bar, a press on a slot runs Choose, and the two buttons end the dialog. The only state it
// keeps is m_slot; the rest lives in the child frames and is looked up by code. One answer leaves
// per dialog: Equip sends the chosen slot and destroys the frame, while Cancel goes through the
// close query, which sends GM_SK_PLACE_NO_SLOT.
class Place : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const GmSkillPlaceCreate* create = static_cast<const GmSkillPlaceCreate*>(createParam);
        // The pointer is tested before the id, so a missing parameter fails the assertion instead
        // of being read. The id goes on unchecked from here to the card and to the icon.
        ASSERT_MSG(create && create->skillId < CONST_SKILLS, "createParam.skillId < CONST_SKILLS");
        const PlaceTexts& texts = create->owned ? OWNED_TEXTS : NOT_OWNED_TEXTS;
        const uint32_t agent = CharCliAgentGetControlled();

        const uint32_t title = CreateText(GM_SK_PLACE_CHILD_TITLE, L"TxtTitle", CtlTextProc, TEXT_TITLE);
        FrameSetTextStyle(title, TITLE_TEXT_STYLE);
        CreateText(GM_SK_PLACE_CHILD_LEARNED, L"TxtLearned", CtlTextMlProc, texts.learned);
        const uint32_t info = FrameCreate(m_frameId, 0, GM_SK_PLACE_CHILD_INFO, GmCtlSkCardProc, nullptr, L"SkillInfo");
        FramePushClass(info, UiCtlBorderProc, INFO_BORDER);
        GmSkSendValue(info, GM_CTL_SK_CARD_MSG_SET_AGENT, agent);
        GmSkSendValue(info, GM_CTL_SK_CARD_MSG_SET_SKILL, create->skillId);
        CreateText(GM_SK_PLACE_CHILD_NO_ROOM, L"TxtNoRoom", CtlTextMlProc, texts.noRoom);
        // Without this child FrameGetChild gives 0 for its code, so code that looks it up must
        // allow for a skill not yet owned. The form loaded below is chosen by the same flag.
        if (create->owned)
            CreateText(GM_SK_PLACE_CHILD_LATER, L"TxtLater", CtlTextMlProc, TEXT_LATER);
        const uint32_t equip = FrameCreate(m_frameId, EQUIP_STYLE, GM_SK_PLACE_CHILD_EQUIP, UiCtlBtnProc,
                                           const_cast<wchar_t*>(TextEncode(texts.equip)), L"BtnEquip");
        // Equip stays disabled until Choose has set m_slot; the assertion in OnNotify relies on
        // that.
        FrameEnable(equip, false);
        FrameCreate(m_frameId, CANCEL_STYLE, GM_SK_PLACE_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(texts.cancel)), L"BtnCancel");
        const uint32_t border =
            FrameCreate(m_frameId, 0, GM_SK_PLACE_CHILD_ICON_BORDER, UiCtlBorderProc, nullptr, L"IconBorder");
        FrameSetMouseFlags(border, 0, ALL_MOUSE_FLAGS);
        // Hidden and without a name: it has no place until Choose lays it over a slot.
        const uint32_t icon =
            FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, GM_SK_PLACE_CHILD_ICON, GmCtlSkImageProc, nullptr, nullptr);
        GmSkSendValue(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, create->skillId);
        for (uint32_t slot = 0; slot < GM_SK_PLACE_SLOTS; ++slot) {
            wchar_t name[16];
            // Names count from 1 and codes from the slot index: slot 0 is SkillIcon1 with code 9,
            // slot 7 is SkillIcon8 with code 16. The longest name takes 10 characters and a
            // terminator, which fits the 16.
            swprintf(name, sizeof(name) / sizeof(name[0]), L"SkillIcon%u", slot + 1);
            FrameCreate(m_frameId, 0, GM_SK_PLACE_CHILD_SLOT_FIRST + slot, GmSkillPlaceSlotProc, nullptr, name);
        }
        // This must follow the loop, because ShowSlots finds the icons by child code. The
        // subscription below reports only later changes, so the bar's present state has to be read
        // here.
        ShowSlots();
        FrameLoadForm(m_frameId, create->owned ? UI_FORM_GM_SKILL_PLACE : UI_FORM_GM_SKILL_PLACE_NOT_OWNED);
        FrameSubscribe(m_frameId, UI_MSG_SKILLBAR_CHANGED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        // However the window is closed, the server hears that the skill goes nowhere.
        case FRAME_MSG_CLOSE_QUERY: CharCliSkillPlaceConfirm(GM_SK_PLACE_NO_SLOT); break;
        // The payload starts with the agent whose bar changed; changes to other agents' bars leave
        // the icons alone.
        case UI_MSG_SKILLBAR_CHANGED:
            if (*static_cast<const uint32_t*>(data) == CharCliAgentGetControlled())
                ShowSlots();
            break;
        default: break;
        }
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    uint32_t CreateText(uint32_t code, const wchar_t* name, FrameProc proc, uint32_t text) {
        return FrameCreate(m_frameId, 0, code, proc, const_cast<wchar_t*>(TextEncode(text)), name);
    }

    // Each slot's icon shows the skill now in that slot of the controlled character's bar.
    void ShowSlots() {
        const uint32_t agent = CharCliAgentGetControlled();
        for (uint32_t slot = 0; slot < GM_SK_PLACE_SLOTS; ++slot) {
            // Both are reset for each slot, so without a controlled agent each icon is set to
            // skill 0 and no skill carries over from the slot before.
            uint32_t skill = 0, copy = 0;
            if (agent)
                CharCliSkillbarGetSkill(agent, slot, &skill, &copy);
            // An id of CONST_SKILLS or more is shown as 0, the same as an empty slot.
            GmSkSendValue(Child(GM_SK_PLACE_CHILD_SLOT_FIRST + slot), GM_CTL_SKILL_IMAGE_MSG_SET_SKILL,
                          skill < CONST_SKILLS ? skill : 0);
        }
    }

    // Moves the choice to another slot. m_slot still holds the previous choice until the last
    // line, which is how the old slot's overlay is found and taken off. On the first choice it is
    // GM_SK_PLACE_NO_SLOT and there is no overlay to remove.
    void Choose(uint32_t slot) {
        if (slot == m_slot)
            return;
        const uint32_t chosen = Child(GM_SK_PLACE_CHILD_SLOT_FIRST + slot);
        GmSkSendValue(chosen, GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY, 1);
        Vec2 position = {0, 0}, size = {0, 0};
        FrameGetRects(chosen, &position, &size, nullptr, nullptr);
        const uint32_t icon = Child(GM_SK_PLACE_CHILD_ICON);
        // The icon takes the slot's size and x and only its y differs: a 32 by 32 slot at y 20
        // puts the icon at y 22.
        FrameSetRect(icon, Vec2{position.x, position.y + CHOSEN_RISE}, size);
        FrameShow(icon, true);
        if (m_slot != GM_SK_PLACE_NO_SLOT)
            GmSkSendValue(Child(GM_SK_PLACE_CHILD_SLOT_FIRST + m_slot), GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY, 0);
        FrameEnable(Child(GM_SK_PLACE_CHILD_EQUIP), true);
        m_slot = slot;
    }

    void OnNotify(const FrameNotifyRecord& note) {
        // Slots answer to the press itself, not to a click. The range check comes before the
        // subtraction, so the index is 0 to 7: code 11 becomes slot 2.
        if (note.notifyId == FRAME_NOTIFY_MOUSE_DOWN && note.childCode >= GM_SK_PLACE_CHILD_SLOT_FIRST &&
            note.childCode < GM_SK_PLACE_CHILD_SLOT_FIRST + GM_SK_PLACE_SLOTS) {
            Choose(note.childCode - GM_SK_PLACE_CHILD_SLOT_FIRST);
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        if (note.childCode == GM_SK_PLACE_CHILD_EQUIP) {
            ASSERT_MSG(m_slot != GM_SK_PLACE_NO_SLOT, "m_slot != -1");
            // The answer is sent before the frame goes, since m_slot goes with it. Destroying the
            // frame, rather than closing it as Cancel does, keeps the close query from sending a
            // second answer of no slot.
            CharCliSkillPlaceConfirm(m_slot);
            // The object goes with the frame: nothing of it may be touched after this.
            FrameDestroy(m_frameId);
        } else if (note.childCode == GM_SK_PLACE_CHILD_CANCEL) {
            // No answer is sent here, because the close query raised by this call sends it;
            // confirming here as well would answer twice.
            FrameClose(m_frameId);
        }
    }

    // GM_SK_PLACE_NO_SLOT until the first press, then 0 to 7; a choice can move but is not
    // withdrawn.
    uint32_t m_slot = GM_SK_PLACE_NO_SLOT;
};

}  // namespace gmskplace

uint32_t GmSkillPlaceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmskplace::Place, CtlDefDlgProc>(hdr, data, result);
}
