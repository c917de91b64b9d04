// The template list over the account client's store of template files under Wine: the rows of a
// folder and their order, entering and leaving folders, the selection and what the parent hears,
// templates saved and deleted while it shows, and the target's refusals.
#include "ui/game/templates/templateslist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/os/win32/osapp.h"
#include "base/os/win32/ospath.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "ui/game/templates/templates_test.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templatespath.h"
#include "ui/game/templates/templatessummary.h"
#include "ui/uictlborder.h"

namespace {

const uint32_t LIST_PLAYER = 21;
const uint32_t LIST_AGENT = 5;
const uint32_t LIST_WARRIOR = 1, LIST_MONK = 3;

std::vector<std::string> s_listHeard;

uint32_t ListParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_NOTIFY)
        return FrameDefProc(hdr, data, result);
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    if (note.notifyId == TEMPLATES_LIST_NOTIFY_SELECTED) {
        const auto& selection = *reinterpret_cast<const TemplatesListSelection*>(note.value);
        s_listHeard.push_back("selected " + std::to_string(selection.id) + (selection.isTemplate ? " template" : ""));
    } else if (note.notifyId == TEMPLATES_LIST_NOTIFY_CLEARED) {
        s_listHeard.push_back("cleared " + std::to_string(note.value));
    } else if (note.notifyId == TEMPLATES_LIST_NOTIFY_ACTIVATED) {
        s_listHeard.push_back("activated " + std::to_string(note.value));
    }
    return 0;
}

std::string ListNarrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

class TemplatesListTest : public TemplatesDeviceTest {
protected:
    void SetUp() override {
        static const std::wstring dataDir = TestScratchFolder() + L"templatesuser";
        OsSetDataDir(dataDir.c_str());
        TemplatesDeviceTest::SetUp();
        wchar_t folder[MAX_PATH];
        AccountCliTemplateGetFolder(ACCOUNT_TEMPLATE_TYPE_SKILL, 0, folder);
        PathCreateDirectory(folder, PATH_DIR_ALL);
        // Each test starts from an empty folder.
        LinuxResult emptied = LinuxRun({}, "find " + LinuxQuote(LinuxPathOf(folder)) + " -mindepth 1 -delete");
        ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
        GmItemTestReceive(CharMsgGetTables(), {88, LIST_PLAYER, LIST_AGENT, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0});
        MissionCliSetMapInfo(LIST_PLAYER, 300, MISSION_MAP_OUTPOST, 1, 0, 0);
        CharCliProfessionSet(LIST_AGENT, LIST_WARRIOR, 0);
        for (const wchar_t* name : {L"item10", L"Sub\\item2", L"Sub\\item10", L"Sub\\Deep\\x", L"a9c", L"a10b"})
            Save(name, LIST_WARRIOR);
        Save(L"bmonk", LIST_MONK);
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
        s_listHeard.clear();
        m_parent = FrameCreate(0, 0, 0, ListParentProc, nullptr, nullptr);
        m_list = FrameCreate(m_parent, 0, 1, TemplatesListProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
        TemplatesDeviceTest::TearDown();
    }

    static uint32_t Save(const wchar_t* name, uint32_t primary, uint32_t secondary = 0) {
        AccountTemplateDataSkill data = {};
        data.profPrimary = primary;
        data.profSecondary = secondary;
        uint32_t error = 0;
        EXPECT_EQ(AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, name, data, &error), 1u);
        uint32_t id = 0, found = 0;
        for (const wchar_t* filter : {L"", L"Sub\\"}) {
            while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, filter, &id)) {
                const wchar_t* last = name;
                for (const wchar_t* ch = name; *ch; ++ch)
                    last = *ch == L'\\' ? ch + 1 : last;
                if (std::wstring(AccountCliTemplateGetName(id)) == last)
                    found = id;
            }
        }
        return found;
    }
    void Send(uint32_t msgId, uint32_t value) {
        FrameSendMessage(m_list, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
    }
    uint32_t View() const { return FrameGetChild(m_list, TEMPLATES_LIST_CHILD_ROWS); }
    uint32_t Rows() const { return CtlViewGetPageFrame(View()); }
    // The rows in order: "..", a folder's path or a template's name, "(refused)" after a refused one.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        uint32_t row = 0, code = 0;
        CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_FIRST, 0, &row, &code);
        while (row) {
            const wchar_t* name = nullptr;
            FrameSendMessage(row, 73, nullptr, &name);
            std::string line = ListNarrow(name);
            uint32_t refused = 0;
            if (code & 1)
                FrameSendMessage(row, 74, nullptr, &refused);
            out.push_back(line + (refused ? " (refused)" : ""));
            CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_NEXT, code, &row, &code);
        }
        return out;
    }
    uint32_t RowNamed(const std::string& name) const {
        uint32_t row = 0, code = 0;
        CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_FIRST, 0, &row, &code);
        while (row) {
            const wchar_t* shown = nullptr;
            FrameSendMessage(row, 73, nullptr, &shown);
            if (ListNarrow(shown) == name)
                return row;
            CtlFrameListGetItemRelative(Rows(), CTL_FRAMELIST_NEXT, code, &row, &code);
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    static void Press(uint32_t row, bool twice) {
        FrameMsgMouse mouse = {1, twice ? 1u : 0u, 5, 5, 1, 1, 0};
        IFrameSend(IFrameGet(row), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    std::string Path() const {
        wchar_t path[TEMPLATES_PATH_CHARS];
        FrameSendMessage(m_list, TEMPLATES_LIST_MSG_GET_PATH, nullptr, path);
        return ListNarrow(path);
    }
    TemplatesListSelection Selection() const {
        TemplatesListSelection selection = {99, 99};
        FrameSendMessage(m_list, TEMPLATES_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }

    uint32_t m_parent = 0;
    uint32_t m_list = 0;
};

}  // namespace

// At the top no parent row; folders first, then the templates the target can take in natural
// order (a10b before a9c, item2 before item10), the refused one last.
TEST_F(TemplatesListTest, TheTopShowsFoldersThenTemplatesRefusedLast) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub", "a10b", "a9c", "bmonk", "item10"}));
    Send(TEMPLATES_LIST_MSG_SET_TARGET, LIST_AGENT);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub", "a10b", "a9c", "item10", "bmonk (refused)"}));
    EXPECT_EQ(Path(), "\\");
    const TemplatesListSelection none = Selection();
    EXPECT_EQ(none.id, 0u);
    EXPECT_EQ(none.isTemplate, 1u);
}

// A double click on a folder enters it: the parent row comes first; the parent row leads back.
TEST_F(TemplatesListTest, FoldersAreEnteredAndLeftByTheirRows) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    Press(RowNamed("Sub"), true);
    EXPECT_EQ(Path(), "Sub\\");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"..", "Sub\\Deep", "item2", "item10"}));
    TArray<wchar_t> header;
    CtlTextGetDecodedText(FrameGetChild(m_list, TEMPLATES_LIST_CHILD_HEADER), &header);
    EXPECT_EQ(ListNarrow(header.Ptr()), "Skills\\Sub\\");
    ASSERT_FALSE(s_listHeard.empty());
    EXPECT_EQ(s_listHeard.back(), "cleared 0");

    Press(RowNamed(".."), true);
    EXPECT_EQ(Path(), "\\");
    EXPECT_EQ(Shown().front(), "Sub");
}

// Selecting tells the parent; activating a template tells it too; a template losing the
// selection clears it; the parent row can be selected away from the top only.
TEST_F(TemplatesListTest, TheParentHearsSelectionsAndActivations) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    const uint32_t item10 = FrameGetChildCode(RowNamed("item10")) / 2;
    Press(RowNamed("item10"), false);
    Press(RowNamed("item10"), true);
    Press(RowNamed("Sub"), false);
    const uint32_t sub = FrameGetChildCode(RowNamed("Sub")) / 2;
    const std::string id = std::to_string(item10);
    EXPECT_EQ(s_listHeard, (std::vector<std::string>{"selected " + id + " template", "activated " + id, "cleared " + id,
                                                     "selected " + std::to_string(sub)}));
    EXPECT_EQ(Selection().id, sub);
    EXPECT_EQ(Selection().isTemplate, 0u);

    TemplatesListSelection parent = {0, 0};
    FrameSendMessage(m_list, TEMPLATES_LIST_MSG_SELECT, &parent, nullptr);
    EXPECT_EQ(Selection().isTemplate, 1u) << "no parent row at the top";
    FrameSendMessage(m_list, TEMPLATES_LIST_MSG_OPEN_SELECTED, nullptr, nullptr);
    EXPECT_EQ(Path(), "\\");
    TemplatesListSelection folder = {sub, 0};
    FrameSendMessage(m_list, TEMPLATES_LIST_MSG_SELECT, &folder, nullptr);
    FrameSendMessage(m_list, TEMPLATES_LIST_MSG_OPEN_SELECTED, nullptr, nullptr);
    EXPECT_EQ(Path(), "Sub\\");
    FrameSendMessage(m_list, TEMPLATES_LIST_MSG_SELECT, &parent, nullptr);
    EXPECT_EQ(Selection().id, 0u);
    EXPECT_EQ(Selection().isTemplate, 0u);
}

// Each row shows its name right of the icon's place, in the colour of its state: refused templates
// grey, a selected row highlighted.
TEST_F(TemplatesListTest, RowsShowTheirNamesInTheColourOfTheirState) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    Send(TEMPLATES_LIST_MSG_SET_TARGET, LIST_AGENT);
    const struct {
        const char* row;
        bool selected;
        uint32_t color;
    } cases[] = {
        {"Sub", false, 0xFFF0F0F0},   {"Sub", true, 0xFFFFEAB8},    {"item10", false, 0xFFF0F0F0},
        {"item10", true, 0xFFFFEAB8}, {"bmonk", false, 0xFFA0A0A0}, {"bmonk", true, 0xFFB4B4B4},
    };
    for (const auto& c : cases) {
        const uint32_t row = RowNamed(c.row);
        if (c.selected)
            Press(row, false);
        else
            Press(RowNamed(std::string(c.row) == "a10b" ? "a9c" : "a10b"), false);
        const uint32_t name = FrameGetChild(row, TEMPLATES_ROW_CHILD_NAME);
        ASSERT_NE(name, 0u) << c.row;
        uint32_t color = 0;
        CtlTextGetColor(name, &color);
        EXPECT_EQ(color, c.color) << c.row << " " << c.selected;
        TArray<wchar_t> coded;
        CtlTextGetCodedText(name, &coded);
        const std::wstring wide(c.row, c.row + std::strlen(c.row));
        EXPECT_EQ(std::wstring(coded.Ptr()), TextEncodeArgs(8, TEXT_PARAM_STR1, wide.c_str(), TEXT_PARAM_END)) << c.row;
    }
    FrameSetRect(m_list, Vec2{0, 0}, Vec2{300, 200});
    IFrameLayoutPass();
    Vec2 position = {0, 0};
    FrameGetRects(FrameGetChild(RowNamed("a9c"), TEMPLATES_ROW_CHILD_NAME), &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.x, 20);
}

// A template saved into the folder shown appears, one saved elsewhere not; a deleted one goes.
TEST_F(TemplatesListTest, SavedAndDeletedTemplatesFollowTheStore) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    Save(L"item3", LIST_WARRIOR);
    Save(L"Sub\\elsewhere", LIST_WARRIOR);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub", "a10b", "a9c", "bmonk", "item3", "item10"}));
    uint32_t error = 0;
    EXPECT_EQ(AccountCliTemplateDelete(FrameGetChildCode(RowNamed("a9c")) / 2, &error), 1u);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub", "a10b", "bmonk", "item3", "item10"}));
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPES);
    EXPECT_TRUE(Shown().empty());
}

// A template whose secondary profession the character has not unlocked is refused until the
// server unlocks it; the rows are sorted again.
TEST_F(TemplatesListTest, AnUnlockedSecondaryMovesATemplateBackAmongTheUsable) {
    Save(L"aa", LIST_WARRIOR, LIST_MONK);
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    Send(TEMPLATES_LIST_MSG_SET_TARGET, LIST_AGENT);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub", "a10b", "a9c", "item10", "aa (refused)", "bmonk (refused)"}));
    CharCliProfessionSetSecondaryBits(LIST_AGENT, 1u << LIST_MONK);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub", "a10b", "a9c", "aa", "item10", "bmonk (refused)"}));
}

// Template rows preview their template in a tooltip; folder rows have none.
TEST_F(TemplatesListTest, TemplateRowsPreviewTheirTemplateInATip) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_TRUE(FrameHasTooltip(RowNamed("a9c")));
    EXPECT_FALSE(FrameHasTooltip(RowNamed("Sub")));
}

// A stored template shows under its name and follows the store; one whose file cannot be read
// shows its error text instead.
TEST_F(TemplatesListTest, AStoredTemplateIsPreviewedOrItsErrorShown) {
    Save(L"good", LIST_WARRIOR);
    Save(L"bad", LIST_WARRIOR);
    wchar_t folder[MAX_PATH];
    AccountCliTemplateGetFolder(ACCOUNT_TEMPLATE_TYPE_SKILL, 0, folder);
    const LinuxResult spoiled =
        LinuxRun({}, "for f in " + LinuxQuote(LinuxPathOf(folder)) + "/bad*; do printf 'x' > \"$f\"; done");
    ASSERT_EQ(spoiled.exitCode, 0) << spoiled.err;
    // Listed anew, the store reads each file on first use.
    AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    uint32_t id = 0;
    std::vector<std::pair<uint32_t, bool>> shown;
    while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, L"", &id)) {
        const std::wstring name = AccountCliTemplateGetName(id);
        if (name == L"good" || name == L"bad")
            shown.emplace_back(id, name == L"good");
    }
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [templateId, good] : shown) {
        const TemplatesTipCreate create = {templateId, LIST_AGENT};
        const uint32_t tip = FrameCreate(0, 0, 0, TemplatesTipProc, const_cast<TemplatesTipCreate*>(&create), nullptr);
        const uint32_t summary = FrameGetChild(tip, TEMPLATES_TIP_CHILD_SUMMARY);
        TArray<wchar_t> title;
        CtlTextGetCodedText(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_TITLE), &title);
        EXPECT_EQ(std::wstring(title.Ptr()),
                  TextEncodeArgs(8, TEXT_PARAM_STR1, AccountCliTemplateGetName(templateId), TEXT_PARAM_END));
        EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILLS) != 0, good);
        EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_ERROR) != 0, !good);
        FrameDestroy(tip);
    }
}

// A folder of more templates than the list shows at once scrolls down to its last row, which then
// stands inside the bordered view under the header.
TEST_F(TemplatesListTest, AFullFolderScrollsToItsLastRow) {
    for (uint32_t i = 0; i < 30; ++i)
        Save((L"z" + std::to_wstring(100 + i)).c_str(), LIST_WARRIOR);
    AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
    FrameSetRect(m_parent, Vec2{100, 100}, Vec2{300, 240});
    FrameSetRect(m_list, Vec2{0, 0}, Vec2{300, 240});
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_TRUE(FrameHasClass(View(), UiCtlBorderProc));
    const uint32_t last = RowNamed("z129");
    IFrameLayoutPass();
    const MathRect& view = IFrameGet(View())->rect.client;
    const MathRect& header = IFrameGet(FrameGetChild(m_list, TEMPLATES_LIST_CHILD_HEADER))->rect.window;
    EXPECT_GE(header.y1, view.y2 - 1) << "the header stands above the rows";
    EXPECT_LT(IFrameGet(last)->rect.window.y2, view.y1) << "the last row starts out of sight";
    const CtlViewScrollData scroll = CtlViewGetVertScrollData(View());
    EXPECT_GT(scroll.max - scroll.min, scroll.pageSize) << "the rows are more than the view shows";
    CtlViewSetScrollPos(View(), scroll.max);
    IFrameLayoutPass();
    const MathRect& shown = IFrameGet(last)->rect.window;
    EXPECT_GE(shown.y1, view.y1 - 1);
    EXPECT_LE(shown.y2, view.y2 + 1);
}

// Each row shows the icon of its kind left of its name and keeps one unit left and right of its
// content and two above it.
TEST_F(TemplatesListTest, RowsShowTheirKindsIconLeftOfTheirName) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    Press(RowNamed("Sub"), true);
    const auto icon = [](uint32_t row) {
        uint32_t index = 99;
        FrameSendMessage(FrameGetChild(row, TEMPLATES_ROW_CHILD_ICON), CTLIMAGELIST_MSG_GET_IMAGE_INDEX, nullptr,
                         &index);
        return index;
    };
    EXPECT_EQ(icon(RowNamed("..")), TEMPLATES_ROW_ICON_PARENT);
    EXPECT_EQ(icon(RowNamed("Sub\\Deep")), TEMPLATES_ROW_ICON_FOLDER);
    EXPECT_EQ(icon(RowNamed("item2")), TEMPLATES_ROW_ICON_TEMPLATE);
    const MathRect margins = FrameGetNonClientMargins(RowNamed("item2"));
    EXPECT_EQ((std::vector<float>{margins.x1, margins.y1, margins.x2, margins.y2}), (std::vector<float>{1, 0, 1, 2}));
}

namespace {

// The list laid out at `width` with its rows drawn, at the middle of the screen.
class TemplatesListPointerTest : public TemplatesListTest {
protected:
    void LayOut(float width, float left) {
        FrameSetRect(m_parent, Vec2{left, FrameGetRootSize().y / 2 - 120}, Vec2{width, 240});
        FrameSetRect(m_list, Vec2{0, 0}, Vec2{width, 240});
        IFrameLayoutPass();
    }
    // The mouse as the window reports it, at `point` of the root with the primary button `buttons`.
    static void MouseAt(uint32_t id, EventHandler handler, Vec2 point, uint32_t buttons) {
        const Vec2 root = FrameGetRootSize();
        const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, buttons, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, id, sizeof(event), nullptr, nullptr};
        handler(&hdr, &event);
    }
    static Vec2 Middle(uint32_t frame) {
        const MathRect& rect = IFrameGet(frame)->rect.window;
        return Vec2{(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    }
    static void PointAt(uint32_t frame) { MouseAt(EVENT_MOUSE_MOVE, IFrameOnMouseMove, Middle(frame), 0); }
    static void ClickAt(uint32_t frame) {
        PointAt(frame);
        MouseAt(EVENT_BUTTON_DOWN, IFrameOnButtonDown, Middle(frame), 1);
        MouseAt(EVENT_BUTTON_UP, IFrameOnButtonUp, Middle(frame), 0);
    }
    // Whether the row's highlight draws.
    static bool Highlighted(uint32_t row) {
        IFrameContentPass(0);
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(FrameGetChild(row, TEMPLATES_ROW_CHILD_HIGHLIGHT)), 0, &models);
        return models.Count() != 0;
    }
};

}  // namespace

// The row under the mouse is highlighted and the selected one stays so when the mouse moves on.
TEST_F(TemplatesListPointerTest, ARowIsHighlightedUnderTheMouseAndWhileSelected) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    LayOut(300, 300);
    const uint32_t a9c = RowNamed("a9c"), item10 = RowNamed("item10");
    EXPECT_FALSE(Highlighted(a9c));
    EXPECT_FALSE(Highlighted(item10));
    PointAt(a9c);
    EXPECT_TRUE(Highlighted(a9c)) << "under the mouse";
    EXPECT_FALSE(Highlighted(item10));
    ClickAt(item10);
    EXPECT_FALSE(Highlighted(a9c)) << "the mouse moved on";
    EXPECT_TRUE(Highlighted(item10));
    EXPECT_EQ(FrameGetChildCode(item10) / 2, Selection().id);
    PointAt(a9c);
    EXPECT_TRUE(Highlighted(a9c));
    EXPECT_TRUE(Highlighted(item10)) << "selected";
}

// A template row's tooltip stands below it at its right while the row is narrower than 250 units,
// else at its left, wherever the row stands; the screen's edge may push it back over the row, so
// its middle tells the side.
TEST_F(TemplatesListPointerTest, ARowsTipStandsRightOfItWhileNarrowElseLeft) {
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    const struct {
        float width, left;
        bool right;
    } cases[] = {{200, 450, true}, {240, 100, true}, {300, 600, false}, {400, 300, false}};
    for (const auto& c : cases) {
        LayOut(c.width, c.left);
        const uint32_t row = RowNamed("a9c");
        const MathRect& rect = IFrameGet(row)->rect.window;
        ASSERT_EQ(rect.x2 - rect.x1 < 250, c.right) << c.width << ": the row is " << rect.x2 - rect.x1 << " wide";
        PointAt(row);
        IFrameLayoutPass();
        const uint32_t tip = FrameGetTooltipFrame();
        ASSERT_TRUE(tip) << c.width;
        const MathRect& shown = IFrameGet(tip)->rect.window;
        ASSERT_GT(shown.x2, shown.x1) << c.width;
        const float middle = (shown.x1 + shown.x2) / 2;
        if (c.right)
            EXPECT_GT(middle, rect.x2) << c.width << ": right of the row";
        else
            EXPECT_LT(middle, rect.x1) << c.width << ": left of the row";
        EXPECT_LE(shown.y2, rect.y1 + 1) << c.width << ": below the row";
        MouseAt(EVENT_MOUSE_MOVE, IFrameOnMouseMove, Vec2{1, 1}, 0);
    }
}

namespace {

// Forgets the skill templates the first time they are listed, as a store that is not ready yet.
bool s_forgetOnce;
uint32_t ForgetfulProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_ACCOUNT_TEMPLATES_LOADED && s_forgetOnce) {
        s_forgetOnce = false;
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// While the type's templates are not listed the list shows the wait notice; once they are it
// fades out over a quarter second and the rows come.
TEST_F(TemplatesListTest, TheWaitNoticeFadesOutOverAQuarterSecondOnceListed) {
    const uint32_t forgetful = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, ForgetfulProc, nullptr, nullptr);
    FrameSubscribe(forgetful, UI_MSG_ACCOUNT_TEMPLATES_LOADED);
    s_forgetOnce = true;
    Send(TEMPLATES_LIST_MSG_SET_TYPE, ACCOUNT_TEMPLATE_TYPE_SKILL);
    const uint32_t wait = FrameGetChild(m_list, TEMPLATES_LIST_CHILD_WAIT);
    ASSERT_TRUE(wait) << "waiting";
    EXPECT_FLOAT_EQ(FrameGetOpacity(wait), 1);
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub", "a10b", "a9c", "bmonk", "item10"}));
    const struct { float seconds, opacity; } steps[] = {{0.1f, 0.6f}, {0.1f, 0.2f}, {0.1f, 0}};
    for (const auto& step : steps) {
        IFrameContentPass(step.seconds);
        ASSERT_TRUE(FrameIsValid(wait)) << step.opacity;
        EXPECT_NEAR(FrameGetOpacity(wait), step.opacity, 1e-3);
    }
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(wait)) << "faded out, the notice goes";
    FrameDestroy(forgetful);
}
