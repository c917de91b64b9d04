// ObGameEntryProc of obgamelistint.h: one observable game in its category, an icon by its event
// or map, the special event's name and the teams that play.
#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/observe/obgamelistint.h"
#include "ui/uiforms.h"
#include "ui/uiimagelists.h"

namespace {

// A special event's entry shows its name and the title each on one line.
const uint32_t ONE_LINE_STYLE = CTLTEXT_STYLE_ONE_LINE | CTLTEXT_STYLE_VCENTER;
const uint32_t TITLE_STYLE = CTLTEXT_STYLE_VCENTER;
const int32_t EVENT_FONT_STYLE = 7;
const uint32_t TITLE_DRAW_FLAGS = 64;
const int32_t SELECTION_DEPTH = -2;

// The icons, one art file of 24x24 images shared by every entry.
HFrameImageList s_imageList = nullptr;
const UiImageListArt ICON_ART[] = {
    {&s_imageList, "s_imageList", 31, Coord2u(24, 24), Coord2u(256, 128), 158156, 19, 7, 0},
};

// Builds its children once from the game's record and afterwards changes only their look. A press
// does not mark the entry by itself: it asks the surrounding frame list for the selection, and the
// list's selected and deselected messages then recolour the title and switch the selection frame.
class ObGameEntry : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        const auto& game = *static_cast<const MissionCliObserveEntry*>(createParam);
        // Decides three things that have to agree: whether there is an event text, the style of
        // the title, and the form loaded at the end.
        const bool specialEvent = ObGameIsSpecialEvent(game);
        if (specialEvent) {
            const uint32_t event =
                FrameCreate(m_frameId, ONE_LINE_STYLE, OB_ENTRY_CHILD_EVENT, CtlTextProc, nullptr, L"TxtEvent");
            FrameSetTextStyle(event, EVENT_FONT_STYLE);
            CtlTextSetCodedText(event, ObGetEventText(game));
        }
        const uint32_t title = FrameCreate(m_frameId, specialEvent ? ONE_LINE_STYLE : TITLE_STYLE, OB_ENTRY_CHILD_TITLE,
                                           CtlTextProc, nullptr, L"TxtTitle");
        CtlTextSetTextStyle(title, TITLE_DRAW_FLAGS);
        CtlTextSetCodedText(title, ObGetGameTitle(game));
        CtlTextSetColor(title, OB_ENTRY_TITLE_COLOR);
        const uint32_t icon = ObGetGameIcon(game);
        // Without an icon the child is not created at all, so a lookup of OB_ENTRY_CHILD_ICON then
        // finds 0.
        if (icon != OB_ICON_NONE) {
            CtlImageListImage image = {s_imageList, icon};
            FrameCreate(m_frameId, 0, OB_ENTRY_CHILD_ICON, CtlImageListProc, &image, L"Icon");
        }
        const uint32_t selection =
            FrameCreate(m_frameId, 0, OB_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Select");
        FrameSetDepth(selection, SELECTION_DEPTH);
        // Loaded last, when all the children of the entry exist.
        FrameLoadForm(m_frameId, specialEvent ? UI_FORM_OB_GAME_ENTRY_SPECIAL_EVENT : UI_FORM_OB_GAME_ENTRY);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case CTL_FRAMELIST_ITEM_DESELECTED:
            ShowSelected(false);
            return true;
        case CTL_FRAMELIST_ITEM_SELECTED:
            ShowSelected(true);
            return true;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            // Bit 0 of doubleClick decides: 1 activates, 0 asks to be selected. Neither
            // notification carries the key; the list knows the item by its child code, and an
            // activation relies on the first press having selected the game.
            if (mouse.button == 0)
                FrameNotify(m_frameId,
                            (mouse.doubleClick & 1) ? OB_ENTRY_NOTIFY_ACTIVATE : CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME, 0,
                            nullptr);
            return false;
        }
        case FRAME_MSG_MOUSE_OVER:
            // The mouse data is handed on unchanged, and the selection frame does the
            // highlighting.
            FrameSendMessage(Child(OB_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
            return false;
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The title's colour and the pressed state of the selection frame change together, so both
    // selection messages go through here.
    void ShowSelected(bool selected) const {
        CtlTextSetColor(Child(OB_ENTRY_CHILD_TITLE), selected ? OB_ENTRY_TITLE_COLOR_SELECTED : OB_ENTRY_TITLE_COLOR);
        FrameSendMessage(Child(OB_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED,
                         reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
    }
};

}  // namespace

// The image list is shared by the entries, so it is opened and closed with the class and not with
// an instance: s_imageList has to be set before OnCreate puts it into an icon. Both class messages
// still go on to CtlInstanceProc.
uint32_t ObGameEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CLASS_INIT)
        UiImageListsOpen(ICON_ART);
    else if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        UiImageListsClose(ICON_ART);
    return CtlInstanceProc<ObGameEntry>(hdr, data, result);
}
