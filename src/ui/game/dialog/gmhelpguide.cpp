// The help guide window and its guide page (gmhelpguide.h).
#include "ui/game/dialog/gmhelpguide.h"

#include "base/rtl/array.h"
#include "base/rtl/url.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmhelpguideint.h"
#include "ui/uiapi.h"
#include "ui/uictlbtn.h"
#include "ui/uictldivider.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"

namespace gmhelpguide {

const uint32_t SEARCH_STYLE = UI_CTL_BTN_STYLE_ART | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t EDIT_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t DIVIDER_STYLE = UI_CTL_DIVIDER_THICK | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t HEADING_STYLE = CTLTEXT_STYLE_ONE_LINE | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t HEADING_TEXT_STYLE = 8;

const uint32_t TEXT_SEARCH = 70138;
const uint32_t TEXT_GENERAL_HEADING = 69096;
const uint32_t TEXT_GROUPS_HEADING = 70163;

const float SEARCH_MIN_WIDTH = 100;
const float EDIT_GAP = 3;
const float LISTS_GAP = 12;
// The search address is built into this many characters.
const size_t SEARCH_URL_CHARS = 256;

// The player's groups in the order the page lists them.
const HelpEntryGroupType PLAYER_GROUPS[] = {HELP_ENTRY_GROUP_CHALLENGES, HELP_ENTRY_GROUP_CHARACTER,
                                            HELP_ENTRY_GROUP_SKILLS, HELP_ENTRY_GROUP_MAPS,
                                            HELP_ENTRY_GROUP_ALLIANCE};

// The size a frame asks for at a given width, with 0 passed as the height. Both windows here take
// their children's heights from it.
Vec2 Measured(uint32_t frameId, float width) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, frameId, Vec2{width, 0});
    return size;
}

// The scrolled content: two headings, each above a frame list of help entry groups. Groups are all
// created at once and then shown or hidden as their pages come and go, while measuring and placing
// share Stack so that the two cannot disagree.
class HelpGuidePage : public CtlInstance {
public:
    void OnCreate(void*) override {
        CreateHeading(GM_HELP_GUIDE_PAGE_CHILD_GENERAL_HEADING, TEXT_GENERAL_HEADING);
        FrameCreate(m_frameId, FRAME_STYLE_PARENT_RELAYOUT, GM_HELP_GUIDE_PAGE_CHILD_GENERAL, CtlFrameListProc, nullptr,
                    nullptr);
        CreateHeading(GM_HELP_GUIDE_PAGE_CHILD_GROUPS_HEADING, TEXT_GROUPS_HEADING);
        FrameCreate(m_frameId, FRAME_STYLE_PARENT_RELAYOUT, GM_HELP_GUIDE_PAGE_CHILD_GROUPS, CtlFrameListProc, nullptr,
                    nullptr);
        // Both lists must exist by now, because AddGroup finds them by child code. The general
        // group is the only one in its list and gets no header style; the player's groups each get
        // one.
        AddGroup(GM_HELP_GUIDE_PAGE_CHILD_GENERAL, 0, HELP_ENTRY_GROUP_GENERAL);
        for (HelpEntryGroupType groupType : PLAYER_GROUPS)
            AddGroup(GM_HELP_GUIDE_PAGE_CHILD_GROUPS, HELP_ENTRY_GROUP_STYLE_HEADER, groupType);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: {
            // Takes the whole width offered and asks for the height Stack adds up; the null layout
            // keeps it from moving any child.
            FrameMsgMeasure& measure = *static_cast<FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, Stack(measure.availWidth, nullptr)};
            *answer = 0;
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateHeading(uint32_t code, uint32_t text) {
        const uint32_t heading = FrameCreate(m_frameId, HEADING_STYLE, code, CtlTextProc,
                                             const_cast<wchar_t*>(TextEncode(text)), nullptr);
        CtlTextSetTextStyle(heading, HEADING_TEXT_STYLE);
    }

    // A group without an entry that has a page is hidden until it gains one.
    void AddGroup(uint32_t listCode, uint32_t style, HelpEntryGroupType groupType) {
        const uint32_t list = Child(listCode);
        // The counter runs across both lists, so a code is unique on the whole page: the general
        // group gets 0 and the player's five groups get 1 to 5.
        const uint32_t code = m_nextItemCode++;
        const uint32_t group =
            CtlFrameListAddItem(list, style, code, HelpEntryGroupProc, reinterpret_cast<void*>(uintptr_t(groupType)));
        // Starts at 0, so a group that leaves the question unanswered is hidden.
        uint32_t available = 0;
        FrameSendMessage(group, HELP_ENTRY_GROUP_MSG_PAGES_ARE_AVAILABLE, nullptr, &available);
        CtlFrameListShowItem(list, code, available != 0);
    }

    void OnNotify(const FrameNotifyRecord& note) const {
        if (note.childCode != GM_HELP_GUIDE_PAGE_CHILD_GENERAL && note.childCode != GM_HELP_GUIDE_PAGE_CHILD_GROUPS)
            return;
        if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // The list passes on its item's notification by address; the outer record still tells
        // which list it was, through its child id.
        const FrameNotifyRecord& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        // A group tells while it is still being made, before the list knows it: AddGroup asks then.
        if (item.notifyId != HELP_ENTRY_GROUP_NOTIFY_PAGES || !CtlFrameListGetItemFrameId(note.childId, item.childCode))
            return;
        // Follows the group in both directions: a nonzero value shows it, and 0 hides it again.
        CtlFrameListShowItem(note.childId, item.childCode, item.value != 0);
    }

    // From the top: each heading above its list, a gap between the two; answers the height used
    // and places the children when `layout` is given.
    float Stack(float width, const FrameMsgLayout* layout) const {
        const uint32_t order[] = {GM_HELP_GUIDE_PAGE_CHILD_GENERAL_HEADING, GM_HELP_GUIDE_PAGE_CHILD_GENERAL,
                                  GM_HELP_GUIDE_PAGE_CHILD_GROUPS_HEADING, GM_HELP_GUIDE_PAGE_CHILD_GROUPS};
        float used = 0;
        for (uint32_t code : order) {
            if (code == GM_HELP_GUIDE_PAGE_CHILD_GROUPS_HEADING)
                used += LISTS_GAP;
            // Height is measured at the width the child will get, since it may depend on that
            // width.
            const float height = Measured(Child(code), width).y;
            used += height;
            // Positions count up from the bottom edge, so the running total is taken from the
            // client height after the child's own height is added. With a client height of 300, a
            // heading of 20 lands at 280 and a list of 100 at 180; after the gap of 12, a second
            // heading of 20 lands at 148.
            if (layout)
                FrameSetRect(Child(code), Vec2{0, layout->clientHeight - used}, Vec2{width, height});
        }
        return used;
    }

    void Place(const FrameMsgLayout& layout) const { Stack(layout.clientWidth, &layout); }

    uint32_t m_nextItemCode = 0;
};

// The window around the page: a view that scrolls the page, and below it a divider, an edit box
// and a search button. The edit box and the button both lead to Search, which opens an address and
// leaves the window as it is.
class HelpGuide : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t search = FrameCreate(m_frameId, SEARCH_STYLE, GM_HELP_GUIDE_CHILD_SEARCH, UiCtlBtnProc,
                                            const_cast<wchar_t*>(TextEncode(TEXT_SEARCH)), nullptr);
        FrameSetClassFlags(search, UiCtlBtnProc, UI_CTL_BTN_COMPACT, 0);
        FrameCreate(m_frameId, EDIT_STYLE, GM_HELP_GUIDE_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
        FrameCreate(m_frameId, DIVIDER_STYLE, GM_HELP_GUIDE_CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        // Tells the view which procedure runs the page inside it. The record is a local, handed
        // over as the create parameter.
        CtlViewChild page = {0, HelpGuidePageProc, nullptr};
        FrameCreate(m_frameId, VIEW_STYLE, GM_HELP_GUIDE_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void OnNotify(const FrameNotifyRecord& note) const {
        if (note.childCode == GM_HELP_GUIDE_CHILD_SEARCH && note.notifyId == CTLBTN_NOTIFY_CLICK)
            Search();
        else if (note.childCode == GM_HELP_GUIDE_CHILD_EDIT && note.notifyId == CTLEDIT_NOTIFY_ENTER)
            FrameSendMessage(Child(GM_HELP_GUIDE_CHILD_SEARCH), CTLBTN_MSG_PRESS, nullptr, nullptr);
    }

    // The typed words go to the reference site's search; without words its main page opens.
    void Search() const {
        const uint32_t edit = Child(GM_HELP_GUIDE_CHILD_EDIT);
        TArray<wchar_t> text;
        // One more than the text length, for the terminator. An empty box thus still gives one
        // character, and the test of text[0] below is valid.
        text.SetCount(CtlEditGetTextLength(edit) + 1);
        CtlEditGetText(edit, text.Ptr(), text.Count());
        // Both calls below are given the buffer's size along with it, so the constant and the
        // array have to change together.
        char url[SEARCH_URL_CHARS] = {};
        if (text[0])
            UrlEncodeSearch(text.Ptr(), SEARCH_URL_CHARS, url);
        else
            UrlGet(URL_ID_WIKI, SEARCH_URL_CHARS, url);
        UiOpenUrl(url);
    }

    // The search button at the bottom right, the edit box left of it and centred on it, the
    // divider above both across the width, the view over the rest.
    void Place(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        const uint32_t search = Child(GM_HELP_GUIDE_CHILD_SEARCH);
        Vec2 searchSize = Measured(search, width);
        if (searchSize.x < SEARCH_MIN_WIDTH)
            searchSize.x = SEARCH_MIN_WIDTH;
        // In a window narrower than the button, the button starts at the left edge and the edit
        // box below gets width 0, not a negative one.
        const float searchX = width > searchSize.x ? width - searchSize.x : 0;
        FrameSetRect(search, Vec2{searchX, 0}, searchSize);
        const uint32_t edit = Child(GM_HELP_GUIDE_CHILD_EDIT);
        const float editWidth = searchX > EDIT_GAP ? searchX - EDIT_GAP : 0;
        // Measured only once its width is known, and that width depends on where the button
        // starts.
        const float editHeight = Measured(edit, editWidth).y;
        FrameSetRect(edit, Vec2{0, (searchSize.y - editHeight) / 2}, Vec2{editWidth, editHeight});
        const uint32_t divider = Child(GM_HELP_GUIDE_CHILD_DIVIDER);
        const float dividerHeight = Measured(divider, width).y;
        // The taller of the two sets the row's height, so the divider clears both.
        const float bottomHeight = searchSize.y > editHeight ? searchSize.y : editHeight;
        FrameSetRect(divider, Vec2{0, bottomHeight}, Vec2{width, dividerHeight});
        const float viewY = bottomHeight + dividerHeight;
        // A window too low for the bottom row leaves the view a height of 0.
        FrameSetRect(Child(GM_HELP_GUIDE_CHILD_VIEW), Vec2{0, viewY}, Vec2{width, height > viewY ? height - viewY : 0});
    }
};

}  // namespace gmhelpguide

uint32_t HelpGuidePageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmhelpguide::HelpGuidePage>(hdr, data, result);
}

uint32_t GmHelpGuideProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The window is also bound to CtlDefDlgProc, as a dialog; the page inside it is a plain
    // control and is not.
    return CtlInstanceProc<gmhelpguide::HelpGuide, CtlDefDlgProc>(hdr, data, result);
}
