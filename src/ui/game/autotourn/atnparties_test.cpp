// The tournament parties page: parties fed to the tournament client as the server sends them,
// listed as opponent pairs or a plain list by stage, the rows' texts and colours, the categories'
// remembered open state, the instance list, the view-mode preference, a vanished tournament, and
// seeded match records laid out and drawn.
#include "ui/game/autotourn/atnparties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/download/dnarchive_test.h"
#include "client/mission/missionmsg_test.h"
#include "client/pref/pref_test.h"
#include "client/pref/prefint.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/autotourn/atnpartiesint.h"
#include "ui/game/gmapi.h"
#include "ui/uictldropmenu.h"
#include "ui/uictlgroupheader.h"

namespace {

// Sent in the tournament records and handed to the page by Open, so the page finds what the test
// sent only while both use this id.
const uint32_t TOURN = 3;
const uint32_t INSTANCE = 2;
// SendParty turns a negative opponent into 0xFFFF, which names no party of the instance.
const int32_t NONE = -1;

// One party as the server sends it.
struct Party {
    // The defaults let a case name only what it varies: {L"A", 1} is party A with opponent 1,
    // status 1 and still in play.
    Party(const wchar_t* name_ = L"", int32_t opponent_ = NONE, uint32_t status_ = 1, uint32_t inPlay_ = 1)
        : name(name_), opponent(opponent_), status(status_), inPlay(inPlay_) {}
    std::wstring name;
    // The opponent is named by its place in the order of sending, counted from 0. In {A, 1}, {B,
    // 0} the two name each other.
    int32_t opponent = NONE;
    uint32_t status = 1;
    // 0 marks a party that is out. The plain list of category 1 drops it, while category 2 keeps
    // it.
    uint32_t inPlay = 1;
    std::wstring tag;
    uint32_t rank = 0;
    // Two sets of the same six numbers: the rows of category 2 show a, those of category 1 show b.
    // SendParty puts a into values 2 to 7 and b into values 8 to 13.
    uint32_t a[6] = {};
    uint32_t b[6] = {};
};

// A text field of `chars` characters as the record holds it: two UTF-16 units a word.
void AppendText(std::vector<uint32_t>* words, const std::wstring& text, uint32_t chars) {
    // Starts out zeroed, so a short text is padded with zeros. The count must be even, or the last
    // character would have no word.
    std::vector<uint32_t> field(chars / 2);
    // Stops one unit early, so the field ends in a zero even when the text is too long. "ABC" in a
    // field of 6 becomes 0x00420041, 0x00000043, 0.
    for (size_t i = 0; i < text.size() && i + 1 < chars; ++i)
        field[i / 2] |= uint32_t(uint16_t(text[i])) << (16 * (i % 2));
    words->insert(words->end(), field.begin(), field.end());
}

// The record of one match with the party's values 1 to 17 (the wire swaps values 6 and 7, and 12
// and 13).
void SendParty(const Party& party) {
    // Slot 0 stays unused, so that v[n] is value n of the record.
    uint32_t v[18] = {};
    v[1] = party.opponent < 0 ? 0xFFFF : uint32_t(party.opponent);
    for (uint32_t i = 0; i < 6; ++i) {
        v[2 + i] = party.a[i];
        v[8 + i] = party.b[i];
    }
    v[14] = party.rank;
    v[15] = party.inPlay;
    v[16] = party.status;
    std::vector<uint32_t> words = {0x177, 0};
    AppendText(&words, party.name, 64);
    AppendText(&words, party.tag, 6);
    // The swap concerns the last two numbers of each set: a[4] is value 6 but goes out after a[5],
    // value 7, and b[4] and b[5] likewise as values 12 and 13. Sent in plain order, the score and
    // the number shown beside it would change places.
    const uint32_t order[17] = {1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 13, 12, 14, 15, 16, 17};
    for (uint32_t value : order)
        words.push_back(v[value]);
    MissionTestReceive(words);
}

// The match records built here name neither tournament nor instance. The 0x178 record that follows
// them does, so it has to come last. An empty list sends that record alone, which gives an
// instance without parties.
void SendParties(const std::vector<Party>& parties, uint32_t instance = INSTANCE) {
    for (const Party& party : parties)
        SendParty(party);
    MissionTestReceive({0x178, TOURN, instance, 1});
}

// The tournament's record: format kind 0 with progress total and done, type, instance count and
// period at the values the page reads.
void SendTournament(uint32_t period, uint32_t done, uint32_t total = 4, uint32_t instances = 3, uint32_t type = 0,
                    uint32_t msg = 0x170) {
    // The record has 24 words: the message, the tournament id and 22 fields, the same count the
    // fuzz case uses. Passing 0x173 as the message sends the same fields for a tournament the
    // client already has, as the instance list test does with the page open.
    std::vector<uint32_t> words = {msg, TOURN, 2, 5000, 0, 0, total, done, 600};
    for (uint32_t i = 4; i <= 13; ++i)
        words.push_back(i == 4 ? type : i == 5 ? instances : 0);
    words.insert(words.end(), {0, period, 0, 0, 0});
    MissionTestReceive(words);
}

// Periods and progress of the stages.
const uint32_t PERIOD_REGISTRATION = 1;
// Within this period the progress picks the stage. Of 4 in total, 0 done lists category 1 alone, 2
// done lists categories 1 and 2, and 4 done lists category 2 alone.
const uint32_t PERIOD_PLAY = 3;

// Declared early because SetUp passes it to FrameCreate, while its body needs the complete fixture
// for s_notes.
uint32_t HostProc(const FrameMsgHdr* hdr, void* data, void* result);

// The values of the view-mode menu's entries, as the page adds them.
std::vector<uintptr_t> s_menuValues;

// Pushed onto the page's menu with FramePushClass. It notes the value of each added entry and
// passes the message on, so the menu goes on working as usual.
uint32_t MenuRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_CTL_DROP_MENU_MSG_ADD)
        s_menuValues.push_back(static_cast<const UiCtlDropMenuAdd*>(data)->value);
    return FrameDefProc(hdr, data, result);
}

// The coded texts of the instance list's items, as the page adds them.
std::vector<std::wstring> s_instanceTexts;

// Pushed onto the instance list after the page is open, so it sees only later fills. Emptying the
// record on a clear keeps it equal to the list's present contents; otherwise a second fill would
// be appended to the first.
uint32_t InstanceRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == CTL_DROPLIST_MSG_CLEAR)
        s_instanceTexts.clear();
    else if (hdr->msgId == CTL_DROPLIST_MSG_ADD_ITEM)
        s_instanceTexts.push_back(static_cast<const CtlDropListAdd*>(data)->text);
    return FrameDefProc(hdr, data, result);
}

// Sets up preferences, frames and a test device around a host frame that plays the dialog. A test
// sends records to the client, calls Open, and then reads the result from the tree of child
// frames: list, categories, rows, columns. Texts are compared in coded form, so the tests depend
// on text ids and arguments and not on wording.
class AtnPartiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_archive.emplace(L"atnparties.dat");
        PrefTestInitializeOnce();
        // Has to precede the PrefSetValue below, since the stored value differs from the client
        // value: pairs are 0 for the client and 1 in the account.
        PrefSetMappingProc(PREF_VALUE_AUTO_TOURN_PARTY_SORT, Choices);
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(TIME_FILE_TIME_2001 + 1000000000ull, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_device = m_ddi.CreateDevice();
        // The preferences live as long as the program: each test starts from pairs and open categories.
        PrefSetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT, ATN_VIEW_MODE_PAIRS);
        // The flag of a category is its number less one, and 1 means closed: flag 0 belongs to
        // category 1, flag 1 to category 2.
        PrefSetFlag(0, 0);
        PrefSetFlag(1, 0);
        // HostProc is a plain function and reaches the running test's list through this static
        // pointer. It is set before the host exists, so no notification is missed.
        s_notes = &m_notes;
        m_host = FrameCreate(0, 0, 0, HostProc, nullptr, nullptr);
    }
    void TearDown() override {
        // Cleared before the frames go, so that nothing they send while being destroyed is
        // recorded.
        s_notes = nullptr;
        // The frames go first, while the device, the property context and the archive they were
        // set up with still stand. Those follow, the archive last.
        FrameDestroy(m_host);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        HandleClose(m_device);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        PrefSetMappingProc(PREF_VALUE_AUTO_TOURN_PARTY_SORT, nullptr);
        m_archive.reset();
    }
    // A mapping proc receives no preference id, so this one fills it in for GmGetPrefChoices.
    static void Choices(const PrefMapping** table, uint32_t* count) {
        GmGetPrefChoices(PREF_VALUE_AUTO_TOURN_PARTY_SORT, table, count);
    }

    // Opens the page as the dialog does: the tournament, its instance, the stored view mode, then
    // the parties.
    void Open(uint32_t instance = INSTANCE, bool back = true) {
        // Only the latest page is remembered. A test that opens several destroys each one before
        // the next Open; a page still open at the end goes with its host in TearDown.
        m_page = FrameCreate(m_host, 0, 0, AtnViewPartiesProc, nullptr, nullptr);
        Send(ATN_PARTIES_MSG_SHOW_BACK, back);
        Send(ATN_PARTIES_MSG_SET_TOURNAMENT, TOURN);
        Send(ATN_PARTIES_MSG_TOURN_CHANGED, 0);
        Send(ATN_PARTIES_MSG_SET_INSTANCE, instance);
        // The message also stores the mode it receives, so a test chooses the mode by setting the
        // preference before Open, not by a separate argument.
        Send(ATN_PARTIES_MSG_SET_VIEW_MODE, PrefGetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT));
        Send(ATN_PARTIES_MSG_REFRESH, 0);
    }
    void Send(uint32_t msgId, uintptr_t value) const {
        FrameSendMessage(m_page, msgId, reinterpret_cast<void*>(value), nullptr);
    }
    uint32_t List() const { return FrameGetChild(m_page, ATN_PARTIES_CHILD_LIST); }
    // The categories sit one level deeper than the list's child: that child is a view, and its
    // page frame holds them.
    uint32_t Categories() const { return CtlViewGetPageFrame(FrameGetChild(List(), ATN_PARTY_LIST_CHILD_CATEGORIES)); }
    // Collects the children in sibling order, the order in which the tests expect categories and
    // rows. A frame id of 0 ends the walk, so a list without children gives an empty vector.
    static std::vector<uint32_t> Items(uint32_t list) {
        std::vector<uint32_t> frames;
        for (uint32_t frame = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); frame;
             frame = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, frame))
            frames.push_back(frame);
        return frames;
    }
    // A category's child code is its number, so {1, 2} means that both lists are present and
    // category 1 comes first.
    std::vector<uint32_t> CategoryCodes() const {
        std::vector<uint32_t> codes;
        for (uint32_t frame : Items(Categories()))
            codes.push_back(FrameGetChildCode(frame));
        return codes;
    }
    uint32_t Category(uint32_t code) const { return CtlFrameListGetItemFrameId(Categories(), code); }
    std::vector<uint32_t> Rows(uint32_t category) const {
        return Items(FrameGetChild(Category(category), ATN_PARTY_CATEGORY_CHILD_ROWS));
    }
    // Returns the text before it is decoded, to be compared with TextEncode or TextEncodeArgs. An
    // empty array holds no terminator to read up to, so it is turned into an empty string.
    static std::wstring Coded(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    static std::wstring Column(uint32_t row, uint32_t code) { return Coded(FrameGetChild(row, code)); }
    // A row as "name:state": the party it names in play, and its state as its margins tell it (the
    // upper row of a pair 0, the lower 1, a single row 4).
    static std::wstring Named(uint32_t row) {
        std::wstring coded = Column(row, ATN_PARTY_ROW_CHILD_NAME);
        MathRect margins = FrameGetNonClientMargins(row);
        // The left margin is tested first, so the bottom margin counts only for rows of a pair. A
        // left margin other than 0 with a bottom margin of 4 gives 0, the upper row; with a bottom
        // margin of 0 it gives 1, the lower row.
        uint32_t state = margins.x1 == 0 ? 4 : margins.y2 > 0 ? 0 : 1;
        // The coded name is not taken apart. Each known name is encoded the way the page does it,
        // as a segment within text 64873, and compared. A party with both tag and rank is built
        // from other texts, so it matches none and comes out as "?".
        for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"}) {
            const wchar_t* plain = TextEncodeArgs(8, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
            if (coded == TextEncodeArgs(64873, TEXT_PARAM_SEG1, plain, TEXT_PARAM_END))
                return std::wstring(name) + L":" + std::to_wstring(state);
        }
        return L"?:" + std::to_wstring(state);
    }
    std::vector<std::wstring> Names(uint32_t category) const {
        std::vector<std::wstring> names;
        for (uint32_t row : Rows(category))
            names.push_back(Named(row));
        return names;
    }
    void LayOutAndDraw() const {
        // The page needs its size before the layout pass, and the layout before the content pass,
        // which makes the models LayerModels counts. Tests that read only texts, margins or
        // visibility do without this call. The layout test relies on the width of 700.
        FrameSetRect(m_page, Vec2{0, 0}, Vec2{700, 500});
        IFrameLayoutPass();
        IFrameContentPass(0.0001f);
    }
    // The models a frame's content layer holds after drawing.
    static uint32_t LayerModels(uint32_t frame, uint32_t layer) {
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(frame), layer, &models);
        return models.Count();
    }

    static inline std::vector<std::pair<uint32_t, uintptr_t>>* s_notes = nullptr;
    // Pairs of notification id and value in order of arrival. They pile up over the whole test, so
    // a test that compares the full list clears it first.
    std::vector<std::pair<uint32_t, uintptr_t>> m_notes;
    uint32_t m_host = 0;
    uint32_t m_page = 0;

    friend uint32_t HostProc(const FrameMsgHdr* hdr, void* data, void* result);

private:
    // Optional, so that SetUp and TearDown decide when the archive opens and closes, instead of
    // the fixture's constructor and destructor.
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// The dialog's part: it hears the page's notifications.
uint32_t HostProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The pointer is null outside a running test and during TearDown; a notification that arrives
    // then is passed on without being recorded.
    if (hdr->msgId == FRAME_MSG_NOTIFY && AtnPartiesTest::s_notes) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        AtnPartiesTest::s_notes->emplace_back(note.notifyId, note.value);
    }
    return FrameDefProc(hdr, data, result);
}

// Two parties form a pair when each names the other, unless both have status 5; one of them with
// status 5 still pairs. Pairs are listed before single parties: with A alone and B and C naming
// each other, the rows are B, C, A although A was sent first.
TEST_F(AtnPartiesTest, MutualOpponentsPairUpAndTheRestListSingle) {
    const struct {
        const char* what;
        std::vector<Party> parties;
        std::vector<std::wstring> rows;
    } cases[] = {
        {"mutual 0 and 1, single 2", {{L"A", 1}, {L"B", 0}, {L"C", NONE}}, {L"A:0", L"B:1", L"C:4"}},
        {"one-way opponents", {{L"A", 1}, {L"B", 2}, {L"C", NONE}}, {L"A:4", L"B:4", L"C:4"}},
        {"a pair both of status 5", {{L"A", 1, 5}, {L"B", 0, 5}}, {L"A:4", L"B:4"}},
        {"one of status 5 still pairs", {{L"A", 1, 5}, {L"B", 0, 2}}, {L"A:0", L"B:1"}},
        {"an opponent naming no party, or itself", {{L"A", 7}, {L"B", 1}, {L"C", NONE}}, {L"A:4", L"B:4", L"C:4"}},
        {"a later pair first, then the single", {{L"A", NONE}, {L"B", 2}, {L"C", 1}}, {L"B:0", L"C:1", L"A:4"}},
    };
    for (const auto& c : cases) {
        // With nothing done yet there is just category 1, so each party appears once and the rows
        // can be compared as one list.
        SendTournament(PERIOD_PLAY, 0);
        SendParties(c.parties);
        Open();
        EXPECT_EQ(CategoryCodes(), std::vector<uint32_t>{1}) << c.what;
        EXPECT_EQ(Names(1), c.rows) << c.what;
        FrameDestroy(m_page);
    }
}

TEST_F(AtnPartiesTest, PairsAlternateTheirBandAndOnlyUpperRowsDrawIt) {
    SendTournament(PERIOD_PLAY, 0);
    // A with B and C with D form pairs, and E stays single, which makes five rows: upper, lower,
    // upper, lower, single.
    SendParties({{L"A", 1}, {L"B", 0}, {L"C", 3}, {L"D", 2}, {L"E", NONE}});
    Open();
    LayOutAndDraw();
    std::vector<uint32_t> rows = Rows(1);
    ASSERT_EQ(rows.size(), 5u);
    // Layer 0 holds the band and layer 2 the marker. Rows 0 and 2, the upper rows, have one model
    // in each; the lower rows and E have none.
    const uint32_t bands[] = {1, 0, 1, 0, 0};
    const uint32_t markers[] = {1, 0, 1, 0, 0};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(LayerModels(rows[i], 0), bands[i]) << i;
        EXPECT_EQ(LayerModels(rows[i], 2), markers[i]) << i;
    }
    // A bottom margin above 0 is also what Named takes as the sign of an upper row.
    EXPECT_EQ(FrameGetNonClientMargins(rows[2]).y2, 4.0f) << "the second pair's upper row";
}

// Registration shows category 0 without header or score column. After that the progress decides: 0
// of 4 gives category 1, 2 of 4 gives both, and 4 of 4 gives category 2, whose rows are grey only
// in the middle case, where category 1 stands above it.
TEST_F(AtnPartiesTest, StagesChooseTheCategoriesAndTheColumns) {
    const struct {
        uint32_t period, done;
        uint32_t mode;
        std::vector<uint32_t> categories;
        bool columns;
        uint32_t lastColor;  // of the last category's rows: grey for all parties while playing
    } cases[] = {
        {PERIOD_REGISTRATION, 2, ATN_VIEW_MODE_PAIRS, {0}, false, 0xFFF0F0F0},
        {PERIOD_PLAY, 0, ATN_VIEW_MODE_PAIRS, {1}, true, 0xFFF0F0F0},
        {PERIOD_PLAY, 2, ATN_VIEW_MODE_PAIRS, {1, 2}, true, 0xFFA0A0A0},
        {PERIOD_PLAY, 4, ATN_VIEW_MODE_PLAIN, {2}, true, 0xFFF0F0F0},
    };
    for (const auto& c : cases) {
        SendTournament(c.period, c.done);
        SendParties({{L"A", 1}, {L"B", 0, 1, 0}});
        PrefSetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT, c.mode);
        Open();
        EXPECT_EQ(CategoryCodes(), c.categories) << c.period << " " << c.done;
        // The first category is enough for the columns, since whether they show depends on the
        // stage.
        uint32_t first = Rows(c.categories[0])[0];
        EXPECT_EQ(FrameIsShown(FrameGetChild(first, ATN_PARTY_ROW_CHILD_SCORE)), c.columns);
        EXPECT_EQ(FrameIsShown(FrameGetChild(Category(c.categories[0]), ATN_PARTY_CATEGORY_CHILD_HEADER)),
                  c.categories[0] != 0);
        uint32_t color = 0;
        // The row read here is A, which is still in play, so a grey name comes from the category
        // and stage and not from the party being out.
        CtlTextGetColor(FrameGetChild(Rows(c.categories.back())[0], ATN_PARTY_ROW_CHILD_NAME), &color);
        EXPECT_EQ(color, c.lastColor) << c.period << " " << c.done;
        FrameDestroy(m_page);
    }
}

TEST_F(AtnPartiesTest, WhilePlayingAllPartiesAreGreyAndOutPartiesLeaveThePlainInPlayList) {
    SendTournament(PERIOD_PLAY, 2);
    // B is out but has the same status as A, so its absence from category 1 is due to the in-play
    // value alone.
    SendParties({{L"A", NONE}, {L"B", NONE, 1, 0}});
    PrefSetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT, ATN_VIEW_MODE_PLAIN);
    Open();
    LayOutAndDraw();
    EXPECT_EQ(Names(1), std::vector<std::wstring>{L"A:4"});
    EXPECT_EQ(Names(2), (std::vector<std::wstring>{L"A:4", L"B:4"}));
    uint32_t color = 0;
    // Row 1 of category 2 is B. Here the status column is read, where the stage test reads the
    // name, so the grey is seen to cover more than one column.
    CtlTextGetColor(FrameGetChild(Rows(2)[1], ATN_PARTY_ROW_CHILD_STATUS), &color);
    EXPECT_EQ(color, 0xFFA0A0A0u);
    CtlTextGetColor(FrameGetChild(Rows(1)[0], ATN_PARTY_ROW_CHILD_NAME), &color);
    EXPECT_EQ(color, 0xFFF0F0F0u);
    EXPECT_EQ(LayerModels(Rows(1)[0], 0), 0u) << "a plain row has no band";
}

// The account's values run opposite to the client's: stored 0 is the plain list, client value 1,
// and stored 1 is pairs, client value 0. A stored value outside the table, such as 7, reads as the
// default, the plain list.
TEST_F(AtnPartiesTest, TheStoredViewModeChoosesPairsOrAPlainList) {
    const struct {
        uint32_t stored;
        uint32_t mode;
        std::vector<std::wstring> rows;
    } cases[] = {
        {0, ATN_VIEW_MODE_PLAIN, {L"A:4", L"B:4"}},
        {1, ATN_VIEW_MODE_PAIRS, {L"A:0", L"B:1"}},
        {7, ATN_VIEW_MODE_PLAIN, {L"A:4", L"B:4"}},
    };
    SendTournament(PERIOD_PLAY, 0);
    SendParties({{L"A", 1}, {L"B", 0}});
    for (const auto& c : cases) {
        // Loads the value as the account holds it. PrefSetValue takes the client value instead,
        // and would make 0 mean pairs.
        IPrefLoadStoredValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT, c.stored);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT), c.mode) << c.stored;
        Open();
        EXPECT_EQ(Names(1), c.rows) << c.stored;
        FrameDestroy(m_page);
    }
    Open();
    Send(ATN_PARTIES_MSG_SET_VIEW_MODE, ATN_VIEW_MODE_PAIRS);
    EXPECT_EQ(IPrefStoredValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT), 1u);
    Send(ATN_PARTIES_MSG_SET_VIEW_MODE, ATN_VIEW_MODE_PLAIN);
    EXPECT_EQ(IPrefStoredValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT), 0u) << "choosing the plain list stores 0";
    // The rows are read after a refresh, when the page lists the parties anew in the mode last
    // set.
    Send(ATN_PARTIES_MSG_REFRESH, 0);
    EXPECT_EQ(Names(1), (std::vector<std::wstring>{L"A:4", L"B:4"}));
}

// The score is padded to three digits and longer ones stay whole: 7 shows as 007 and 70000 as
// 70000. The largest 32-bit value has to appear as 4294967295, which shows that it is formatted as
// unsigned. Statuses 11 and 14 share text 100298, which a header also uses for a category that has
// no name.
TEST_F(AtnPartiesTest, RowsShowPositionRecordScoreStatusAndRank) {
    const struct {
        uint32_t score;
        const wchar_t* digits;
        uint32_t status;
        uint32_t statusText;
    } cases[] = {
        {7, L"007", 1, 61760},
        {70000, L"70000", 13, 63247},
        {0, L"000", 11, 100298},
        {4294967295u, L"4294967295", 14, 100298},
    };
    for (const auto& c : cases) {
        SendTournament(PERIOD_PLAY, 2);
        Party party = {L"A", NONE, c.status};
        party.tag = L"TG";
        party.rank = 3;
        for (uint32_t i = 0; i < 6; ++i) {
            // Each number differs from the others, so a column that reads the wrong index or the
            // wrong set shows a different value.
            party.a[i] = 10 + i;
            party.b[i] = 20 + i;
        }
        // Index 4 is the score. Index 5 keeps 15 or 25 and appears beside it, so a mistake in the
        // wire's swap of the two would show.
        party.a[4] = c.score;
        party.b[4] = c.score;
        SendParties({party});
        PrefSetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT, ATN_VIEW_MODE_PLAIN);
        Open();
        for (uint32_t category : {1u, 2u}) {
            uint32_t row = Rows(category)[0];
            // Category 1 shows the party's b numbers, category 2 its a numbers.
            const uint32_t* x = category == 1 ? party.b : party.a;
            EXPECT_EQ(Column(row, ATN_PARTY_ROW_CHILD_SCORE),
                      TextEncodeArgs(59855, TEXT_PARAM_NUM1, x[5], TEXT_PARAM_STR1, c.digits, TEXT_PARAM_END))
                << c.score;
            // The first number is a sum. In category 2 it is 13 + 10 = 23, followed by 11 and 12;
            // in category 1 it is 23 + 20 = 43, followed by 21 and 22.
            EXPECT_EQ(Column(row, ATN_PARTY_ROW_CHILD_RECORD),
                      TextEncodeArgs(59857, TEXT_PARAM_NUM1, x[3] + x[0], TEXT_PARAM_NUM2, x[1], TEXT_PARAM_NUM3, x[2],
                                     TEXT_PARAM_END));
            EXPECT_EQ(Column(row, ATN_PARTY_ROW_CHILD_STATUS), TextEncode(c.statusText)) << c.status;
            EXPECT_EQ(Column(row, ATN_PARTY_ROW_CHILD_POSITION), TextEncodeArgs(4, TEXT_PARAM_NUM1, 1, TEXT_PARAM_END));
            // The texts are nested: the tag is joined to the name first, and the result becomes
            // the segment of the text that adds the rank.
            const wchar_t* name = TextEncodeArgs(2654, TEXT_PARAM_STR1, L"A", TEXT_PARAM_STR2, L"TG", TEXT_PARAM_END);
            EXPECT_EQ(Column(row, ATN_PARTY_ROW_CHILD_NAME),
                      TextEncodeArgs(61757, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, 3, TEXT_PARAM_END));
        }
        FrameDestroy(m_page);
    }
}

// The open state is kept in the preference flags and not in the frames, so it outlasts a refresh.
// Closing category 2 sets flag 1 and leaves flag 0, and with it category 1, alone.
TEST_F(AtnPartiesTest, AClosedCategoryIsRememberedAcrossRefreshes) {
    SendTournament(PERIOD_PLAY, 2);
    SendParties({{L"A", NONE}});
    Open();
    uint32_t header = FrameGetChild(Category(2), ATN_PARTY_CATEGORY_CHILD_HEADER);
    // Sent on behalf of the header, as if the user had clicked it; the value 0 means closed and 1
    // open.
    FrameNotify(header, UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(1), 1u);
    EXPECT_EQ(PrefGetFlag(0), 0u);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(Category(2), ATN_PARTY_CATEGORY_CHILD_ROWS)));
    Send(ATN_PARTIES_MSG_REFRESH, 0);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(Category(2), ATN_PARTY_CATEGORY_CHILD_ROWS)));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(Category(1), ATN_PARTY_CATEGORY_CHILD_ROWS)));
    // The header is looked up again, because the refresh lists the categories anew and may have
    // replaced the frame.
    FrameNotify(FrameGetChild(Category(2), ATN_PARTY_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 1,
                nullptr);
    EXPECT_EQ(PrefGetFlag(1), 0u);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(Category(2), ATN_PARTY_CATEGORY_CHILD_ROWS)));
}

// A plain function of stage and category, so no fixture is needed. Category 1 keeps its text,
// while category 2 reads 73509 during play and 73508 otherwise. Category 0 has no name of its own,
// which does not show, since its header stays hidden.
TEST(AtnPartiesCategory, HeadersNameTheCategoryByStage) {
    const struct {
        uint32_t stage, category, text;
    } cases[] = {
        {1, 1, 73507}, {2, 1, 73507}, {2, 2, 73509}, {3, 2, 73508}, {1, 2, 73508}, {2, 0, 100298}, {2, 3, 100298},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtnCategoryHeaderText(c.stage, c.category), c.text) << c.stage << " " << c.category;
}

TEST_F(AtnPartiesTest, AnInstanceWithoutPartiesShowsOnlyTheMessage) {
    const struct { uint32_t period, text; } cases[] = {{PERIOD_REGISTRATION, 61758}, {PERIOD_PLAY, 61759}};
    for (const auto& c : cases) {
        SendTournament(c.period, 1);
        SendParties({}, INSTANCE);
        Open();
        uint32_t message = FrameGetChild(List(), ATN_PARTY_LIST_CHILD_MESSAGE);
        EXPECT_TRUE(FrameIsShown(message));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(List(), ATN_PARTY_LIST_CHILD_CATEGORIES)));
        // The message is a view like the categories, so its text is found in the page frame and
        // not in the child itself.
        EXPECT_EQ(Coded(CtlViewGetPageFrame(message)), TextEncode(c.text));
        FrameDestroy(m_page);
    }
}

TEST_F(AtnPartiesTest, TheInstanceListMarksTheRegisteredInstanceAndReportsAChoice) {
    SendTournament(PERIOD_PLAY, 0);
    // Registers for instance 2, the one item that then gets text 63060 in place of 63059.
    MissionTestReceive({0x174, TOURN, 2, 1, 'E'});
    Open(3);
    uint32_t list = FrameGetChild(m_page, ATN_PARTIES_CHILD_INSTANCES);
    FramePushClass(list, InstanceRecorderProc, 0);
    // The list was already filled by Open, before the recorder was pushed. Setting the same
    // tournament again makes the page refill it where the recorder can see.
    Send(ATN_PARTIES_MSG_SET_TOURNAMENT, TOURN);
    std::vector<std::wstring> expected;
    for (uint32_t i = 1; i <= 3; ++i)
        expected.push_back(TextEncodeArgs(i == 2 ? 63060 : 63059, TEXT_PARAM_NUM1, i, TEXT_PARAM_END));
    EXPECT_EQ(s_instanceTexts, expected);
    // Items count from 0 and instances from 1, so instance 3 is item 2. The choice of item 1 below
    // is reported as instance 2 for the same reason.
    EXPECT_EQ(CtlDropListGetSelection(list), 2u);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(m_page, ATN_PARTIES_CHILD_VIEW_MODE)));
    FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTED, 1, nullptr);
    EXPECT_EQ(m_notes.back(), (std::pair<uint32_t, uintptr_t>{ATN_PARTIES_NOTIFY_INSTANCE, 2}));
    // Goes back to registration with two instances. In that period both items use text 63454, so
    // instance 2 is no longer marked.
    SendTournament(PERIOD_REGISTRATION, 0, 4, 2, 0, 0x173);
    Send(ATN_PARTIES_MSG_TOURN_CHANGED, 0);
    EXPECT_EQ(s_instanceTexts, (std::vector<std::wstring>{TextEncodeArgs(63454, TEXT_PARAM_NUM1, 1, TEXT_PARAM_END),
                                                          TextEncodeArgs(63454, TEXT_PARAM_NUM1, 2, TEXT_PARAM_END)}));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(m_page, ATN_PARTIES_CHILD_VIEW_MODE))) << "no view mode in registration";
    // The largest count the field can carry. Each instance up to the cap gets one item, so without
    // the cap the fill would run over four billion times.
    SendTournament(PERIOD_REGISTRATION, 0, 4, 0xFFFFFFFF, 0, 0x173);
    Send(ATN_PARTIES_MSG_TOURN_CHANGED, 0);
    EXPECT_EQ(s_instanceTexts.size(), 64u) << "a count beyond what the client keeps is capped";
}

TEST_F(AtnPartiesTest, ButtonsAndTheViewModeMenuReportToTheDialog) {
    SendTournament(PERIOD_PLAY, 0);
    Open();
    uint32_t menu = FrameGetChild(m_page, ATN_PARTIES_CHILD_VIEW_MODE);
    FramePushClass(menu, MenuRecorderProc, 0);
    // The vector outlives a single test, so it is emptied before the entries are counted.
    s_menuValues.clear();
    uint32_t button = 0;
    FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button, nullptr);
    ASSERT_TRUE(button);
    EXPECT_TRUE(FrameHasTooltip(button));
    const uint32_t BUTTON_NOTIFY_OPENED = 7;
    // The entries are added when the button reports that it has opened, so the recorder gets
    // nothing to note before this. The plain list, the default, comes first.
    FrameNotify(button, BUTTON_NOTIFY_OPENED, 0, nullptr);
    EXPECT_EQ(s_menuValues, (std::vector<uintptr_t>{ATN_VIEW_MODE_PLAIN, ATN_VIEW_MODE_PAIRS}));
    // Drops whatever opening the page and the menu may have sent, since the full list is compared
    // below.
    m_notes.clear();
    FrameNotify(menu, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, ATN_VIEW_MODE_PLAIN, nullptr);
    FrameNotify(FrameGetChild(m_page, ATN_PARTIES_CHILD_BACK), CTLBTN_NOTIFY_CLICK, 0, nullptr);
    FrameNotify(FrameGetChild(m_page, ATN_PARTIES_CHILD_CLOSE), CTLBTN_NOTIFY_CLICK, 0, nullptr);
    EXPECT_EQ(m_notes, (std::vector<std::pair<uint32_t, uintptr_t>>{
                           {ATN_PARTIES_NOTIFY_VIEW_MODE, ATN_VIEW_MODE_PLAIN},
                           {ATN_PARTIES_NOTIFY_BACK, 0},
                           {ATN_PARTIES_NOTIFY_CLOSE, 0},
                       }));
    Send(ATN_PARTIES_MSG_SHOW_BACK, 0);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(m_page, ATN_PARTIES_CHILD_BACK)));
}

// The detail panel and the title row stand at the top, the buttons at the bottom right, at least
// 120 wide, and the party list between them.
TEST_F(AtnPartiesTest, ThePageLaysOutTitleListAndButtonsFromTopToBottom) {
    SendTournament(PERIOD_PLAY, 0);
    SendParties({{L"A", NONE}});
    Open();
    LayOutAndDraw();
    // Turns a child's position and size into corners. Here y grows upward, so y1 is the lower edge
    // and a button with y1 of 0 stands at the bottom of the page.
    auto rect = [&](uint32_t code) {
        Vec2 position = {}, size = {}, parent = {};
        uint32_t flags = 0;
        FrameGetRects(FrameGetChild(m_page, code), &position, &size, &parent, &flags);
        return MathRect{position.x, position.y, position.x + size.x, position.y + size.y};
    };
    MathRect close = rect(ATN_PARTIES_CHILD_CLOSE), back = rect(ATN_PARTIES_CHILD_BACK);
    MathRect list = rect(ATN_PARTIES_CHILD_LIST), title = rect(ATN_PARTIES_CHILD_TITLE);
    MathRect instances = rect(ATN_PARTIES_CHILD_INSTANCES), menu = rect(ATN_PARTIES_CHILD_VIEW_MODE);
    EXPECT_EQ(close.x2, 700.0f);
    EXPECT_EQ(close.y1, 0.0f);
    EXPECT_GE(close.x2 - close.x1, 120.0f);
    EXPECT_EQ(back.x2, close.x1) << "back stands left of close";
    EXPECT_GT(list.y1, close.y2) << "a font height above the buttons";
    EXPECT_LE(list.y2, title.y1);
    // The title row from the right: the view-mode menu touches the page's edge at 700, the
    // instance list touches the menu, and the title starts at the left edge.
    EXPECT_EQ(menu.x2, 700.0f);
    EXPECT_EQ(instances.x2, menu.x1);
    EXPECT_EQ(title.x1, 0.0f);
}

TEST_F(AtnPartiesTest, AVanishedTournamentAsksToGoBackOrToClose) {
    for (bool back : {true, false}) {
        // Sent anew in each round, because the 0x171 record below takes the tournament away from
        // the client.
        SendTournament(PERIOD_PLAY, 0);
        Open(INSTANCE, back);
        m_notes.clear();
        // Removes the tournament while the page is open. Both messages that follow find it
        // missing, and each asks the dialog once, so two equal notes are expected. Whether they
        // ask to go back or to close depends on the back button being shown.
        MissionTestReceive({0x171, TOURN});
        Send(ATN_PARTIES_MSG_REFRESH, 0);
        Send(ATN_PARTIES_MSG_TOURN_CHANGED, 0);
        uint32_t expected = back ? ATN_PARTIES_NOTIFY_BACK : ATN_PARTIES_NOTIFY_CLOSE;
        EXPECT_EQ(m_notes, (std::vector<std::pair<uint32_t, uintptr_t>>{{expected, 0}, {expected, 0}})) << back;
        FrameDestroy(m_page);
    }
}

TEST_F(AtnPartiesTest, TheTitleFollowsThePeriod) {
    // Has to match what SendTournament sends below: format kind 0, a total of 4 and 1 done. If
    // those defaults change, this must change with them.
    const ConstTournament format = {0, 4, 1};
    const std::wstring played =
        TextEncodeArgs(73505, TEXT_PARAM_SEG1, ConstTournamentGetFormatText(&format), TEXT_PARAM_END);
    const struct {
        uint32_t period;
        std::wstring title;
    } cases[] = {{0, TextEncode(59860)},
                 {5, TextEncode(59860)},
                 {PERIOD_REGISTRATION, TextEncode(59858)},
                 {PERIOD_PLAY, played}};
    for (const auto& c : cases) {
        SendTournament(c.period, 1);
        Open();
        EXPECT_EQ(Coded(FrameGetChild(m_page, ATN_PARTIES_CHILD_TITLE)), c.title) << c.period;
        FrameDestroy(m_page);
    }
}

// A fuzz case: the tournament's fields 1 to 22 as the server sends them (period, progress, type
// and instance count among them), then parties, each its 17 values, name and tag.
const size_t FUZZ_TOURN_WORDS = 22;
// One party takes 52 words: 17 values, 32 for the 64 characters of the name and 3 for the 6 of the
// tag.
const size_t FUZZ_PARTY_WORDS = 17 + 32 + 3;
const size_t FUZZ_PARTIES_MAX = 8;

// Writes a well-formed case as raw bytes for the fuzzer to alter. The tournament's 22 fields come
// first, and each party follows with its values ahead of its texts, the reverse of the order in a
// match record.
std::string FuzzSample(uint32_t period, uint32_t done, const std::vector<Party>& parties) {
    std::vector<uint32_t> words(FUZZ_TOURN_WORDS);
    words[4] = 4;  // progress total
    words[5] = done;
    words[8] = 1;  // type
    words[9] = 3;  // instances
    words[18] = period;
    for (const Party& party : parties) {
        // Already in wire order, so value 7 stands before value 6 and value 13 before value 12;
        // the test copies these words into the record unchanged.
        const uint32_t values[17] = {party.opponent < 0 ? 0xFFFFu : uint32_t(party.opponent),
                                     1,
                                     2,
                                     3,
                                     4,
                                     7,
                                     5,
                                     6,
                                     7,
                                     8,
                                     9,
                                     11,
                                     10,
                                     0,
                                     party.inPlay,
                                     party.status,
                                     0};
        words.insert(words.end(), values, values + 17);
        AppendText(&words, party.name, 64);
        AppendText(&words, party.tag, 6);
    }
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t));
}

// Tournament and match records of every shape a server could send go into the open page, which
// lists, lays out and draws them.
TEST_F(AtnPartiesTest, FuzzedMatchRecordsAreListedLaidOutAndDrawn) {
    const std::string samples[] = {
        FuzzSample(PERIOD_PLAY, 2, {{L"A", 1}, {L"B", 0}, {L"C", NONE, 5, 0}}),
        FuzzSample(PERIOD_PLAY, 0, {{L"A", 2, 5}, {L"B", 9}, {L"C", 0, 5}, {L"D", 3}}),
        FuzzSample(PERIOD_REGISTRATION, 0, {{L"A", NONE}}),
    };
    TestFuzz({samples[0], samples[1], samples[2]}, 0xA7A9, 60, [this](const uint8_t* data, size_t bytes) {
        // At least 22 words, so the tournament is complete even for short input, with zeros for
        // what is absent. Bytes that do not fill a word are dropped: 90 bytes give 22 words and
        // lose 2 bytes.
        std::vector<uint32_t> words(std::max(bytes / sizeof(uint32_t), FUZZ_TOURN_WORDS));
        std::memcpy(words.data(), data, bytes / sizeof(uint32_t) * sizeof(uint32_t));
        // The message and the id stay fixed, so the altered fields reach the tournament the page
        // is opened on.
        std::vector<uint32_t> tournament = {0x170, TOURN};
        tournament.insert(tournament.end(), words.begin(), words.begin() + FUZZ_TOURN_WORDS);
        MissionTestReceive(tournament);
        size_t parties = 0;
        // Takes whole parties only, up to 8. With 130 words, parties start at 22 and 74, and the 4
        // words left from 126 on are ignored.
        for (size_t at = FUZZ_TOURN_WORDS; at + FUZZ_PARTY_WORDS <= words.size() && parties < FUZZ_PARTIES_MAX;
             at += FUZZ_PARTY_WORDS, ++parties) {
            std::vector<uint32_t> match = {0x177, 0};
            // The record wants name and tag first, so the 35 words after the values are copied
            // ahead of them. Nothing adds a final zero here, so an altered name may fill all 64
            // units.
            match.insert(match.end(), words.begin() + at + 17, words.begin() + at + FUZZ_PARTY_WORDS);
            match.insert(match.end(), words.begin() + at, words.begin() + at + 17);
            MissionTestReceive(match);
        }
        // Gives 1 to 3 and so avoids 0, which the page does not accept as an instance id.
        uint32_t instance = 1 + words[0] % 3;
        MissionTestReceive({0x178, TOURN, instance, 1});
        PrefSetValue(PREF_VALUE_AUTO_TOURN_PARTY_SORT, words[1] % 2);
        Open(instance, words[2] % 2);
        LayOutAndDraw();
        size_t rows = 0;
        for (uint32_t category : CategoryCodes())
            rows += Rows(category).size();
        // A party may be listed in two categories at once but no more than once in each, so twice
        // the number of parties is the upper bound.
        EXPECT_LE(rows, 2 * parties);
        FrameDestroy(m_page);
        // Follows the page's destruction, so no frame of this round can still need a temporary
        // text. Without it they could pile up over the rounds of this one test.
        TextFlushTempBuffers();
    });
}

}  // namespace
