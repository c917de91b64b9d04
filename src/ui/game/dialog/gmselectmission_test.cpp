// The mission selection dialog in the in-game view: the entries it offers of a server's list, the
// choice it sends for a chosen and for a random mission and foe option, the double click that
// confirms, the lists that offer nothing, what the view hands on to the party window, and its
// layout.
#include "ui/game/dialog/gmselectmission.h"

#include <set>
#include <string>
#include <vector>

#include "base/rtl/random.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/gmviewint.h"
#include "ui/game/party/ptformation.h"
#include "ui/game/party/ptframe.h"

namespace {

// Option values, names and descriptions as the server sends them.
const PartyCliMissionTriple OPTIONS[] = {{{11, 5001, 6001}}, {{22, 5002, 6002}}};
// A root child code no other frame of the view's tests takes.
const uint32_t PARENT_CODE = 77;

struct Chosen {
    uint32_t count;
    PtFormationMission choice;
};
Chosen s_chosen;

// The dialog's parent: it keeps the last choice the dialog notified.
uint32_t ParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == GM_SELECT_MISSION_NOTIFY_CHOSEN) {
            ++s_chosen.count;
            s_chosen.choice = *reinterpret_cast<const PtFormationMission*>(note.value);
        }
    }
    return FrameDefProc(hdr, data, result);
}

std::wstring CodedText(uint32_t text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    return coded.Count() ? coded.Ptr() : L"";
}

std::wstring CodedViewText(uint32_t view) {
    TArray<wchar_t> coded;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(view), &coded);
    return coded.Count() ? coded.Ptr() : L"";
}

class GmSelectMissionTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        s_chosen = {};
        m_list.triples.Set(OPTIONS, 2);
        m_parent = FrameCreate(0, FRAME_STYLE_POPUP, PARENT_CODE, ParentProc, nullptr, L"Parent");
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        DlgViewTest::TearDown();
    }
    uint32_t Open(std::initializer_list<uint32_t> missions) {
        m_list.missions.Set(missions.begin(), uint32_t(missions.size()));
        EXPECT_TRUE(GmSelectMissionIsOffered(m_list));
        m_dialog = FrameCreate(m_parent, 0, 1, GmSelectMissionProc, &m_list, L"SelectMission");
        return m_dialog;
    }
    uint32_t List() const { return CtlViewGetPageFrame(FrameGetChild(m_dialog, GM_SELECT_MISSION_CHILD_LIST)); }
    uint32_t Foe(uint32_t code) const {
        return FrameGetChild(FrameGetChild(m_dialog, GM_SELECT_MISSION_CHILD_FOE), code);
    }
    // The entries' codes in the list's order.
    std::vector<uint32_t> Entries() const {
        std::vector<uint32_t> codes;
        uint32_t frame = 0, code = 0;
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &frame, &code);
        while (frame) {
            codes.push_back(code);
            CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_NEXT, code, &frame, &code);
        }
        return codes;
    }
    // The player picks drop-list item `item`.
    void ChooseOption(uint32_t item) {
        const uint32_t options = Foe(GM_SELECT_FOE_CHILD_OPTIONS);
        CtlDropListSetSelection(options, item);
        FrameNotify(options, CTL_DROPLIST_NOTIFY_SELECTED, item, nullptr);
    }
    void Press(uint32_t code) { CtlBtnPress(FrameGetChild(m_dialog, code)); }
    void MouseDown(uint32_t mission, bool doubleClick) {
        FrameMsgMouse mouse = {0, doubleClick ? 1u : 0u, 10, 10, 1, FRAME_MOUSE_LEFT, 0};
        IFrameSend(IFrameGet(CtlFrameListGetItemFrameId(List(), mission)), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }

    PartyCliMissionList m_list;
    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

}  // namespace

// The random entry comes first and starts selected; the server's missions follow in its order,
// without ids that name no map, the 0 that stands for random, and repeats.
TEST_F(GmSelectMissionTest, OffersTheRandomEntryThenEachListedMapOnce) {
    CTestLogCapture log;
    Open({12, MISSIONS, 0, 7, 12, 0xFFFF});
    EXPECT_EQ(Entries(), (std::vector<uint32_t>{GM_SELECT_MISSION_RANDOM, 12, 7}));
    const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
    EXPECT_TRUE(selection.hasSelection);
    EXPECT_EQ(selection.code, GM_SELECT_MISSION_RANDOM);
    EXPECT_EQ(CodedText(Foe(GM_SELECT_FOE_CHILD_MISSION)), TextEncode(841));
    EXPECT_EQ(CodedViewText(Foe(GM_SELECT_FOE_CHILD_DESCRIPTION)), TextEncode(839));
    EXPECT_EQ(CtlDropListGetCount(Foe(GM_SELECT_FOE_CHILD_OPTIONS)), 3u);
    for (uint32_t id : {MISSIONS, 0u, 0xFFFFu})
        EXPECT_TRUE(log.Has(L"GmSelectMission: mission " + std::to_wstring(id) + L" is not a map; left out")) << id;
    EXPECT_TRUE(log.Has(L"GmSelectMission: mission 12 is listed twice; offered once"));
}

// A single mission still comes with the random entry.
TEST_F(GmSelectMissionTest, ASingleMissionStillOffersTheRandomEntry) {
    Open({30});
    EXPECT_EQ(Entries(), (std::vector<uint32_t>{GM_SELECT_MISSION_RANDOM, 30}));
}

// The mission and option the player picked go to the parent, with the mission's name and the
// option's description shown on the way, and the dialog closes.
TEST_F(GmSelectMissionTest, SendsTheChosenMissionAndOption) {
    Open({12, 7});
    CtlFrameListSelect(List(), 7);
    EXPECT_EQ(CodedText(Foe(GM_SELECT_FOE_CHILD_MISSION)), TextEncode(ConstMissionGetClientData(7)->name));
    ChooseOption(2);
    EXPECT_EQ(CodedViewText(Foe(GM_SELECT_FOE_CHILD_DESCRIPTION)), TextEncode(6002));
    ChooseOption(0);
    EXPECT_EQ(CodedViewText(Foe(GM_SELECT_FOE_CHILD_DESCRIPTION)), TextEncode(839));
    ChooseOption(1);
    Press(GM_SELECT_MISSION_CHILD_SELECT);
    EXPECT_EQ(s_chosen.count, 1u);
    EXPECT_EQ(s_chosen.choice.mission, 7u);
    EXPECT_EQ(s_chosen.choice.option, 11u);
    EXPECT_FALSE(FrameIsValid(m_dialog));
}

// The random mission and the random option draw one of the listed ones, never 0, each of them
// within a few draws.
TEST_F(GmSelectMissionTest, RandomChoicesAreListedOnes) {
    std::set<uint32_t> missions, options;
    RandomSeed(1, 2);
    for (uint32_t draw = 1; draw <= 24; ++draw) {
        Open({12, 0, 7});
        Press(GM_SELECT_MISSION_CHILD_SELECT);
        ASSERT_EQ(s_chosen.count, draw);
        missions.insert(s_chosen.choice.mission);
        options.insert(s_chosen.choice.option);
    }
    EXPECT_EQ(missions, (std::set<uint32_t>{7, 12}));
    EXPECT_EQ(options, (std::set<uint32_t>{11, 22}));
}

// A press selects an entry; a double click confirms at once. Cancel sends nothing.
TEST_F(GmSelectMissionTest, ADoubleClickConfirmsAndCancelSendsNothing) {
    Open({12, 7});
    MouseDown(12, false);
    EXPECT_EQ(CtlFrameListGetSelection(List()).code, 12u);
    EXPECT_TRUE(FrameIsValid(m_dialog));
    EXPECT_EQ(s_chosen.count, 0u);
    ChooseOption(2);
    MouseDown(7, true);
    EXPECT_EQ(s_chosen.count, 1u);
    EXPECT_EQ(s_chosen.choice.mission, 7u);
    EXPECT_EQ(s_chosen.choice.option, 22u);
    EXPECT_FALSE(FrameIsValid(m_dialog));

    Open({12});
    Press(GM_SELECT_MISSION_CHILD_CANCEL);
    EXPECT_FALSE(FrameIsValid(m_dialog));
    EXPECT_EQ(s_chosen.count, 1u);
}

// A list without a map or without a foe option offers nothing: logged, and no dialog.
TEST_F(GmSelectMissionTest, AListThatOffersNothingIsRefused) {
    const struct {
        std::vector<uint32_t> missions;
        uint32_t options;
        const wchar_t* logged;
    } cases[] = {
        {{}, 2, L"GmSelectMission: a mission list without a map; nothing to choose"},
        {{0, MISSIONS, 900}, 2, L"GmSelectMission: a mission list without a map; nothing to choose"},
        {{12}, 0, L"GmSelectMission: a mission list without foe options; nothing to choose"},
    };
    for (const auto& c : cases) {
        PartyCliMissionList list;
        list.missions.Set(c.missions.data(), uint32_t(c.missions.size()));
        list.triples.Set(OPTIONS, c.options);
        CTestLogCapture log;
        EXPECT_FALSE(GmSelectMissionIsOffered(list));
        EXPECT_TRUE(log.Has(c.logged));
    }
}

namespace {

// What the view hands on to its party window: the choice, then that the selection is over.
std::vector<std::string> s_partyHeard;

uint32_t PartyListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == PT_FRAME_MSG_ENTER_MISSION) {
        const auto& choice = *static_cast<const PtFormationMission*>(data);
        s_partyHeard.push_back("enter " + std::to_string(choice.mission) + " " + std::to_string(choice.option));
        return 0;
    }
    if (hdr->msgId == PT_FRAME_MSG_SELECTION_OPEN) {
        s_partyHeard.push_back("selecting " + std::to_string(uintptr_t(data)));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// In the view, a confirmed choice reaches the party window with its mission and foe option, and
// the dialog's end, confirmed or cancelled, tells it the selection is over.
TEST_F(GmSelectMissionTest, TheViewHandsTheChoiceAndTheDialogsEndToThePartyWindow) {
    if (const uint32_t shown = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY))
        FrameDestroy(shown);
    const uint32_t party = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY, PartyListenerProc, nullptr, nullptr);
    m_list.missions.Set(std::initializer_list<uint32_t>{12, 7}.begin(), 2);
    const struct {
        bool confirm;
        std::vector<std::string> heard;
    } cases[] = {{true, {"enter 7 22", "selecting 0"}}, {false, {"selecting 0"}}};
    for (const auto& c : cases) {
        s_partyHeard.clear();
        m_dialog = GmDialogShow(m_view, DLG_SELECT_MISSION, true, &m_list);
        ASSERT_NE(m_dialog, 0u);
        if (c.confirm) {
            ChooseOption(2);
            MouseDown(7, true);
        } else {
            Press(GM_SELECT_MISSION_CHILD_CANCEL);
        }
        EXPECT_FALSE(FrameIsValid(m_dialog));
        EXPECT_EQ(s_partyHeard, c.heard) << (c.confirm ? "confirmed" : "cancelled");
    }
    FrameDestroy(party);
}

// In the view: the buttons share the bottom row at the right, the foe panel 160 high above them
// and the list over the rest; an entry is 100 high with its picture square at the left, the name at
// its top and the description below. Positions are within the parent, growing upwards.
TEST_F(GmSelectMissionTest, TheLayoutStacksListFoePanelAndButtons) {
    m_list.missions.Set(std::initializer_list<uint32_t>{12, 7}.begin(), 2);
    const uint32_t dialog = GmDialogShow(m_view, DLG_SELECT_MISSION, true, &m_list);
    ASSERT_NE(dialog, 0u);
    FrameSetRect(dialog, Vec2{100, 100}, Vec2{500, 600});
    Layout();
    auto rect = [](uint32_t frame) {
        Vec2 pos = {}, size = {};
        FrameGetRects(frame, &pos, &size, nullptr, nullptr);
        return std::make_pair(pos, size);
    };
    const Vec2 dialogSize = rect(dialog).second;
    const auto [selectPos, selectSize] = rect(FrameGetChild(dialog, GM_SELECT_MISSION_CHILD_SELECT));
    const auto [cancelPos, cancelSize] = rect(FrameGetChild(dialog, GM_SELECT_MISSION_CHILD_CANCEL));
    const auto [foePos, foeSize] = rect(FrameGetChild(dialog, GM_SELECT_MISSION_CHILD_FOE));
    const auto [listPos, listSize] = rect(FrameGetChild(dialog, GM_SELECT_MISSION_CHILD_LIST));
    EXPECT_GE(selectSize.x, 100);
    EXPECT_GE(cancelSize.x, 100);
    EXPECT_EQ(selectPos.y, cancelPos.y);
    EXPECT_LE(selectPos.x + selectSize.x, cancelPos.x);
    EXPECT_GT(selectPos.x, dialogSize.x / 4);
    EXPECT_EQ(foeSize.y, 160);
    EXPECT_GE(foePos.y, selectPos.y + selectSize.y);
    EXPECT_GT(listSize.y, 100);
    EXPECT_GE(listPos.y, foePos.y + foeSize.y);
    EXPECT_GT(listSize.x, dialogSize.x / 2);

    const uint32_t page = CtlViewGetPageFrame(FrameGetChild(dialog, GM_SELECT_MISSION_CHILD_LIST));
    const uint32_t entry = CtlFrameListGetItemFrameId(page, 12);
    const Vec2 entrySize = rect(entry).second;
    const auto [imagePos, imageSize] = rect(FrameGetChild(entry, GM_SELECT_MISSION_ENTRY_CHILD_IMAGE));
    const auto [namePos, nameSize] = rect(FrameGetChild(entry, GM_SELECT_MISSION_ENTRY_CHILD_NAME));
    const auto [textPos, textSize] = rect(FrameGetChild(entry, GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION));
    EXPECT_EQ(entrySize.y, 100);
    EXPECT_EQ(imageSize.x, 100);
    EXPECT_EQ(imageSize.y, 100);
    EXPECT_EQ(imagePos.x, 0);
    EXPECT_GE(namePos.x, imageSize.x);
    EXPECT_EQ(namePos.y + nameSize.y, entrySize.y);
    EXPECT_LE(textPos.y + textSize.y, namePos.y);
    EXPECT_GT(textSize.y, 0);
    EXPECT_GE(textPos.x, imageSize.x);
}
