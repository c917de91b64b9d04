// The weapon-set window of invequipset.h.
#include "ui/game/inventory/invequipset.h"

#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace {

// Builds a dialog of one text and four check boxes, and ties each box to a preference flag.
// Creation copies the flags into the boxes; after that, each checked or cleared notification
// writes its flag at once, so there is no confirming step and the window keeps no state.
const uint32_t EQUIP_SET_TEXT_TITLE = 1161;
const uint32_t EQUIP_SET_TEXT_BODY = 1162;
const uint32_t EQUIP_SET_TEXT_BOX = 1163;
const wchar_t* const EQUIP_SET_BOX_NAMES[INV_EQUIP_SET_BOXES] = {L"CheckF1", L"CheckF2", L"CheckF3", L"CheckF4"};
const uint32_t EQUIP_SET_NOTIFY_CHECKED = 7;
const uint32_t EQUIP_SET_NOTIFY_CLEARED = 8;

void EquipSetOnCreate(uint32_t frameId) {
    FrameSetTitle(frameId, TextEncode(EQUIP_SET_TEXT_TITLE));
    FrameCreate(frameId, 0, INV_EQUIP_SET_CHILD_TEXT, CtlTextProc, const_cast<wchar_t*>(TextEncode(EQUIP_SET_TEXT_BODY)),
                L"Text");
    // The set number is also the child code and the flag offset, so it counts from 1, child 0
    // being the text: set 2 is child 2 and flag 14.
    for (uint32_t set = 1; set <= INV_EQUIP_SET_BOXES; ++set) {
        const wchar_t* caption = TextEncodeArgs(EQUIP_SET_TEXT_BOX, TEXT_PARAM_NUM1, set, TEXT_PARAM_END);
        uint32_t box = FrameCreate(frameId, CTLBTN_STYLE_CHECKBOX, set, UiCtlBtnProc, const_cast<wchar_t*>(caption),
                                   EQUIP_SET_BOX_NAMES[set - 1]);
        CtlBtnSetChecked(box, PrefGetFlag(INV_EQUIP_SET_PREF_FLAG_BEFORE + set) != 0);
    }
    // The form is loaded once the named children exist.
    FrameLoadForm(frameId, UI_FORM_INVENTORY_EQUIP_SET);
    FramePushClass(frameId, CtlDefDlgProc, 0);
}

}  // namespace

uint32_t InvEquipSetProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: EquipSetOnCreate(hdr->frameId); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Keeps the text, child 0, from reaching flag 12, which belongs to no weapon set.
        bool box = note.childCode >= 1 && note.childCode <= INV_EQUIP_SET_BOXES;
        // The new value comes from the notification's kind; others, such as a plain click, leave
        // the flag alone.
        if (box && (note.notifyId == EQUIP_SET_NOTIFY_CHECKED || note.notifyId == EQUIP_SET_NOTIFY_CLEARED))
            PrefSetFlag(INV_EQUIP_SET_PREF_FLAG_BEFORE + note.childCode, note.notifyId == EQUIP_SET_NOTIFY_CHECKED);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
