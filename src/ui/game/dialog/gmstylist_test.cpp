// The stylist in the in-game view: opened by the server's request, its choices and their limits,
// Random, the gender swap, head gear in the preview, the pickers' options and their fade, the
// window's refusal of an appearance without tables, and the change the game server reads.
#include "ui/game/dialog/gmstylist.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/composite/composite.h"
#include "client/item/itemcli.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/heapuse.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmskdialogs_test.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmforms_test.h"

namespace {

const uint32_t UI_MSG_STYLIST_OPEN = 0x10000193;
const uint32_t UI_MSG_STYLIST_REQUEST = 0x10000043;

// An appearance word of the given slots: face, hair colour, hair style, profession, size, sex, skin.
struct Look {
    uint32_t face;
    uint32_t color;
    uint32_t style;
    uint32_t profession;
    uint32_t size;  // 0 to 15
    uint32_t sex;
    uint32_t skin;
};
uint32_t Pack(const Look& look) {
    return CharCliAppearancePack(0, look.face) | CharCliAppearancePack(1, look.color) |
           CharCliAppearancePack(2, look.style) | CharCliAppearancePack(3, look.profession) |
           CharCliAppearancePack(5, look.size - 8) | CharCliAppearancePack(6, look.sex) |
           CharCliAppearancePack(7, look.skin);
}

// The controlled player's composite, whose summary the stylist reads.
void SetPlayerAppearance(uint32_t appearance) {
    const float origin[3] = {0, 0, 0};
    HCompositePlayer player = CompositeCreatePlayer(0, 1, appearance, origin, nullptr, nullptr);
    CompositeSetControlledPlayer(player);
    HandleClose(player);
}

// What a doll was told: the message and its first word (floats as their bits).
struct Told {
    uint32_t frame;
    uint32_t msgId;
    uint32_t words[3];
};
std::vector<Told> s_told;

uint32_t RecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (data && hdr->msgId >= DOLL_MSG_SET_APPEARANCE && hdr->msgId <= GM_STYLIST_PREVIEW_MSG_HEAD_GEAR) {
        Told told = {hdr->frameId, hdr->msgId, {}};
        std::memcpy(told.words, data, hdr->msgId == DOLL_MSG_SET_EQUIP ? 12 : 4);
        s_told.push_back(told);
    }
    return FrameDefProc(hdr, data, result);
}

// The last value `msgId` carried to `frame`, ~0 when none.
uint32_t LastTold(uint32_t frame, uint32_t msgId) {
    for (auto it = s_told.rbegin(); it != s_told.rend(); ++it) {
        if (it->frame == frame && it->msgId == msgId)
            return it->words[0];
    }
    return ~0u;
}

float AsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

class GmStylistTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        s_told.clear();
    }
    void TearDown() override {
        if (Dialog(DLG_HAIR_STYLE))
            GmDialogShow(m_view, DLG_HAIR_STYLE, false, nullptr);
        CompositeSetControlledPlayer(nullptr);
        DlgViewTest::TearDown();
    }

    uint32_t Open(const Look& look, uint32_t message = UI_MSG_STYLIST_OPEN) {
        SetPlayerAppearance(Pack(look));
        FrameBroadcast(message, nullptr, 0);
        const uint32_t dialog = Dialog(DLG_HAIR_STYLE);
        if (dialog)
            FramePushClass(Child(GM_STYLIST_CHILD_PREVIEW), RecorderProc, 0);
        return dialog;
    }
    void Close() { GmDialogShow(m_view, DLG_HAIR_STYLE, false, nullptr); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(Dialog(DLG_HAIR_STYLE), code); }
    uint32_t Preview() const { return Child(GM_STYLIST_CHILD_PREVIEW); }
    bool ApplyEnabled() const { return FrameIsEnabled(Child(GM_STYLIST_CHILD_APPLY)); }
    // The picker's options, counted.
    uint32_t Options(uint32_t picker) const {
        const uint32_t page = CtlViewGetPageFrame(FrameGetChild(Child(picker), GM_STYLIST_PICKER_CHILD_ICONS));
        uint32_t count = 0;
        while (CtlFrameListGetItemFrameId(page, count))
            ++count;
        return count;
    }
    uint32_t Option(uint32_t picker, uint32_t index) const {
        const uint32_t page = CtlViewGetPageFrame(FrameGetChild(Child(picker), GM_STYLIST_PICKER_CHILD_ICONS));
        return CtlFrameListGetItemFrameId(page, index);
    }
    void Choose(uint32_t picker, uint32_t index) { FrameNotify(Child(picker), GM_STYLIST_NOTIFY_CHOSEN, index, nullptr); }
    uint32_t Shown(uint32_t previewMsg) const { return LastTold(Preview(), previewMsg); }
    void Press(uint32_t code) { CtlBtnPress(Child(code)); }
    // Lets go of what a window leaves behind outside itself: the text buffers its captions were
    // made in, which the program's frame flushes, the ids of its frames, which the next time step
    // releases for reuse, and the log lines and doll messages the tests keep (each doll of the
    // test archive, which holds no skeletons, logs two lines).
    static void ForgetWindow() {
        TextFlushTempBuffers();
        IFrameReleaseParkedIds();
        s_logged.clear();
        s_logged.shrink_to_fit();
        s_told.clear();
        s_told.shrink_to_fit();
    }
};

const Look WARRIOR = {2, 3, 4, 1, 9, 0, 5};
const Look RANGER = {1, 2, 19, 4, 12, 0, 3};

}  // namespace

// Both of the server's messages open the window, showing the current look with Apply disabled;
// the gender box alone enables it.
TEST_F(GmStylistTest, OpensWithTheCurrentLookAndApplyDisabled) {
    for (uint32_t message : {UI_MSG_STYLIST_OPEN, UI_MSG_STYLIST_REQUEST}) {
        ASSERT_NE(Open(WARRIOR, message), 0u) << message;
        EXPECT_FALSE(ApplyEnabled());
        Press(GM_STYLIST_CHILD_GENDER);
        EXPECT_TRUE(ApplyEnabled());
        EXPECT_EQ(Shown(GM_STYLIST_PREVIEW_MSG_SWAP), 1u);
        Press(GM_STYLIST_CHILD_GENDER);
        EXPECT_FALSE(ApplyEnabled());
        Close();
    }
}

// The strips hold the profession's counts; a choice past the last wraps to 0, two past sticks at
// the last; choosing the current value again disables Apply again.
TEST_F(GmStylistTest, ChoicesWrapOnceAndStickAfterwards) {
    Open(RANGER);
    const struct {
        uint32_t picker;
        uint32_t previewMsg;
        uint32_t count;
        uint32_t current;
    } pickers[] = {
        {GM_STYLIST_CHILD_HAIR_STYLE, GM_STYLIST_PREVIEW_MSG_HAIR_STYLE, ConstCharGetAppearance2Total(4, 0), 19},
        {GM_STYLIST_CHILD_HAIR_COLOR, GM_STYLIST_PREVIEW_MSG_HAIR_COLOR, ConstCharGetAppearance1Total(4), 2},
        {GM_STYLIST_CHILD_SKIN_COLOR, GM_STYLIST_PREVIEW_MSG_SKIN_COLOR, ConstCharGetAppearance7Total(4), 3},
        {GM_STYLIST_CHILD_FACE, GM_STYLIST_PREVIEW_MSG_FACE,
         ConstCharGetAppearanceCount(0, 0, 4, 0) + ConstCharGetAppearanceCount(0, 1, 4, 0) +
             ConstCharGetAppearanceCount(0, 2, 4, 0),
         1},
    };
    for (const auto& p : pickers) {
        EXPECT_EQ(Options(p.picker), p.count) << p.picker;
        const struct {
            uint32_t chosen;
            uint32_t shown;
        } choices[] = {{0, 0}, {p.count - 1, p.count - 1}, {p.count, 0}, {p.count + 1, p.count - 1}};
        for (const auto& c : choices) {
            Choose(p.picker, c.chosen);
            EXPECT_EQ(Shown(p.previewMsg), c.shown) << p.picker << " " << c.chosen;
            EXPECT_TRUE(ApplyEnabled()) << p.picker << " " << c.chosen;
        }
        Choose(p.picker, p.current);
        EXPECT_FALSE(ApplyEnabled()) << p.picker;
    }
}

// The size follows the slider; the preview shows it, and the original size disables Apply again.
TEST_F(GmStylistTest, TheSliderSetsTheSize) {
    Open(RANGER);
    const uint32_t slider = Child(GM_STYLIST_CHILD_SIZE);
    EXPECT_EQ(CtlSliderGetValue(slider), 12);
    CtlSliderSetValue(slider, 3);
    FrameNotify(slider, CTLSLIDER_NOTIFY_CHANGED, 0, nullptr);
    EXPECT_EQ(Shown(GM_STYLIST_PREVIEW_MSG_SIZE), 3u);
    EXPECT_TRUE(ApplyEnabled());
    CtlSliderSetValue(slider, 12);
    FrameNotify(slider, CTLSLIDER_NOTIFY_RELEASED, 0, nullptr);
    EXPECT_EQ(Shown(GM_STYLIST_PREVIEW_MSG_SIZE), 12u);
    EXPECT_FALSE(ApplyEnabled());
}

// The gender swap gives the hair-style strip the other sex's count and clamps the chosen style.
TEST_F(GmStylistTest, SwappingGenderResizesTheStylesAndClampsTheChoice) {
    const Look look = {0, 0, 0, 4, 8, 1, 0};
    Open(look);
    const uint32_t female = ConstCharGetAppearance2Total(4, 1), male = ConstCharGetAppearance2Total(4, 0);
    ASSERT_GT(female, male);
    EXPECT_EQ(Options(GM_STYLIST_CHILD_HAIR_STYLE), female);
    Choose(GM_STYLIST_CHILD_HAIR_STYLE, female - 1);
    Press(GM_STYLIST_CHILD_GENDER);
    EXPECT_EQ(Options(GM_STYLIST_CHILD_HAIR_STYLE), male);
    EXPECT_EQ(Shown(GM_STYLIST_PREVIEW_MSG_HAIR_STYLE), male - 1);
    // The rebuilt options show the swapped sex.
    const uint32_t option = Option(GM_STYLIST_CHILD_HAIR_STYLE, 1);
    FramePushClass(option, RecorderProc, 0);
    FrameSendMessage(Child(GM_STYLIST_CHILD_HAIR_STYLE), GM_STYLIST_PICKER_MSG_REFRESH, nullptr, nullptr);
    const uint32_t shown = LastTold(option, DOLL_MSG_SET_APPEARANCE);
    EXPECT_EQ(CharCliAppearanceUnpack(GM_STYLIST_SLOT_SEX, shown), 0u);
    EXPECT_EQ(CharCliAppearanceUnpack(GM_STYLIST_SLOT_HAIR_STYLE, shown), 1u);
    Press(GM_STYLIST_CHILD_GENDER);
    EXPECT_EQ(Options(GM_STYLIST_CHILD_HAIR_STYLE), female);
}

// Random draws within each choice's count and never touches the size.
TEST_F(GmStylistTest, RandomNeverChangesTheSize) {
    Open(RANGER);
    for (uint32_t press = 0; press < 20; ++press) {
        Press(GM_STYLIST_CHILD_RANDOM);
        EXPECT_EQ(Shown(GM_STYLIST_PREVIEW_MSG_SIZE), ~0u) << "the preview was told no size";
        EXPECT_EQ(CtlSliderGetValue(Child(GM_STYLIST_CHILD_SIZE)), 12);
        EXPECT_LT(Shown(GM_STYLIST_PREVIEW_MSG_HAIR_STYLE), Options(GM_STYLIST_CHILD_HAIR_STYLE));
        EXPECT_LT(Shown(GM_STYLIST_PREVIEW_MSG_FACE), Options(GM_STYLIST_CHILD_FACE));
        EXPECT_LT(Shown(GM_STYLIST_PREVIEW_MSG_SKIN_COLOR), Options(GM_STYLIST_CHILD_SKIN_COLOR));
    }
}

// With head gear hidden the preview empties the head slots; the box shows them again.
TEST_F(GmStylistTest, HiddenHeadGearEmptiesTheHeadSlots) {
    Open(WARRIOR);
    const std::vector<uint32_t> headSlots = {ItemCliTypeGetEquipSlot(45), ItemCliTypeGetEquipSlot(16)};
    const auto emptied = [&] {
        std::vector<uint32_t> slots;
        for (const Told& t : s_told) {
            if (t.frame == Preview() && t.msgId == DOLL_MSG_SET_EQUIP && !t.words[0] &&
                std::find(headSlots.begin(), headSlots.end(), t.words[1]) != headSlots.end())
                slots.push_back(t.words[1]);
        }
        s_told.clear();
        return slots;
    };
    Choose(GM_STYLIST_CHILD_FACE, 0);
    EXPECT_EQ(emptied(), headSlots);
    Press(GM_STYLIST_CHILD_HELM);
    EXPECT_EQ(Shown(GM_STYLIST_PREVIEW_MSG_HEAD_GEAR), 1u);
    EXPECT_TRUE(emptied().empty());
    Press(GM_STYLIST_CHILD_HELM);
    EXPECT_EQ(emptied(), headSlots);
}

// A hair-colour option of a matching profession, sex and style shows the substitute style; the
// options of other pickers keep the style.
TEST_F(GmStylistTest, HairColourOptionsShowTheSubstituteStyle) {
    Open(RANGER);
    const struct {
        uint32_t picker;
        uint32_t style;
    } cases[] = {{GM_STYLIST_CHILD_HAIR_COLOR, 15}, {GM_STYLIST_CHILD_FACE, 19}, {GM_STYLIST_CHILD_SKIN_COLOR, 19}};
    for (const auto& c : cases) {
        const uint32_t option = Option(c.picker, 1);
        FramePushClass(option, RecorderProc, 0);
        FrameSendMessage(Child(c.picker), GM_STYLIST_PICKER_MSG_REFRESH, nullptr, nullptr);
        const uint32_t shown = LastTold(option, DOLL_MSG_SET_APPEARANCE);
        EXPECT_EQ(CharCliAppearanceUnpack(GM_STYLIST_SLOT_HAIR_STYLE, shown), c.style) << c.picker;
        EXPECT_EQ(LastTold(option, DOLL_MSG_SET_OPACITY), 0u) << "each refresh fades in from transparent";
    }
}

// After a change the preview fades in over one second of frames and then stops.
TEST_F(GmStylistTest, ThePreviewFadesInOverOneSecond) {
    Open(WARRIOR);
    Choose(GM_STYLIST_CHILD_FACE, 0);
    std::vector<float> opacities;
    for (uint32_t frame = 0; frame < 90; ++frame) {
        s_told.clear();
        IFrameTimersTick(0.017f);
        if (const uint32_t bits = LastTold(Preview(), DOLL_MSG_SET_OPACITY); bits != ~0u)
            opacities.push_back(AsFloat(bits));
    }
    ASSERT_GE(opacities.size(), 30u);
    EXPECT_TRUE(std::is_sorted(opacities.begin(), opacities.end()));
    EXPECT_EQ(opacities.back(), 1.0f);
    EXPECT_LT(opacities.front(), 0.1f);
    EXPECT_EQ(std::count(opacities.begin(), opacities.end(), 1.0f), 1) << "the fade stops at one";
}

// The server's appearance names a profession the tables lack: nothing can be chosen.
TEST_F(GmStylistTest, AnAppearanceWithoutTablesOffersNothing) {
    for (uint32_t profession : {0u, 11u, 15u}) {
        CTestLogCapture log;
        Look look = WARRIOR;
        look.profession = profession;
        ASSERT_NE(Open(look), 0u);
        EXPECT_TRUE(log.Has(L"GmStylist: profession " + std::to_wstring(profession) +
                            L" has no appearance tables; nothing can be chosen"));
        for (uint32_t code : {GM_STYLIST_CHILD_APPLY, GM_STYLIST_CHILD_RANDOM, GM_STYLIST_CHILD_GENDER})
            EXPECT_FALSE(FrameIsEnabled(Child(code))) << code;
        EXPECT_EQ(Options(GM_STYLIST_CHILD_FACE), 0u);
        Press(GM_STYLIST_CHILD_RANDOM);
        Close();
    }
}

// Apply asks first; No sends nothing and keeps the window.
TEST_F(GmStylistTest, ApplyAsksBeforeSending) {
    Open(WARRIOR);
    Choose(GM_STYLIST_CHILD_FACE, 0);
    Press(GM_STYLIST_CHILD_APPLY);
    const uint32_t box = Child(GM_STYLIST_CHILD_CONFIRM);
    ASSERT_NE(box, 0u);
    CtlBtnPress(FrameGetChild(box, DLGMSG_CHILD_BUTTON_4));
    EXPECT_NE(Dialog(DLG_HAIR_STYLE), 0u);
    EXPECT_EQ(Child(GM_STYLIST_CHILD_CONFIRM), 0u);
}

// A window opened, laid out, drawn and closed gives all its memory back: once the first windows
// have filled the caches, more windows leave the heaps as they were, their frame ids released as
// the time step between the program's frames releases them. What grows afterwards is a cache that
// a window's drawing took further than any before it (seen up to 24 KB more at once) or Wine's own
// bookkeeping for a moment, so the end figure is the smaller of two. One option doll holds about
// 9.5 KB, so a doll kept per window goes well past the tolerance.
TEST_F(GmStylistTest, ClosingTheWindowGivesItsMemoryBack) {
    const size_t SETTLING = 4, ROUNDS = 8, TOLERANCE = 32768;
    const auto round = [this] {
        const uint32_t dialog = Open(RANGER);
        FrameSetRect(dialog, Vec2{10, 10}, Vec2{600, 500});
        IFrameLayoutPass();
        IFrameContentPass(0);
        Close();
        ForgetWindow();
        return TestHeapBytesInUse();
    };
    for (size_t i = 1; i < SETTLING; ++i)
        round();
    const size_t settled = round();
    for (size_t i = 2; i < ROUNDS; ++i)
        round();
    const size_t last = std::min(round(), round());
    EXPECT_LE(last, settled + TOLERANCE);
}

// The composed appearance sets each slot only within its range and swaps the sex.
TEST(GmStylistLookTest, TheComposedAppearanceKeepsOutOfRangeSlots) {
    const uint32_t base = Pack(WARRIOR);
    const struct {
        uint32_t style, color, skin, face, size;
        bool swap;
        Look expected;
    } cases[] = {
        {~0u, ~0u, ~0u, ~0u, ~0u, false, WARRIOR},
        {7, 8, 9, 10, 15, false, {10, 8, 7, 1, 15, 0, 9}},
        {63, 31, 31, 31, 0, true, {31, 31, 63, 1, 0, 1, 31}},
        {64, 32, 32, 32, 16, false, WARRIOR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmStylistComposeAppearance(base, c.style, c.color, c.skin, c.face, c.size, c.swap), Pack(c.expected))
            << c.style << " " << c.size;
}

// The substitutes' rows in their order, and a style no row names kept.
TEST(GmStylistLookTest, HairColourPreviewsUseTheSubstituteTable) {
    const struct {
        uint32_t profession, sex, style, shown;
    } cases[] = {
        {4, 0, 19, 15}, {3, 0, 0, 3},  {3, 0, 19, 3}, {3, 1, 4, 3},  {3, 1, 0, 0},   {1, 0, 21, 3},
        {1, 1, 20, 10}, {2, 0, 17, 4}, {2, 1, 22, 2}, {10, 0, 1, 0}, {10, 1, 6, 3},  {8, 0, 2, 3},
        {9, 0, 3, 2},   {9, 1, 3, 3},  {4, 1, 19, 19}, {5, 0, 0, 0}, {3, 0, 9, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmStylistPreviewStyle(c.profession, c.sex, c.style), c.shown)
            << c.profession << " " << c.sex << " " << c.style;
}

// Seeded appearances and choices: each case opens a window with its appearance, makes its choices
// and lays the window out and draws it. Nothing may crash, hang or assert. A window makes a hundred
// or so option dolls of some 65 guarded blocks each, seconds of work per case: the cases are few.
TEST_F(GmStylistTest, FuzzedAppearancesAndChoicesLayOutAndDraw) {
    const std::string sample = TestFuzzWords({Pack(RANGER), 3, 40, 1, 7, 0, 2, 99, 4, 12});
    TestFuzz({sample}, 0x57D1, 5, [this](const uint8_t* bytes, size_t size) {
        std::vector<uint32_t> words(std::max<size_t>(size / 4 + 1, 10), 0);
        std::memcpy(words.data(), bytes, size);
        SetPlayerAppearance(words[0]);
        FrameBroadcast(UI_MSG_STYLIST_OPEN, nullptr, 0);
        const uint32_t dialog = Dialog(DLG_HAIR_STYLE);
        ASSERT_NE(dialog, 0u);
        const uint32_t codes[] = {GM_STYLIST_CHILD_HAIR_STYLE, GM_STYLIST_CHILD_HAIR_COLOR, GM_STYLIST_CHILD_FACE,
                                  GM_STYLIST_CHILD_SKIN_COLOR, GM_STYLIST_CHILD_GENDER, GM_STYLIST_CHILD_HELM,
                                  GM_STYLIST_CHILD_RANDOM};
        for (size_t i = 1; i + 1 < words.size(); i += 2) {
            const uint32_t code = codes[words[i] % 7];
            if (code >= GM_STYLIST_CHILD_HAIR_STYLE) {
                // Only options the strip holds can be clicked.
                const uint32_t options = Options(code);
                if (options)
                    Choose(code, words[i + 1] % options);
            } else {
                Press(code);
            }
        }
        FrameSetRect(dialog, Vec2{10, 10}, Vec2{float(200 + words[1] % 600), float(200 + words[2] % 500)});
        IFrameLayoutPass();
        IFrameContentPass(0);
        Close();
        // Guarded blocks kept from case to case would add up to more than the process can map.
        ForgetWindow();
    });
}

namespace {

// The window on a frame root of its own inside the program the run starts: a new face and the
// gender swapped, confirmed; then a window cancelled.
void StylistWireRun() {
    DlgRunOnOwnRoot(L"stylistwire.dat", [] {
        SkDialogWireDevice();
        SetPlayerAppearance(Pack(WARRIOR));
        uint32_t dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmHairStyleProc, nullptr, L"HairStyle");
        FrameNotify(FrameGetChild(dialog, GM_STYLIST_CHILD_FACE), GM_STYLIST_NOTIFY_CHOSEN, 6, nullptr);
        CtlBtnPress(FrameGetChild(dialog, GM_STYLIST_CHILD_GENDER));
        CtlBtnPress(FrameGetChild(dialog, GM_STYLIST_CHILD_APPLY));
        CtlBtnPress(FrameGetChild(FrameGetChild(dialog, GM_STYLIST_CHILD_CONFIRM), DLGMSG_CHILD_BUTTON_6));
        EXPECT_FALSE(FrameIsValid(dialog));
        dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmHairStyleProc, nullptr, L"HairStyle");
        CtlBtnPress(FrameGetChild(dialog, GM_STYLIST_CHILD_CANCEL));
        EXPECT_FALSE(FrameIsValid(dialog));
        CompositeSetControlledPlayer(nullptr);
    });
}

void StylistWireNoTables() {}

}  // namespace

// The confirmed change carries the composed appearance: the new face and the other sex.
TEST(GmStylistWireTest, TheChangeCarriesTheComposedAppearance) {
    Look expected = WARRIOR;
    expected.face = 6;
    expected.sex = 1;
    EXPECT_EXIT(TestGameRequestsRun({StylistWireNoTables, StylistWireRun, 83, 83}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 83 [" + std::to_string(Pack(expected)) + "]|\n"));
}

// Laid out by the program's forms, the stylist stands in the view with a place of its own for
// each control, and each strip of options shows its scrolling row of dolls.
TEST_F(GmStylistTest, TheProgramsFormsGiveEveryControlItsPlace) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        const uint32_t dialog = Open(WARRIOR);
        IFrameLayoutPass();
        std::vector<GmTestPlacedChild> children;
        for (uint32_t code :
             {GM_STYLIST_CHILD_APPLY, GM_STYLIST_CHILD_CANCEL, GM_STYLIST_CHILD_RANDOM, GM_STYLIST_CHILD_PREVIEW,
              GM_STYLIST_CHILD_GENDER, GM_STYLIST_CHILD_HELM, GM_STYLIST_CHILD_HAIR_STYLE, GM_STYLIST_CHILD_HAIR_COLOR,
              GM_STYLIST_CHILD_FACE, GM_STYLIST_CHILD_SKIN_COLOR, GM_STYLIST_CHILD_SIZE})
            children.push_back({"control", dialog, code});
        for (uint32_t label = 0; label < 5; ++label)
            children.push_back({"label", dialog, GM_STYLIST_CHILD_LABEL_FIRST + label});
        std::string wrong =
            GmTestMisplaced({{"stylist", m_view, FrameGetChildCode(dialog)}}) + GmTestMisplaced(children);
        for (uint32_t picker : {GM_STYLIST_CHILD_HAIR_STYLE, GM_STYLIST_CHILD_FACE})
            wrong += GmTestMisplaced({{"strip", FrameGetChild(dialog, picker), GM_STYLIST_PICKER_CHILD_ICONS}});
        GmTestEndLayoutChild(wrong);
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
