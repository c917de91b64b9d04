// The party search's heroes and henchmen pages: their order, the in-party marks and colours that
// follow the character and party clients, and what they tell the window.
#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptsearchpages.h"

namespace {

// The page's notifications as the window hears them: "activate" or "select code".
std::vector<std::string>* s_pageNotes = nullptr;

// Plays the search window: it notes the page's two notifications in the order they arrive and
// still hands every message to FrameDefProc. Without a target vector it records nothing.
uint32_t PageParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && s_pageNotes) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == PT_SEARCH_PAGE_NOTIFY_ACTIVATE)
            s_pageNotes->push_back("activate");
        else if (note.notifyId == PT_SEARCH_PAGE_NOTIFY_SELECTION)
            s_pageNotes->push_back("select " + std::to_string(note.value));
    }
    return FrameDefProc(hdr, data, result);
}

// Opens one page under a parent frame that records its notifications, and reads the result back
// from the row frames themselves, so the tests check what is shown and not the page's internals.
class PtSearchMemberListTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // Set before any page opens, so the selection made while a page is being created is
        // recorded too.
        s_pageNotes = &m_notes;
        m_parent = FrameCreate(0, 0, 0, PageParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        // The frames go while s_pageNotes still points to m_notes, so a notification sent during
        // destruction has somewhere to go, and before the base fixture is torn down.
        FrameDestroy(m_parent);
        s_pageNotes = nullptr;
        PtTest::TearDown();
    }
    uint32_t Open(FrameProc proc) {
        m_page = FrameCreate(m_parent, 0, 0, proc, nullptr, nullptr);
        FrameSetRect(m_page, Vec2{0, 0}, Vec2{300, 200});
        IFrameLayoutPass();
        return m_page;
    }
    uint32_t List() const { return CtlViewGetPageFrame(FrameGetChild(m_page, 0)); }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        // The walk steps on from the code it has just read and stops when the list returns item 0.
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            codes.push_back(code);
            CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return codes;
    }
    uint32_t Row(uint32_t code) const { return CtlFrameListGetItemFrameId(List(), code); }
    // Child 1 is the row's in-party mark, and child 0 in NameColor its name line. The numbers are
    // written out because the row's constants are private to its own file; they must change
    // together.
    bool Marked(uint32_t code) const { return FrameIsShown(FrameGetChild(Row(code), 1)); }
    uint32_t NameColor(uint32_t code) const {
        uint32_t color = 0;
        CtlTextGetColor(FrameGetChild(Row(code), 0), &color);
        return color;
    }
    uint32_t Selection() const {
        // No test uses 99 as a code, so a page that leaves the value untouched cannot pass for one
        // with an empty selection, which answers 0.
        uint32_t selection = 99;
        FrameSendMessage(m_page, PT_SEARCH_PAGE_MSG_GET_SELECTION, &selection, nullptr);
        return selection;
    }
    void Press(uint32_t code, bool doubleClick) const {
        FrameMsgMouse mouse = {0, doubleClick ? 1u : 0u, 0, 0, 1, 1, 0};
        // Sent straight to the row's frame, so the test needs no cursor position that hits the
        // row.
        IFrameSend(IFrameGet(Row(code)), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    std::vector<std::string> Notes() {
        std::vector<std::string> notes;
        // The swap empties m_notes, so a call returns only what has arrived since the one before.
        notes.swap(m_notes);
        return notes;
    }
    static void AddHeroToPool(uint32_t hero, uint32_t primary) {
        CharCliHeroData data = {};
        data.hero = hero;
        data.level = 5;
        data.primary = primary;
        HeroDataAdd(&data);
    }

    uint32_t m_parent = 0;
    uint32_t m_page = 0;
    std::vector<std::string> m_notes;
};

TEST_F(PtSearchMemberListTest, HeroesRunByProfessionAndLaterOnesAreAppended) {
    // The entries probe the limits: hero 3 has no profession, hero 4 is one past the last, hero 7
    // is exactly on the last, and the id CHAR_HEROES is the first that cannot be listed.
    const struct {
        uint32_t hero;
        uint32_t primary;
    } pool[] = {{1, 3}, {2, 1}, {3, 0}, {4, 11}, {5, 1}, {7, 10}, {CHAR_HEROES, 1}};
    for (const auto& hero : pool)
        AddHeroToPool(hero.hero, hero.primary);
    Open(PtSearchHeroListProc);
    // Profession 1 gives 2 and 5 in pool order, profession 3 gives 1 and profession 10 gives 7.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{2, 5, 1, 7})) << "no profession, none past 10, none the party cannot take";
    // Hero 6 has profession 1 and would follow hero 5 if the page were opened now; arriving while
    // it is open, it goes to the end.
    AddHeroToPool(6, 1);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{2, 5, 1, 7, 6}));
}

TEST_F(PtSearchMemberListTest, AHeroInThePartyIsMarkedAndDimmed) {
    AddHeroToPool(2, 1);
    AddHeroToPool(3, 0);
    // Activated before the page opens, so the first mark comes from Refresh. The deactivation
    // below, which names agent 100 instead of the hero, tests the message path.
    HeroActivate(2, 100, 0, 0);
    Open(PtSearchHeroListProc);
    EXPECT_EQ(Selection(), 2u) << "the first row is selected at once";
    EXPECT_TRUE(Marked(2));
    EXPECT_EQ(NameColor(2), PT_SEARCH_COLOR_OWN_SELECTED);
    HeroDeactivate(100);
    EXPECT_FALSE(Marked(2));
    EXPECT_EQ(NameColor(2), PT_SEARCH_COLOR_SELECTED);
    // A hero the list leaves out comes and goes without a row.
    HeroActivate(3, 101, 0, 0);
    // Hero 3 has no profession and so no row; marking and unmarking it must neither fail nor add
    // one.
    HeroDeactivate(101);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{2}));
}

TEST_F(PtSearchMemberListTest, HenchmenOfTheOwnPartyAloneAreMarked) {
    BuildOwn(3, {LOCAL_PLAYER});
    Build(5, {20});
    for (uint32_t agent : {40u, 41u, 42u})
        CharCliHenchmanAdd(agent);
    // Agent 41 joins before the page opens and is marked by Refresh, while the later joins have to
    // arrive as messages.
    Henchman(3, 41);
    Open(PtSearchHenchmanListProc);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{40, 41, 42}));
    EXPECT_TRUE(Marked(41));
    // Agent 40 has a row, so only the check of the party number keeps it unmarked.
    Henchman(5, 40);
    EXPECT_FALSE(Marked(40)) << "another party's henchman";
    // The page compares the party with 0, although the own party was built as 3, so this also
    // checks that the client's messages name the own party as 0.
    Henchman(3, 42);
    EXPECT_TRUE(Marked(42));
    EXPECT_EQ(NameColor(42), PT_SEARCH_COLOR_OWN);
    // The first row is selected on opening and agent 40 is not in the own party, hence the plain
    // selected colour.
    EXPECT_EQ(NameColor(40), PT_SEARCH_COLOR_SELECTED);
    // Names party 3 and agent 42: that one mark has to go while the mark of 41 stays.
    Receive({447, 3, 42});
    EXPECT_FALSE(Marked(42));
    EXPECT_TRUE(Marked(41));
    CharCliHenchmanAdd(43);
    // Agent 40 is the selected row, so this also removes a row while it holds the selection.
    CharCliAgentForget(40);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{41, 42, 43}));
}

TEST_F(PtSearchMemberListTest, PressesSelectAndADoubleClickActivates) {
    BuildOwn(3, {LOCAL_PLAYER});
    for (uint32_t agent : {40u, 41u})
        CharCliHenchmanAdd(agent);
    Henchman(3, 41);
    Open(PtSearchHenchmanListProc);
    // Discards the note of the selection made on opening, so the list checked at the end starts
    // with the first press.
    Notes();
    Press(41, false);
    EXPECT_EQ(Selection(), 41u);
    EXPECT_EQ(NameColor(41), PT_SEARCH_COLOR_OWN_SELECTED);
    // A double click is the second press of two.
    Press(40, false);
    // This press requests no selection, so it adds only "activate" to the notes.
    Press(40, true);
    EXPECT_EQ(Selection(), 40u);
    EXPECT_EQ(NameColor(41), PT_SEARCH_COLOR_OWN) << "deselected, still in the party";
    EXPECT_EQ(NameColor(40), PT_SEARCH_COLOR_SELECTED);
    // Each change of selection gives two notes, the old row's clearing as 0 and then the new code.
    // The leading "select 0" is agent 40 losing the selection it had from the start.
    EXPECT_EQ(Notes(), (std::vector<std::string>{"select 0", "select 41", "select 0", "select 40", "activate"}))
        << "the first row was selected at once";
}

}  // namespace

// A hero's row shows the hero's description as its tooltip, beside the row on the side away from
// the screen's centre.
TEST_F(PtSearchMemberListTest, AHerosTooltipDescribesItAwayFromTheScreensCentre) {
    AddHeroToPool(2, 1);
    Open(PtSearchHeroListProc);
    const float rootWidth = FrameGetRootSize().x;
    // The page is 300 wide, so x 0 puts it against the left edge of the screen and rootWidth - 300
    // against the right edge.
    const struct {
        float pageX;
        bool tipRight;
    } cases[] = {{0, true}, {rootWidth - 300, false}};
    for (const auto& c : cases) {
        // The same row serves both cases, so the second passes only if its tooltip is anchored
        // anew after the page has moved.
        FrameSetRect(m_page, Vec2{c.pageX, 100}, Vec2{300, 200});
        IFrameLayoutPass();
        IFrameTooltipHover(IFrameGet(Row(2)));
        // The tooltip needs a layout pass of its own after the hover before its rectangle can be
        // compared.
        IFrameLayoutPass();
        const uint32_t tip = FrameGetTooltipFrame();
        ASSERT_TRUE(tip) << c.pageX;
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(tip, 0), &coded);
        EXPECT_EQ(std::wstring(coded.Ptr()), TextEncode(ConstHeroGetClientData(2)->text[2]));
        const MathRect& row = IFrameGet(Row(2))->rect.window;
        const MathRect& shown = IFrameGet(tip)->rect.window;
        // A tooltip without width could meet the comparisons below by its position alone. They
        // allow one unit of overlap with the row.
        ASSERT_GT(shown.x2, shown.x1);
        if (c.tipRight)
            EXPECT_GE(shown.x1, row.x2 - 1) << "left half: the tooltip stands at the row's right";
        else
            EXPECT_LE(shown.x2, row.x1 + 1) << "right half: the tooltip stands at the row's left";
        // Ends the hover, so the next case has to bring up its tooltip afresh.
        IFrameTooltipHover(nullptr);
    }
}
