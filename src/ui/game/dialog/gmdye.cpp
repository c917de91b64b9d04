// The dye window of gmdye.h: its slots, its preview and its warning line, and the one request it
// sends.
#include "ui/game/dialog/gmdye.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace gmdye {

// Runs a window that mixes up to four dyes and applies them to one item. The slot and preview
// children report what they now hold through notifications; the window keeps those ids, and after
// each change pushes the new mix code to the preview, then recomputes the warning text and whether
// Apply is enabled. Apply checks the ids once more against the client's items, sends a single
// request and closes the window. An id of 0 means empty throughout.
const uint32_t DYE_WARNING = 2;
const uint32_t TEXT_APPLY = 56283;
const uint32_t TEXT_CANCEL = 24;
const uint32_t WARNING_COLOR = 0xFFFC423B;
const uint32_t PREVIEW_STYLE = 0x1040;
const uint32_t MAX_WIDTH = 400;
const uint32_t MAX_HEIGHT = 600;
const uint32_t APPLY_SOUND = 91632;
const wchar_t* const SLOT_NAMES[GM_DYE_SLOTS] = {L"Dye1", L"Dye2", L"Dye3", L"Dye4"};

// Anything that changes m_dyeId must be followed by SendMix and Validate, while a change of
// m_itemId alone needs only Validate, since the mix code depends on the dyes alone.
class Dye : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const GmDyeCreate* create = static_cast<const GmDyeCreate*>(createParam);
        // A null create record opens the window empty, the same as a record of two zeros.
        const GmDyeCreate given = Accepted(create ? *create : GmDyeCreate{0, 0});
        CreateButton(GM_DYE_CHILD_APPLY, TEXT_APPLY, L"Apply");
        CreateButton(GM_DYE_CHILD_CANCEL, TEXT_CANCEL, L"Cancel");
        // A slot's create record is its item image's; its item is the slot's dye.
        for (uint32_t slot = 0; slot < GM_DYE_SLOTS; ++slot) {
            // Only the first slot can start filled, which has to agree with m_dyeId[0] set further
            // down.
            GmItemImageCreate image = {GM_DYE_SLOT_IMAGE_STYLE, 0, slot == 0 ? given.dyeId : 0, GM_CTL_ITEM_TYPE_ITEM};
            FrameCreate(m_frameId, 0, GM_DYE_CHILD_SLOT_FIRST + slot, GmDyeSlotProc, &image, SLOT_NAMES[slot]);
        }
        uint32_t item = given.itemId;
        FrameCreate(m_frameId, PREVIEW_STYLE, GM_DYE_CHILD_PREVIEW, GmDyePreviewProc, &item, L"Preview");
        const uint32_t warning = FrameCreate(m_frameId, 0, GM_DYE_CHILD_WARNING, CtlTextProc, nullptr, L"MixWarning");
        CtlTextSetColor(warning, WARNING_COLOR);
        FrameLoadForm(m_frameId, UI_FORM_GM_VIEW_DYE);
        FrameSetMaxSize(m_frameId, MAX_WIDTH, MAX_HEIGHT);
        // The ids are stored before SendMix and Validate, which read them, and both calls come
        // after the children they send messages to have been created.
        m_dyeId[0] = given.dyeId;
        m_itemId = given.itemId;
        SendMix();
        Validate();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        if (hdr->msgId == FRAME_MSG_NOTIFY)
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateButton(uint32_t code, uint32_t caption, const wchar_t* name) {
        FrameCreate(m_frameId, UI_CTL_BTN_STYLE_ART, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(caption)),
                    name);
    }

    // The record names items of the server's: those the window cannot use start it empty.
    static GmDyeCreate Accepted(GmDyeCreate create) {
        // An id of 0 is simply an empty slot, so it passes without a log line.
        if (create.dyeId && !GmDyeIsDye(create.dyeId)) {
            LogMsg(DYE_WARNING, "GmDye: item %u is no dye the window can use", create.dyeId);
            create.dyeId = 0;
        }
        if (create.itemId && !GmDyeCanDyeItem(create.itemId)) {
            LogMsg(DYE_WARNING, "GmDye: item %u cannot be dyed", create.itemId);
            create.itemId = 0;
        }
        return create;
    }

    void OnNotify(const FrameNotifyRecord& note) {
        // Slot child codes are consecutive, so the code's offset from the first is the index into
        // m_dyeId.
        if (note.childCode >= GM_DYE_CHILD_SLOT_FIRST && note.childCode < GM_DYE_CHILD_SLOT_FIRST + GM_DYE_SLOTS) {
            if (note.notifyId == GM_DYE_NOTIFY_SLOT)
                PlaceDye(note.childCode - GM_DYE_CHILD_SLOT_FIRST, uint32_t(note.value));
            return;
        }
        if (note.childCode == GM_DYE_CHILD_PREVIEW) {
            if (note.notifyId == GM_DYE_NOTIFY_ITEM) {
                m_itemId = uint32_t(note.value);
                Validate();
            }
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        if (note.childCode == GM_DYE_CHILD_APPLY)
            Apply();
        else if (note.childCode == GM_DYE_CHILD_CANCEL)
            FrameDestroy(m_frameId);
    }

    // One stack never fills more slots than it has items: past its quantity, the earlier slots
    // holding the same dye give it up.
    void PlaceDye(uint32_t slot, uint32_t dye) {
        // Past this test the target slot is known to hold something else, so the loop below can't
        // match and clear it.
        if (m_dyeId[slot] == dye)
            return;
        if (dye) {
            const uint32_t quantity = ItemCliGetQuantity(dye);
            // The count starts at 1 for the slot being filled. With a quantity of 2 and the dye
            // already in slots 0 and 1, placing it in slot 2 keeps slot 0 (1 < 2) and clears slot
            // 1 (2 >= 2).
            uint32_t counter = 1;
            for (uint32_t other = 0; other < GM_DYE_SLOTS; ++other) {
                if (m_dyeId[other] != dye)
                    continue;
                if (counter >= quantity) {
                    FrameSendMessage(Child(GM_DYE_CHILD_SLOT_FIRST + other), GM_DYE_SLOT_MSG_CLEAR, nullptr, nullptr);
                    // The record is cleared along with the slot's image; otherwise the mix and the
                    // request would still include a dye the slot no longer shows.
                    m_dyeId[other] = 0;
                }
                ++counter;
            }
        }
        m_dyeId[slot] = dye;
        SendMix();
        Validate();
    }

    uint32_t MixCode(bool* singleAndPremixed) const {
        uint32_t codes[GM_DYE_SLOTS];
        bool single = false, premixed = false;
        for (uint32_t slot = 0; slot < GM_DYE_SLOTS; ++slot) {
            // Empty slots get a code too, so the array passed to GmDyeMixCode is always full; they
            // are skipped only when deciding between single and premixed.
            codes[slot] = GmDyeColorCode(m_dyeId[slot]);
            if (!m_dyeId[slot])
                continue;
            (codes[slot] < GM_DYE_SINGLE_COLOR_LIMIT ? single : premixed) = true;
        }
        if (singleAndPremixed)
            *singleAndPremixed = single && premixed;
        return GmDyeMixCode(GM_DYE_SLOTS, codes);
    }

    void SendMix() {
        uint32_t mix = MixCode(nullptr);
        FrameSendMessage(Child(GM_DYE_CHILD_PREVIEW), GM_DYE_PREVIEW_MSG_SET_MIX, &mix, nullptr);
    }

    void Validate() {
        GmDyeMixState state = {m_itemId != 0, 0, false, 0, 0};
        state.mixCode = MixCode(&state.singleAndPremixed);
        ItemCliData data = {};
        // Without an item the zeroed data stands, giving flags and colour of 0.
        if (m_itemId)
            ItemCliGetData(m_itemId, &data);
        state.itemFlags = data.flags;
        state.itemColor = data.color;
        const uint32_t warning = GmDyeMixWarning(state);
        // The check's result doubles as the text code of the warning line, so one value drives
        // both the message and the Apply button.
        FrameSendMessage(Child(GM_DYE_CHILD_WARNING), CTLTEXT_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(TextEncode(warning)),
                         nullptr);
        FrameEnable(Child(GM_DYE_CHILD_APPLY), warning == GM_DYE_MIX_OK);
    }

    void Apply() {
        ASSERT_MSG(m_itemId, "m_itemId");
        uint32_t dyes[GM_DYE_SLOTS];
        // Filled slots are packed to the front: slots {5, 0, 7, 0} give dyes {5, 7} and a count of
        // 2. A dye placed in two slots is listed twice, and entries past count stay unset.
        uint32_t count = 0;
        for (uint32_t slot = 0; slot < GM_DYE_SLOTS; ++slot) {
            if (m_dyeId[slot])
                dyes[count++] = m_dyeId[slot];
        }
        // The request names items the client must hold; one the server took away unannounced
        // sends nothing.
        bool held = ItemCliValidate(m_itemId) != 0;
        for (uint32_t dye = 0; dye < count; ++dye)
            held = held && ItemCliValidate(dyes[dye]);
        // On refusal the window stays open with its slots unchanged.
        if (!held) {
            LogMsg(DYE_WARNING, "GmDye: item %u or a dye is gone; nothing is sent", m_itemId);
            return;
        }
        ItemCliDye(m_itemId, count, dyes);
        UiPlaySound(APPLY_SOUND, false);
        FrameDestroy(m_frameId);
    }

    // Dye item id by slot, 0 for an empty one.
    uint32_t m_dyeId[GM_DYE_SLOTS] = {};
    uint32_t m_itemId = 0;
};

}  // namespace gmdye

uint32_t GmDyeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmdye::Dye>(hdr, data, result);
}
