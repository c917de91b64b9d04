// The description and type of the own party's search entry in the party search window
// (ptsearch.h): an edit box and a drop list of the search types.
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/party/ptsearch.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlskins.h"

namespace {

// Builds a panel of an edit box and a drop list and lets its parent read both through messages.
// Creation fills the list with the search types and then loads the own entry through Reset; later
// the parent asks for the text, its length or the type, or sends a reset. The panel caches
// nothing: queries go to the child frames, which hold the state. In the other direction,
// OnChildNotify turns Enter in the edit box and a selection in the list into the panel's own
// notifications.
const uint32_t DESCRIPTION_CHILD_EDIT = 0;
const uint32_t DESCRIPTION_CHILD_TYPES = 1;
const uint32_t DESCRIPTION_EDIT_STYLE = 0x20000;
const uint32_t DESCRIPTION_TYPES_STYLE = 8960;
const uint32_t TEXT_DESCRIPTION_HINT = 57316;
// The type offered first.
const uint32_t DEFAULT_SEARCH_TYPE = 1;

class PtSearchDescription : public CtlInstance {
public:
    void OnCreate(void*) override {
        uint32_t edit = FrameCreate(m_frameId, DESCRIPTION_EDIT_STYLE, DESCRIPTION_CHILD_EDIT, GmCtlEditReleaseFocusProc,
                                    nullptr, nullptr);
        CtlEditSetMaxCharCount(edit, PARTY_SEARCH_TEXT_CHARS);
        CtlEditSetHint(edit, TextEncode(TEXT_DESCRIPTION_HINT));
        uint32_t types = FrameCreate(m_frameId, DESCRIPTION_TYPES_STYLE, DESCRIPTION_CHILD_TYPES, UiCtlDropListProc, nullptr,
                                     nullptr);
        // A value of PT_SEARCH_TYPES or more ends the walk, so no count is needed. An item carries
        // its type as value while its place in the list is the position; SelectType selects by
        // position and so relies on the items keeping this order.
        for (uint32_t position = 0, type; (type = PtGetSearchTypeAt(position)) < PT_SEARCH_TYPES; ++position) {
            CtlDropListAdd add = {TextEncode(PtGetSearchTypeText(type)), type};
            FrameSendMessage(types, CTL_DROPLIST_MSG_ADD_ITEM, &add, nullptr);
        }
        // Has to come after the list is filled, because Reset selects one of its items.
        Reset(false);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // The drop list gets its measured width at the right and the edit box the rest. With a
            // client width of 300 and a list 120 wide, rest is 180: the edit box covers 0 to 180
            // and the list starts at 180. If the list needs the whole width or more, rest is 0
            // instead of negative.
            Vec2 types;
            FrameMeasure(&types, Child(DESCRIPTION_CHILD_TYPES), Vec2{layout.clientWidth, 0});
            float rest = layout.clientWidth > types.x ? layout.clientWidth - types.x : 0;
            FrameSetRect(Child(DESCRIPTION_CHILD_TYPES), Vec2{rest, 0}, Vec2{types.x, layout.clientHeight});
            FrameSetRect(Child(DESCRIPTION_CHILD_EDIT), Vec2{0, 0}, Vec2{rest, layout.clientHeight});
            return true;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            // The panel claims the full width offered and the height of its taller child, so
            // heights of 20 and 24 give 24.
            Vec2 types, edit;
            FrameMeasure(&types, Child(DESCRIPTION_CHILD_TYPES), Vec2{measure.availWidth, 0});
            FrameMeasure(&edit, Child(DESCRIPTION_CHILD_EDIT), Vec2{measure.availWidth, 0});
            *measure.result = Vec2{measure.availWidth, types.y > edit.y ? types.y : edit.y};
            return true;
        }
        // `data` is a number by value here, not a pointer; the text goes straight into the
        // caller's buffer.
        case PT_SEARCH_DESCRIPTION_MSG_GET_TEXT:
            ASSERT_MSG(result, "description");
            CtlEditGetText(Child(DESCRIPTION_CHILD_EDIT), static_cast<wchar_t*>(result), uint32_t(uintptr_t(data)));
            return true;
        case PT_SEARCH_DESCRIPTION_MSG_GET_LENGTH:
            ASSERT_MSG(result, "length");
            *static_cast<uint32_t*>(result) = CtlEditGetTextLength(Child(DESCRIPTION_CHILD_EDIT));
            return true;
        case PT_SEARCH_DESCRIPTION_MSG_GET_TYPE:
            ASSERT_MSG(result, "mode");
            *static_cast<uint32_t*>(result) = SelectedType();
            return true;
        // Only whether `data` is null counts: any other value empties the text.
        case PT_SEARCH_DESCRIPTION_MSG_RESET: Reset(data != nullptr); return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    uint32_t SelectedIndex() const {
        // Preset so that a list that writes nothing reads as having no selection.
        uint32_t index = CTL_DROPLIST_INDEX_NULL;
        FrameSendMessage(Child(DESCRIPTION_CHILD_TYPES), CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
        return index;
    }

    uint32_t SelectedType() const { return ValueAt(SelectedIndex()); }

    uint32_t ValueAt(uint32_t index) const {
        // The preset value PT_SEARCH_TYPES is one past the valid types. It is what the caller gets
        // when nothing is selected, as the list is then not asked.
        CtlDropListItemValue item = {index, PT_SEARCH_TYPES};
        if (index != CTL_DROPLIST_INDEX_NULL)
            FrameSendMessage(Child(DESCRIPTION_CHILD_TYPES), CTL_DROPLIST_MSG_GET_ITEM_VALUE, &item, nullptr);
        return item.value;
    }

    void SelectType(uint32_t type) const {
        int32_t position = PtSearchTypeToPosition(type);
        // A type without a place in the list leaves the selection as it was.
        if (position >= 0)
            FrameSendMessage(Child(DESCRIPTION_CHILD_TYPES), CTL_DROPLIST_MSG_SET_SELECTION,
                             reinterpret_cast<void*>(uintptr_t(position)), nullptr);
    }

    // The own entry's text and type, or (`clear`) an empty text; without an own entry the first
    // type unless one is chosen.
    void Reset(bool clear) const {
        uint32_t edit = Child(DESCRIPTION_CHILD_EDIT);
        if (const PartyCliSearchEntry* own = PartyCliSearchGetEntry(PartyCliSearchGetOwnId())) {
            CtlEditSetText(edit, clear ? L"" : own->description);
            // The own entry's type is restored even when `clear` has emptied the text.
            SelectType(own->type);
            return;
        }
        if (clear)
            CtlEditSetText(edit, L"");
        // A plain reset without an own entry keeps both the typed text and a chosen type; only a
        // clear forces the default over an existing choice.
        if (clear || SelectedIndex() == CTL_DROPLIST_INDEX_NULL)
            SelectType(DEFAULT_SEARCH_TYPE);
    }

    // The list reports the index of the selected item, which ValueAt turns into the type, so the
    // parent never sees positions. The commit carries no text; the parent has to fetch it with
    // PT_SEARCH_DESCRIPTION_MSG_GET_TEXT.
    void OnChildNotify(const FrameNotifyRecord& note) const {
        if (note.childCode == DESCRIPTION_CHILD_EDIT && note.notifyId == CTLEDIT_NOTIFY_ENTER)
            FrameNotify(m_frameId, PT_SEARCH_DESCRIPTION_NOTIFY_COMMIT, 0, nullptr);
        else if (note.childCode == DESCRIPTION_CHILD_TYPES && note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
            FrameNotify(m_frameId, PT_SEARCH_DESCRIPTION_NOTIFY_TYPE, ValueAt(uint32_t(note.value)), nullptr);
    }
};

}  // namespace

uint32_t PtSearchDescriptionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchDescription>(hdr, data, result);
}
