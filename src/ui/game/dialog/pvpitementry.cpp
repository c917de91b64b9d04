// An entry of a PvP equipment list (pvpitem.h): the name and description of a PvP item or upgrade,
// greyed where the agent misses the item's requirement or the account the upgrade.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/pvpitem.h"
#include "ui/game/dialog/pvpitemint.h"
#include "ui/uiapi.h"

namespace pvpitementry {

// Draws one row of a PvP equipment list and answers the list's questions about it. OnCreate copies
// the create record, builds the two texts, the image and the highlight, and ends in Refresh, which
// reads names, lock state and requirement anew and pushes them into those children. The list sends
// messages for the index, the rank, the highlight and further refreshes, and hears back through
// notifications of presses and of the first decoded text. The rank is worked out on request, while
// texts, colours and image stay as drawn until the next refresh.
const uint32_t ENTRY_CHILD_NAME = 0;
const uint32_t ENTRY_CHILD_DESCRIPTION = 1;
const uint32_t ENTRY_CHILD_IMAGE = 2;
const uint32_t ENTRY_CHILD_SELECTION = 3;
// The highlight lies behind the texts and the image.
const int32_t SELECTION_DEPTH = -2;
// A locked upgrade's image is drawn as a placeholder.
const uint32_t IMAGE_STYLE = 2;
const uint32_t LOCKED_IMAGE_STYLE = 514;
const uint32_t TEXT_NOTHING_WORN = 410;
const uint32_t NAME_COLOR = 0xFFFFEAB8;
const uint32_t DESCRIPTION_COLOR = 0xFFF0F0F0;
const uint32_t UNMET_COLOR = 0xFFACACAC;
const uint32_t LOCKED_NAME_COLOR = 0xFFB4B4B4;
const uint32_t LOCKED_DESCRIPTION_COLOR = 0xFFA0A0A0;
const uint32_t ITEM_NAME_FLAGS = 0;
const uint32_t UNLOCK_TEXT_FLAGS = 0;
// Room left of the texts for the image: items and upgrades have images of their own sizes.
const float ITEM_IMAGE_SIDE = 52;
const float UPGRADE_IMAGE_SIDE = 26;
const uint32_t CLICK_SOUND = 175330;
const uint32_t MAIN_BUTTON = 0;

class Entry : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // The record is copied because the list builds it as a local in Add, so the pointer is
        // dead once that call returns.
        m_entry = *static_cast<const PvpItemEntryCreate*>(createParam);
        FrameCreate(m_frameId, 0, ENTRY_CHILD_NAME, CtlTextMlProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, ENTRY_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
        const uint32_t image = FrameCreate(m_frameId, 0, ENTRY_CHILD_IMAGE, GmItemImageProc, nullptr, nullptr);
        GmItemImageSize size = {ImageSide(), ImageSide()};
        FrameSendMessage(image, GM_ITEM_IMAGE_MSG_SET_SIZE, &size, nullptr);
        FrameSetMouseFlags(image, 0, ~0u);
        const uint32_t selection =
            FrameCreate(m_frameId, 0, ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        FrameSetDepth(selection, SELECTION_DEPTH);
        // Refresh comes last because it writes to the text and image children by their codes, so
        // they must exist by then.
        Refresh();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case PVP_ITEM_ENTRY_MSG_GET_INDEX:
            *static_cast<uint32_t*>(result) = m_entry.index;
            *answer = 0;
            return true;
        case PVP_ITEM_ENTRY_MSG_GET_RANK:
            *static_cast<uint64_t*>(result) = Rank();
            *answer = 0;
            return true;
        case PVP_ITEM_ENTRY_MSG_SET_HIGHLIGHT:
            // A locked upgrade ignores switching on as well as off. Otherwise the list's on/off
            // value travels in data straight to the selection control.
            if (!Locked())
                FrameSendMessage(Child(ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED, data, nullptr);
            *answer = 0;
            return true;
        case PVP_ITEM_ENTRY_MSG_REFRESH:
            Refresh();
            *answer = 0;
            return true;
        case FRAME_MSG_NOTIFY: {
            // The list waits for every entry's texts before it scrolls to its selection: the entries'
            // heights are known only then.
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            // Two text children can each report, and a refresh sets the texts again, so the flag
            // lets only the first report through. The list tests its count of these notifications
            // for equality with its count of entries, and a second one from the same entry would
            // upset that.
            if (note.notifyId == CTLTEXTML_NOTIFY_DECODED && !m_decodedTold) {
                m_decodedTold = true;
                FrameNotify(m_frameId, PVP_ITEM_ENTRY_NOTIFY_DECODED, m_entry.index, nullptr);
            }
            return false;
        }
        // The sound and the notification come for any button and without a lock test; the list
        // itself drops presses on locked upgrades.
        case FRAME_MSG_MOUSE_DOWN:
            UiPlaySound(CLICK_SOUND, false);
            FrameNotify(m_frameId,
                        static_cast<const FrameMsgMouse*>(data)->button == MAIN_BUTTON
                            ? PVP_ITEM_ENTRY_NOTIFY_PRESSED
                            : PVP_ITEM_ENTRY_NOTIFY_PRESSED_OTHER,
                        m_entry.index, nullptr);
            return false;
        case FRAME_MSG_LAYOUT: LayOut(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE:
            *static_cast<const FrameMsgMeasure*>(data)->result = Measure(*static_cast<const FrameMsgMeasure*>(data));
            *answer = 0;
            return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    bool Upgrade() const { return m_entry.kind == PVP_ITEM_LIST_UPGRADES; }
    // Entry 0 and items are never locked; an item is greyed by its requirement instead.
    bool Locked() const { return Upgrade() && m_entry.index && PvpItemIsLocked(m_entry.index); }
    float ImageSide() const { return Upgrade() ? UPGRADE_IMAGE_SIDE : ITEM_IMAGE_SIDE; }

    // Upgrades and entry 0 have nothing to check and count as met, as does an item whose attribute
    // is out of range. An agent that has no record of the attribute fails, whatever rank is asked.
    bool RequirementMet() const {
        if (Upgrade() || !m_entry.index)
            return true;
        uint32_t attribute = 0, rank = 0;
        if (!ItemCliPvpItemGetRequirement(m_entry.index, &attribute, &rank) || attribute >= CHAR_ATTRIBS)
            return true;
        const CharCliAttribEntry* held = CharCliAgentGetAttrib(m_entry.agent, attribute);
        return held && held->value >= rank;
    }

    // Entry 0 first, then met requirements (items) or unlocked upgrades, then the table's order.
    uint64_t Rank() const {
        // The other ranks carry at least 1 in their upper half, so 0 sorts before them.
        if (!m_entry.index)
            return 0;
        // The upper 32 bits hold the group and the lower 32 the table index, so the group decides
        // first. Item 40 with its requirement met gives 1 << 32 | 40 and sorts before item 12
        // without it, which gives 2 << 32 | 12. The widening to 64 bits must come before the
        // shift.
        if (!Upgrade())
            return (uint64_t(RequirementMet() ? 1 : 2) << 32) | m_entry.index;
        // Upgrades put the record's sort key in the lower half instead of the index, so two
        // upgrades with the same key and lock state get equal ranks.
        const uint32_t key = ConstItemPvpGetUnlock(m_entry.index)->data[PVP_UNLOCK_WORD_SORT_KEY];
        return (uint64_t(Locked() ? 2 : 1) << 32) | key;
    }

    void Texts(const wchar_t** name, const wchar_t** description) const {
        *name = nullptr;
        *description = nullptr;
        // A text that a branch does not set stays null, which Refresh takes as a sign to hide its
        // child. The nothing-worn text sets only the name.
        if (Upgrade()) {
            if (m_entry.index)
                AccountCliUnlockGetItemText(m_entry.index, UNLOCK_TEXT_FLAGS, name, description);
            else
                *name = TextEncode(TEXT_NOTHING_WORN);
            return;
        }
        if (m_entry.index) {
            ItemCliGetPvpItemName(m_entry.index, ITEM_NAME_FLAGS, name, description);
            return;
        }
        uint32_t flags = 0;
        // Entry 0 of an item list names what the agent wears at this moment, so the list has to
        // refresh it when the equipment changes.
        if (const uint32_t worn = PvpItemEquipped(m_entry.agent, m_entry.slot, &flags))
            ItemCliBuildNameSimple(worn, ITEM_NAME_FLAGS, 0, name, description);
        else
            *name = TextEncode(TEXT_NOTHING_WORN);
    }

    void Refresh() const {
        const wchar_t* name = nullptr;
        const wchar_t* description = nullptr;
        Texts(&name, &description);
        // The texts live until the next composition, which setting the first may start.
        TArray<wchar_t> names[2];
        for (const auto& [copy, text] : {std::pair{&names[0], name}, std::pair{&names[1], description}}) {
            // The count includes the terminator: a text of 5 characters stores 6. An empty text
            // thus has a count of 1 and is still shown, while a null one leaves the array at 0.
            if (text)
                copy->Set(text, uint32_t(StrLen(text)) + 1);
        }
        const bool locked = Locked();
        // A text the composer left out shows nothing.
        for (uint32_t code : {ENTRY_CHILD_NAME, ENTRY_CHILD_DESCRIPTION}) {
            // The child codes 0 and 1 double as indices into names, so the name and description
            // codes must keep these values.
            FrameShow(Child(code), names[code].Count() != 0);
            if (names[code].Count())
                CtlTextMlSetCodedText(Child(code), names[code].Ptr());
        }
        CtlTextMlSetTextColor(Child(ENTRY_CHILD_NAME), locked ? LOCKED_NAME_COLOR : NAME_COLOR);
        // An unmet requirement dims only the description, whereas a lock dims the name too.
        CtlTextMlSetTextColor(Child(ENTRY_CHILD_DESCRIPTION), locked          ? LOCKED_DESCRIPTION_COLOR
                                                              : RequirementMet() ? DESCRIPTION_COLOR
                                                                                 : UNMET_COLOR);
        FrameEnable(m_frameId, !locked);
        RefreshImage(locked);
    }

    // The PvP item or the upgrade; entry 0 shows the item worn in the slot, if any.
    void RefreshImage(bool locked) const {
        GmItemImageItem shown = {0, m_entry.index, Upgrade() ? GM_CTL_ITEM_TYPE_UNLOCK : GM_CTL_ITEM_TYPE_PVP};
        if (!m_entry.index) {
            uint32_t flags = 0;
            // Entry 0 of an upgrade list has no item, so its id is 0 and the image is hidden
            // below. For an item list the id is that of the worn item itself, hence the other
            // image type.
            shown = {0, Upgrade() ? 0 : PvpItemEquipped(m_entry.agent, m_entry.slot, &flags), GM_CTL_ITEM_TYPE_ITEM};
        }
        const uint32_t image = Child(ENTRY_CHILD_IMAGE);
        FrameShow(image, shown.itemId != 0);
        FrameSendMessage(image, GM_ITEM_IMAGE_MSG_SET_STYLE,
                         reinterpret_cast<void*>(uintptr_t(locked ? LOCKED_IMAGE_STYLE : IMAGE_STYLE)), nullptr);
        FrameSendMessage(image, GM_ITEM_IMAGE_MSG_SET_ITEM, &shown, nullptr);
    }

    Vec2 Measured(uint32_t code, float width) const { return GmDlgMeasureChild(m_frameId, code, width); }

    // The image at the top left, the name right of it at the top, the description under the name.
    void LayOut(const FrameMsgLayout& layout) const {
        const float left = ImageSide();
        const float height = layout.clientHeight;
        GmDlgPlaceFromTop(Child(ENTRY_CHILD_IMAGE), height, 0, 0, Vec2{left, left});
        // The texts get what the image leaves: a client 300 wide leaves 248 beside an item and 274
        // beside an upgrade. A client narrower than the image gives 0 instead of a negative width.
        const float width = layout.clientWidth > left ? layout.clientWidth - left : 0;
        const Vec2 name = Measured(ENTRY_CHILD_NAME, width);
        GmDlgPlaceFromTop(Child(ENTRY_CHILD_NAME), height, left, 0, Vec2{width, name.y});
        const Vec2 description = Measured(ENTRY_CHILD_DESCRIPTION, width);
        GmDlgPlaceFromTop(Child(ENTRY_CHILD_DESCRIPTION), height, left, name.y, Vec2{width, description.y});
        GmDlgPlaceFromTop(Child(ENTRY_CHILD_SELECTION), height, 0, 0, Vec2{layout.clientWidth, height});
    }

    Vec2 Measure(const FrameMsgMeasure& measure) const {
        // The width is derived as in LayOut, so the texts are measured alike in both. The taller
        // of texts and image wins: texts of 14 and 30 make 44, which an item raises to 52 and an
        // upgrade keeps.
        const float left = ImageSide();
        const float width = measure.availWidth > left ? measure.availWidth - left : 0;
        const float texts = Measured(ENTRY_CHILD_NAME, width).y + Measured(ENTRY_CHILD_DESCRIPTION, width).y;
        return Vec2{measure.availWidth, texts > left ? texts : left};
    }

    PvpItemEntryCreate m_entry = {};
    // Never set back, so an entry reports at most once in its life.
    bool m_decodedTold = false;
};

}  // namespace pvpitementry

uint32_t PvpItemListEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<pvpitementry::Entry>(hdr, data, result);
}
