// A category of the party list (atnpartiesint.h): a collapsible header, whose open state lives in a
// preference flag, over the rows of its parties; the registration list shows its rows alone.
#include "base/rtl/assertion.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/autotourn/atnpartiesint.h"
#include "ui/uictlgroupheader.h"

namespace {

// Shows one category as a header frame above a frame list of rows. A SET message chooses the
// category, and with it the preference flag and whether the header appears; row messages then fill
// or empty the list without touching the header. The header reports opening and closing as a
// notification, which stores the new state and shows or hides the rows. Visibility changes are
// followed by a new layout, because measuring and placing both skip hidden children. SET has to
// come before any header notification, since the flag is looked up from the category it stored.
const uint32_t HEADER_STYLE = 0x300;
const uint32_t ROWS_STYLE = 0x4200;
const uint32_t TEXT_IN_PLAY = 73507;
const uint32_t TEXT_ALL_PLAYING = 73509;
const uint32_t TEXT_ALL = 73508;
// The flags that remember a closed category.
const uint32_t PREF_FLAG_IN_PLAY_CLOSED = 0;
const uint32_t PREF_FLAG_ALL_CLOSED = 1;

class AtnPartyCategory : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, HEADER_STYLE, ATN_PARTY_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc, nullptr, nullptr);
        FrameCreate(m_frameId, ROWS_STYLE, ATN_PARTY_CATEGORY_CHILD_ROWS, CtlFrameListProc, nullptr, nullptr);
        // The header is left out of these two calls: its notification is what opens and closes the
        // category.
        FrameSetMouseFlags(Rows(), 0, ~0u);
        FrameSetMouseFlags(m_frameId, 0, ~0u);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case ATN_PARTY_CATEGORY_MSG_ADD_ROW:
            // The record is a local of the sender, so it is used up within this call and its
            // address is not kept here.
            AddRow(*static_cast<const AtnPartyRowRecord*>(data));
            return true;
        case ATN_PARTY_CATEGORY_MSG_CLEAR:
            CtlFrameListClear(Rows());
            return true;
        case ATN_PARTY_CATEGORY_MSG_SET:
            Set(*static_cast<const AtnPartyCategoryRecord*>(data));
            return true;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            if (note.childCode == ATN_PARTY_CATEGORY_CHILD_HEADER && note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN)
                OnHeader(note.value != 0);
            return false;
        }
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        case FRAME_MSG_MEASURE:
            Measure(static_cast<FrameMsgMeasure*>(data));
            *answer = 0;
            return true;
        default:
            return false;
        }
    }

private:
    uint32_t Header() const { return FrameGetChild(m_frameId, ATN_PARTY_CATEGORY_CHILD_HEADER); }
    uint32_t Rows() const { return FrameGetChild(m_frameId, ATN_PARTY_CATEGORY_CHILD_ROWS); }

    // PREF_FLAGS doubles as the answer for no flag, and both callers test for it before they touch
    // the preferences. The registration category has no flag, so Set handles it without coming
    // here.
    uint32_t PrefFlag() const {
        switch (m_category) {
        case ATN_CATEGORY_IN_PLAY:
            return PREF_FLAG_IN_PLAY_CLOSED;
        case ATN_CATEGORY_ALL:
            return PREF_FLAG_ALL_CLOSED;
        default:
            ASSERT_FAIL("prefFlag != PREF_FLAGS");
            return PREF_FLAGS;
        }
    }

    // The row is created without data and gets its content from the message that follows. The cast
    // only fits the record to the message's untyped pointer.
    void AddRow(const AtnPartyRowRecord& record) {
        uint32_t row = CtlFrameListAddItem(Rows(), 0, 0, AtnPartyRowProc, nullptr);
        FrameSendMessage(row, ATN_PARTY_ROW_MSG_SET, const_cast<AtnPartyRowRecord*>(&record), nullptr);
    }

    void Set(const AtnPartyCategoryRecord& record) {
        m_category = record.category;
        // Registration rows have no header to open them with, so they are shown whatever the
        // preferences say.
        if (m_category == ATN_CATEGORY_REGISTERED) {
            FrameShow(Header(), false);
            FrameShow(Rows(), true);
        } else {
            uint32_t flag = PrefFlag();
            if (flag == PREF_FLAGS)
                return;
            // The flag records the closed state, so it is inverted here: a clear flag gives an
            // open category.
            bool open = !PrefGetFlag(flag);
            FrameShow(Header(), true);
            FrameSendMessage(Header(), UI_CTL_GROUP_HEADER_MSG_SET_NAME,
                             const_cast<wchar_t*>(TextEncode(AtnCategoryHeaderText(record.stage, m_category))),
                             nullptr);
            // The state travels in the pointer value itself, 0 or 1, and is not an address.
            FrameSendMessage(Header(), UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(open)),
                             nullptr);
            FrameShow(Rows(), open);
        }
        FrameInvalidateLayout(m_frameId);
        FrameUpdateLayout(m_frameId);
    }

    void OnHeader(bool open) {
        uint32_t flag = PrefFlag();
        if (flag == PREF_FLAGS)
            return;
        // Opening stores false and closing stores true, which Set inverts again the next time the
        // category is set up.
        PrefSetFlag(flag, !open);
        FrameShow(Rows(), open);
        FrameInvalidateLayout(m_frameId);
        FrameUpdateLayout(m_frameId);
    }

    // The header goes first because it takes its height out of the rectangle that the rows then
    // fill. With the header hidden, the rows get the whole client area.
    void Layout(const FrameMsgLayout& layout) const {
        MathRect rest = {0, 0, layout.clientWidth, layout.clientHeight};
        if (FrameIsShown(Header()))
            FrameMarginsPlace(Header(), FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT, &rest,
                              nullptr);
        if (FrameIsShown(Rows()))
            FrameMarginsPlace(Rows(), FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &rest, nullptr);
    }

    // Adds up the heights of the shown children and answers the offered width unchanged. A header
    // of 20 over rows of 100 gives 120, and 20 once the category is closed.
    void Measure(FrameMsgMeasure* measure) const {
        Vec2 sum = {measure->availWidth, 0};
        for (uint32_t child : {Header(), Rows()}) {
            if (!FrameIsShown(child))
                continue;
            Vec2 size = {};
            FrameMeasure(&size, child, Vec2{measure->availWidth, measure->availHeight});
            sum.y += size.y;
        }
        *measure->result = sum;
    }

    // Starts one past the last category, so that before the first SET no preference flag matches.
    uint32_t m_category = ATN_CATEGORY_ALL + 1;
};

}  // namespace

uint32_t AtnCategoryHeaderText(uint32_t stage, uint32_t category) {
    switch (category) {
    case ATN_CATEGORY_IN_PLAY:
        return TEXT_IN_PLAY;
    case ATN_CATEGORY_ALL:
        return stage == ATN_STAGE_PLAYING ? TEXT_ALL_PLAYING : TEXT_ALL;
    default:
        return ATN_TEXT_NONE;
    }
}

uint32_t AtnPartyCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AtnPartyCategory>(hdr, data, result);
}
