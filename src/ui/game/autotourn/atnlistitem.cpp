// AtnTournamentItemProc of atnlist.h: one tournament of the list, its name and start date, its
// highlight, and a marker while the local player's party is registered in it.
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "ui/game/autotourn/atnlist.h"
#include "ui/game/autotourn/atnlisttourn.h"
#include "ui/game/controls/gmctlselection.h"

namespace atnlistitem {

// Draws one row of the tournament list and reports mouse presses on it. The row does not select
// itself: a press only sends a notification, and the highlight changes when a CTL_FRAMELIST_ITEM
// message comes back in. The title comes from the record sent with ATN_ITEM_MSG_SET_TOURN, while
// the marker frame exists only as long as the item is marked registered. Place reads that
// existence to share the width between title and marker.
const uint32_t TEXT_STYLE = CTLTEXT_STYLE_VCENTER | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t TITLE_TEXT_STYLE = 64;
const int32_t MARKER_TEXT_STYLE = 2;
const int32_t SELECTION_DEPTH = -1;
const uint32_t COLOR_TEXT = 0xFFF0F0F0;
const uint32_t COLOR_SELECTED = 0xFFFFEAB8;
const float ITEM_HEIGHT = 32;
const float MARGIN_Y = 2;
const float MARGIN_X = 4;
const float MARKER_GAP = 2;

class TournamentItem : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t selection =
            FrameCreate(m_frameId, 0, ATN_ITEM_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        // Place lays the highlight across the full width, where it overlaps the title, so it gets
        // a depth of its own.
        FrameSetDepth(selection, SELECTION_DEPTH);
        const uint32_t title = FrameCreate(m_frameId, TEXT_STYLE, ATN_ITEM_CHILD_TITLE, CtlTextProc, nullptr, nullptr);
        FrameSendMessage(title, CTLTEXT_MSG_SET_TEXT_STYLE, reinterpret_cast<void*>(uintptr_t(TITLE_TEXT_STYLE)),
                         nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MOUSE_DOWN: OnMouseDown(*static_cast<const FrameMsgMouse*>(data)); return false;
        // The mouse-over data goes on to the highlight child unchanged.
        case FRAME_MSG_MOUSE_OVER: SendSelection(GM_CTL_SELECTION_MSG_HIGHLIGHT, data); return false;
        case CTL_FRAMELIST_ITEM_DESELECTED: Highlight(false); return true;
        case CTL_FRAMELIST_ITEM_SELECTED: Highlight(true); return true;
        case ATN_ITEM_MSG_SET_TOURN: SetTourn(*static_cast<const MissionCliTournament*>(data)); return true;
        case ATN_ITEM_MSG_SET_REGISTERED: SetRegistered(data != nullptr); return true;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: {
            // The height is fixed, so neither a long title nor the marker changes it.
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, ITEM_HEIGHT};
            *answer = 0;
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void SendSelection(uint32_t msgId, void* data) const {
        FrameSendMessage(Child(ATN_ITEM_CHILD_SELECTION), msgId, data, nullptr);
    }

    // Text colour and pressed look change together here, so the two cannot disagree after a
    // selection message.
    void Highlight(bool selected) const {
        CtlTextSetColor(Child(ATN_ITEM_CHILD_TITLE), selected ? COLOR_SELECTED : COLOR_TEXT);
        SendSelection(GM_CTL_SELECTION_MSG_PRESSED, reinterpret_cast<void*>(uintptr_t(selected)));
    }

    // Only the title is taken from the record; the highlight and the marker have messages of their
    // own.
    void SetTourn(const MissionCliTournament& record) const {
        TArray<wchar_t> title;
        CtlTextSetCodedText(Child(ATN_ITEM_CHILD_TITLE), AtnTournamentTitleText(AtnTournamentFromRecord(record), &title));
    }

    void SetRegistered(bool registered) const {
        // The marker's presence is the registered state itself. Both tests look at it, so
        // repeating a message neither creates a second marker nor destroys a missing one.
        const uint32_t marker = Child(ATN_ITEM_CHILD_REGISTERED);
        if (!registered && marker)
            FrameDestroy(marker);
        if (registered && !marker) {
            const uint32_t created =
                FrameCreate(m_frameId, TEXT_STYLE, ATN_ITEM_CHILD_REGISTERED, CtlTextProc, nullptr, nullptr);
            FrameSetTextStyle(created, MARKER_TEXT_STYLE);
        }
    }

    void OnMouseDown(const FrameMsgMouse& mouse) const {
        // Only button 0 going down counts.
        if (mouse.button != 0 || !mouse.buttonState)
            return;
        // A double click is reported instead of a selection, not in addition to it.
        FrameNotify(m_frameId, (mouse.doubleClick & 1) ? ATN_ITEM_NOTIFY_DOUBLE_CLICK : ATN_ITEM_NOTIFY_SELECT, 0,
                    nullptr);
    }

    void Place(const FrameMsgLayout& layout) const {
        // The differences are clamped at 0 for small rows. A row 32 high gives a highlight of 28
        // at y 2, and texts of 24 at y 4.
        const float height = layout.clientHeight > 2 * MARGIN_Y ? layout.clientHeight - 2 * MARGIN_Y : 0;
        FrameSetRect(Child(ATN_ITEM_CHILD_SELECTION), Vec2{0, MARGIN_Y}, Vec2{layout.clientWidth, height});
        const float inner = height > 2 * MARGIN_Y ? height - 2 * MARGIN_Y : 0;
        const float bottom = 2 * MARGIN_Y;
        float right = layout.clientWidth > MARGIN_X ? layout.clientWidth - MARGIN_X : 0;
        // The marker is placed first because the title gets what it leaves. At a width of 200 a
        // marker 16 wide stands at x 180, and the title runs from 4 to 178; without a marker it
        // runs to 196.
        if (const uint32_t marker = Child(ATN_ITEM_CHILD_REGISTERED)) {
            Vec2 size = {0, 0};
            FrameMeasure(&size, marker, Vec2{right, inner});
            right = right > size.x ? right - size.x : 0;
            FrameSetRect(marker, Vec2{right, bottom}, Vec2{size.x, inner});
            right = right > MARKER_GAP ? right - MARKER_GAP : 0;
        }
        FrameSetRect(Child(ATN_ITEM_CHILD_TITLE), Vec2{MARGIN_X, bottom},
                     Vec2{right > MARGIN_X ? right - MARGIN_X : 0, inner});
    }
};

}  // namespace atnlistitem

// TournamentItem is reached only through this procedure, which the list gives to its item frames.
uint32_t AtnTournamentItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<atnlistitem::TournamentItem>(hdr, data, result);
}
