#include "ui/game/charcreate/crcontext.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/composite/composite.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "engine/frame/frdevice_test.h"
#include "engine/gr/grdevice.h"
#include "testkit/child.h"
#include "testkit/logcapture.h"
#include "ui/game/gmitem_test.h"
#include "ui/uiicon.h"

namespace {

// Preferences over an archive of the program's own, a stepped game clock and the frame toolkit,
// as creation runs in the program.
class CharCreateEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_archive = ArchiveOpen(TestScratchFile(L"crprefs.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
        PrefInitialize();
        PropContextSet(PropContextCreate(PROP_CONTEXT_INTERACTIVE));
        TimeSetContextTime(ExeTimeGetFileTime(), 1000000);
        FrameTestShareDevice();
    }

private:
    HArchive m_archive = nullptr;
};

const ::testing::Environment* const s_charCreateEnvironment =
    ::testing::AddGlobalTestEnvironment(new CharCreateEnvironment);

// What reached the game server, as "94 chapter profession" and "130 equipment slot colour".
std::vector<std::string> s_sent;

void RecordProfession(uint32_t chapter, uint32_t profession) {
    s_sent.push_back("94 " + std::to_string(chapter) + " " + std::to_string(profession));
}
void RecordDye(uint32_t equipSlot, uint32_t color) {
    s_sent.push_back("130 " + std::to_string(equipSlot) + " " + std::to_string(color));
}
const CharCreateRequests s_recorder = {RecordProfession, RecordDye};

class CharCreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharCreateTestSetRequests(&s_recorder);
        s_sent.clear();
        // Creation begins long after any request.
        TimeAdvance(10000);
    }
    void TearDown() override { CharCreateTestSetRequests(nullptr); }

    // `ms` of frames, each stepping the context as the wizard does.
    void Frames(CharCreateContext* context, uint32_t ms) {
        for (uint32_t passed = 0; passed < ms; passed += 10) {
            TimeAdvance(10);
            context->Step();
        }
    }
    // The messages sent since the last call, the profession requests' dye colours left out.
    std::vector<std::string> Sent(bool withDyes = false) {
        std::vector<std::string> sent;
        bool afterProfession = false;
        for (const std::string& message : s_sent) {
            if (message.rfind("94 ", 0) == 0)
                afterProfession = true;
            else if (message.rfind("130 ", 0) != 0 || !afterProfession)
                afterProfession = false;
            if (withDyes || !afterProfession || message.rfind("94 ", 0) == 0)
                sent.push_back(message);
        }
        s_sent.clear();
        return sent;
    }
};

}  // namespace

void IconItemData(uint32_t itemId, ItemCliData* data) {
    *data = ItemCliData();
    data->fileId = itemId;
}

// How often the icon of `itemId` was built while `log` listened, asking for it once more; building
// it reports that the item's model (here the file of the item's own id) has no picture of its own.
size_t IconBuilds(const CTestLogCapture& log, uint32_t itemId) {
    wchar_t line[96];
    swprintf(line, 96, L"LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", itemId);
    const size_t before = log.Count(line);
    HGrTexture icon = UiIconGetItem(itemId);
    HandleCloseSafe(icon);
    return log.Count(line) - before;
}

// An item the server adds, changes or removes is drawn anew on its next use, not from the icon it had.
TEST_F(CharCreateTest, AChangedItemsIconIsBuiltAgain) {
    const uint32_t ITEM = 0x71;
    CompositeTestSetItemData(IconItemData);
    CTestLogCapture log;
    // The item as the server describes it to the item client.
    GmItemTestReceive(ItemMsgGetTables(), {349, ITEM, 0x80000001, 0, 0, 0, 0, 1, 0, 0});
    CharCreateContext context(0);
    const struct {
        const char* change;
        void (CharCreateContext::*tell)(uint32_t);
    } cases[] = {{"added", &CharCreateContext::OnItemAdded}, {"removed", &CharCreateContext::OnItemRemoved}};
    for (const auto& c : cases) {
        IconBuilds(log, ITEM);
        EXPECT_EQ(IconBuilds(log, ITEM), 0u) << "kept while nothing changed, before " << c.change;
        (context.*c.tell)(ITEM);
        EXPECT_EQ(IconBuilds(log, ITEM), 1u) << c.change;
    }
    UiIconFlush();
    CompositeTestSetItemData(nullptr);
    ItemCliReset();
}

TEST_F(CharCreateTest, ThreeQuickProfessionPicksSendOnlyTheLastOnceAnswered) {
    CharCreateContext context(0);
    context.ChooseProfession(2);
    EXPECT_EQ(Sent(), std::vector<std::string>{"94 0 2"});
    TimeAdvance(10);
    context.ChooseProfession(3);
    TimeAdvance(20);
    context.ChooseProfession(4);
    // The first request is not answered yet: nothing goes out, however long.
    Frames(&context, 200);
    context.ChooseProfession(5);
    Frames(&context, 200);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(context.IsReady());
    context.OnServerProfession(2);
    context.Step();
    EXPECT_EQ(Sent(), std::vector<std::string>{"94 0 5"});
    context.OnServerProfession(5);
    EXPECT_EQ(context.Profession(), 5u);
    // A pick 50 ms after the last request goes at once; one right after it waits 50 ms.
    TimeAdvance(50);
    context.ChooseProfession(6);
    EXPECT_EQ(Sent(), std::vector<std::string>{"94 0 6"});
    context.OnServerProfession(6);
    context.ChooseProfession(7);
    Frames(&context, 40);
    EXPECT_TRUE(Sent().empty());
    Frames(&context, 20);
    EXPECT_EQ(Sent(), std::vector<std::string>{"94 0 7"});
}

TEST_F(CharCreateTest, FiveQuickColoursSendOneDyeAfterHalfASecondOfQuiet) {
    CharCreateContext context(0);
    context.ChooseProfession(3);
    Sent();
    for (uint32_t color : {2u, 3u, 4u, 5u, 6u}) {
        context.SetSlotColor(1, color);
        Frames(&context, 100);
    }
    context.OnServerProfession(3);
    Frames(&context, 390);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(context.SlotBusy(1));
    Frames(&context, 20);
    EXPECT_EQ(Sent(), std::vector<std::string>{"130 2 6"});
    EXPECT_TRUE(context.SlotBusy(1));
    Frames(&context, 1000);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CharCreateTest, APvpCharactersEmptySlotColourGoesWithTheNextProfession) {
    CharCreateContext context(0);
    context.SetPvp(true);
    context.SetSlotColor(0, 13);
    Frames(&context, 1000);
    EXPECT_TRUE(Sent().empty());
    context.ChooseProfession(4);
    std::vector<std::string> sent = Sent(true);
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0], "94 0 4");
    EXPECT_EQ(sent[1], "130 4 13");
}

TEST_F(CharCreateTest, ASlotWithoutEquipmentKeepsItsColourAndSendsNothing) {
    CharCreateContext context(0);
    context.SetNameValid(true);
    ASSERT_TRUE(context.IsReady());
    context.SetSlotColor(7, 3);
    EXPECT_EQ(context.SlotColor(7), 3u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(context.IsReady());
    context.ChooseProfession(2);
    EXPECT_EQ(Sent(), std::vector<std::string>{"94 0 2"});
}

TEST_F(CharCreateTest, ProfessionsOutsideTheTableFromTheServerAreIgnored) {
    CharCreateContext context(0);
    context.ChooseProfession(2);
    for (uint32_t profession : {0u, 11u, 15u, 0xFFFFFFFFu}) {
        context.OnServerProfession(profession);
        EXPECT_EQ(context.Profession(), 1u) << profession;
        EXPECT_EQ(context.Word(), 0u);
    }
    context.OnServerProfession(2);
    EXPECT_EQ(context.Profession(), 2u);
}

TEST_F(CharCreateTest, TheFirstStateComesWithThePvpChoice) {
    CharCreateContext context(0);
    EXPECT_EQ(context.State(), CREATE_STATES);
    context.SetPvp(false);
    EXPECT_EQ(context.State(), 0u);
    EXPECT_FALSE(context.IsPvp());
    // Without appearance data every word is the empty word.
    EXPECT_EQ(context.Word(), 0u);
}
