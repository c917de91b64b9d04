// GmSelectMissionEntryProc of gmselectmission.h: one mission of the list, or the random one.
#include "base/rtl/assertion.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/dialog/gmselectmission.h"
#include "ui/game/dialog/gmselectmissionint.h"
#include "ui/uictlskins.h"
#include "ui/uimissionimage.h"

namespace gmselectmissionentry {

// Shows one mission as a row of the list, with a highlight, a picture, a name and a scrolling
// description. The mission id is used up during creation to pick the texts and the picture;
// afterwards the row keeps no state of its own. A mouse press goes out as a notification to the
// list, and the highlight changes only when the list answers with its selected or deselected
// message. Layout places the four children by hand from the row's client size.
const uint32_t DESCRIPTION_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t NAME_STYLE = CTLTEXT_STYLE_ONE_LINE | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t IMAGE_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t NAME_TEXT_STYLE = 8;

const uint32_t TEXT_RANDOM_NAME = 841;
const uint32_t TEXT_RANDOM_DESCRIPTION = 840;

// Also sets the picture's size, since Place makes it a square with the row's height as its side.
const float ENTRY_HEIGHT = 100;

// Returns a text id that still needs TextEncode. It checks no range itself and relies on the
// assertion in OnCreate having run first.
uint32_t DescriptionText(uint32_t mission) {
    return mission == GM_SELECT_MISSION_RANDOM ? TEXT_RANDOM_DESCRIPTION
                                               : ConstMissionGetClientData(mission)->description;
}

class SelectMissionEntry : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "createParam");
        // Copied because the pointer leads to an argument of the dialog's AddEntry, which ends
        // once the entry is created.
        uint32_t mission = *static_cast<const uint32_t*>(createParam);
        // 0 passes on purpose: it is the random entry, and the text lookups branch on it before
        // they ask for client data.
        ASSERT_MSG(mission < MISSIONS, "mission < MISSIONS");
        const uint32_t selection =
            FrameCreate(m_frameId, 0, GM_SELECT_MISSION_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        FrameSetDepth(selection, -1);
        CtlViewChild page = {0, CtlTextMlProc, nullptr};
        const uint32_t description = FrameCreate(
            m_frameId, DESCRIPTION_STYLE, GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION, UiCtlViewProc, &page, nullptr);
        // The text belongs to the view's page, not to the view. The row's height is fixed, so a
        // long description has to scroll instead of making the row taller.
        CtlTextMlSetCodedText(CtlViewGetPageFrame(description), TextEncode(DescriptionText(mission)));
        const uint32_t name =
            FrameCreate(m_frameId, NAME_STYLE, GM_SELECT_MISSION_ENTRY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(name, NAME_TEXT_STYLE);
        CtlTextSetCodedText(name, TextEncode(IGmSelectMissionNameText(mission)));
        FrameCreate(m_frameId, IMAGE_STYLE, GM_SELECT_MISSION_ENTRY_CHILD_IMAGE, UiMissionImageProc, &mission, nullptr);
        // The entry alone takes the mouse, so a press anywhere on it selects it.
        for (uint32_t code : {GM_SELECT_MISSION_ENTRY_CHILD_SELECTION, GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION,
                              GM_SELECT_MISSION_ENTRY_CHILD_NAME, GM_SELECT_MISSION_ENTRY_CHILD_IMAGE})
            FrameSetMouseFlags(Child(code), 0, ~0u);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        // The highlight follows the list's messages and not the mouse, so it cannot disagree with
        // the selection that the dialog reads on confirm.
        case CTL_FRAMELIST_ITEM_DESELECTED:
            ShowSelected(false);
            return true;
        case CTL_FRAMELIST_ITEM_SELECTED:
            ShowSelected(true);
            return true;
        case FRAME_MSG_MOUSE_DOWN:
            OnMouseDown(*static_cast<const FrameMsgMouse*>(data));
            return false;
        case FRAME_MSG_LAYOUT:
            Place(*static_cast<const FrameMsgLayout*>(data));
            return false;
        case FRAME_MSG_MEASURE: {
            // Takes whatever width is offered and a fixed height; the length of the texts has no
            // influence on it.
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, ENTRY_HEIGHT};
            *answer = 0;
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void ShowSelected(bool selected) {
        // The flag travels by value in the pointer argument, as 0 or 1; the receiver must not
        // dereference it.
        FrameSendMessage(Child(GM_SELECT_MISSION_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED,
                         reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
    }

    void OnMouseDown(const FrameMsgMouse& mouse) {
        if (mouse.button != 0)
            return;
        // Being selected may rebuild the list: the entry is looked at again before it goes on.
        const uint32_t frameId = m_frameId;
        // Selection must come before the confirm notification, because the dialog confirms
        // whatever the list has selected at that moment. With 12 selected, a double click on 7
        // would send 12 if the two were swapped.
        FrameNotify(frameId, CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME, 0, nullptr);
        // Only bit 0 marks a double click. Confirming can close the dialog and this entry with it,
        // so nothing may use the object after the second notification.
        if (FrameIsValid(frameId) && (mouse.doubleClick & 1))
            FrameNotify(frameId, GM_SELECT_MISSION_ENTRY_NOTIFY_CONFIRM, 0, nullptr);
    }

    // The picture is square at the left over the full height; the name at the top right and the
    // description under it.
    void Place(const FrameMsgLayout& layout) {
        // For a row of 400 by 100 with a name 20 high, the picture covers 100 by 100, the name
        // starts at x 100, y 80 and is 300 wide, and the description fills the 80 below it.
        const float width = layout.clientWidth, height = layout.clientHeight;
        FrameSetRect(Child(GM_SELECT_MISSION_ENTRY_CHILD_SELECTION), Vec2{0, 0}, Vec2{width, height});
        FrameSetRect(Child(GM_SELECT_MISSION_ENTRY_CHILD_IMAGE), Vec2{0, 0}, Vec2{height, height});
        // A row narrower than it is high leaves no room beside the picture; the texts then get
        // width 0 and not a negative one.
        const float textWidth = width > height ? width - height : 0;
        Vec2 name = {0, 0};
        FrameMeasure(&name, Child(GM_SELECT_MISSION_ENTRY_CHILD_NAME), Vec2{textWidth, 0});
        // Caps the name at the row's height. A name measured at 120 in a row of 100 gets 100,
        // which keeps its y at 0 and leaves the description a height of 0 instead of -20.
        const float nameHeight = name.y < height ? name.y : height;
        // Frame coordinates grow upwards: the top is at the height.
        FrameSetRect(Child(GM_SELECT_MISSION_ENTRY_CHILD_NAME), Vec2{height, height - nameHeight},
                     Vec2{textWidth, nameHeight});
        FrameSetRect(Child(GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION), Vec2{height, 0},
                     Vec2{textWidth, height - nameHeight});
    }
};

}  // namespace gmselectmissionentry

// Returns a text id for the caller to encode. The random id is within the asserted range but gets
// its own text, so its client data is never asked for here.
uint32_t IGmSelectMissionNameText(uint32_t mission) {
    ASSERT_MSG(mission < MISSIONS, "mission < MISSIONS");
    return mission == GM_SELECT_MISSION_RANDOM ? gmselectmissionentry::TEXT_RANDOM_NAME
                                               : ConstMissionGetClientData(mission)->name;
}

uint32_t GmSelectMissionEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmselectmissionentry::SelectMissionEntry>(hdr, data, result);
}
