/*
 * Makes the doll a child of a scene frame that writes down each creation message it receives as a
 * short text line, so that most checks compare an ordered list of lines. The fixture builds scene,
 * context and doll in that order; the tests then drive the doll through the context's setters,
 * frame broadcasts and published render frames. The list is shared by the whole file and cleared
 * in set-up before the doll is created, so at the start of a test it holds what creation itself
 * sent. The last test also fills the item client through its receive table and writes a file into
 * the archive, and undoes both at its end.
 */
#include "ui/game/charcreate/crappearancedoll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliint.h"
#include "client/item/itemmsg.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/uipregame.h"

namespace {

// What the pre-game scene heard, as "74", "75 item slot" and "76 flag".
std::vector<std::string> s_dollHeard;

uint32_t DollSceneProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The three creation messages end here; the rest goes to the default procedure, so that the
    // scene still works as an ordinary parent frame.
    switch (hdr->msgId) {
    case UI_PREGAME_MSG_CREATION_APPEARANCE: s_dollHeard.push_back("74"); return 0;
    case UI_PREGAME_MSG_CREATION_EQUIP: {
        const auto& equip = *static_cast<const UiPregameEquip*>(data);
        s_dollHeard.push_back("75 " + std::to_string(equip.item) + " " + std::to_string(equip.slot));
        return 0;
    }
    case UI_PREGAME_MSG_CREATION_SELECT:
        s_dollHeard.push_back("76 " + std::to_string(*static_cast<const uint32_t*>(data)));
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

void DollNoProfession(uint32_t, uint32_t) {}
void DollNoDye(uint32_t, uint32_t) {}
// In place while a test runs, so that the context's profession and dye requests do nothing;
// TearDown puts nullptr back.
const CharCreateRequests s_dollQuiet = {DollNoProfession, DollNoDye};

// The lines for emptying `slots`, in the order given: {4, 2} gives "75 0 4" and "75 0 2", item 0
// meaning that the slot is bare.
std::vector<std::string> Cleared(std::vector<uint32_t> slots) {
    std::vector<std::string> lines;
    for (uint32_t slot : slots)
        lines.push_back("75 0 " + std::to_string(slot));
    return lines;
}

class CharCreateDollTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the context exists, so that requests made while it is being built are quiet
        // too.
        CharCreateTestSetRequests(&s_dollQuiet);
        s_dollHeard.clear();
        m_scene = FrameCreate(0, 0, 0, DollSceneProc, nullptr, nullptr);
        m_context = new CharCreateContext(m_scene);
        m_context->SetPvp(false);
        m_doll = FrameCreate(m_scene, 0, 4, CharCreateDollProc, m_context, L"Doll");
    }
    void TearDown() override {
        // The doll was given a pointer to the context, so the frames go first and the context
        // after them.
        FrameDestroy(m_scene);
        delete m_context;
        CharCreateTestSetRequests(nullptr);
    }

    uint32_t m_scene = 0;
    CharCreateContext* m_context = nullptr;
    uint32_t m_doll = 0;
};

}  // namespace

TEST(CharCreateDollItems, WeaponsAndTheHelmShowOnlyOnTheBodyStep) {
    // Each case asks about item 7, so the answer is either 7 or 0. State 4 is the body step, slots
    // 0 and 1 are the weapons and slot 4 the helm; the last three cases show that other slots do
    // not depend on the state.
    const struct {
        uint32_t equipSlot, state;
        bool headgear;
        uint32_t shown;
    } cases[] = {
        {0, 4, false, 7}, {1, 4, true, 7}, {0, 3, true, 0}, {1, 5, true, 0},
        {4, 4, true, 7},  {4, 4, false, 0}, {4, 3, true, 0}, {4, 5, true, 0},
        {2, 3, false, 7}, {5, 5, false, 7}, {6, 0, false, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharCreateDollShownItem(c.equipSlot, 7, c.state, c.headgear), c.shown)
            << c.equipSlot << " " << c.state << " " << c.headgear;
}

TEST_F(CharCreateDollTest, TheSceneGetsTheAppearanceAndEverySlot) {
    // Nothing is equipped, so every slot arrives bare. The order is part of the check: the
    // appearance first, the helm's slot 4 ahead of the other slots and the weapons last.
    std::vector<std::string> expected = {"74"};
    for (const std::string& line : Cleared({4, 2, 3, 6, 5, 0, 1}))
        expected.push_back(line);
    EXPECT_EQ(s_dollHeard, expected);
}

TEST_F(CharCreateDollTest, OnlyAChangeOfSexProfessionOrCampaignRedressesTheCharacter) {
    // The first event finds the impossible caches: a full refresh.
    FrameBroadcast(CHAR_CREATE_MSG_APPEARANCE, nullptr, 0);
    s_dollHeard.clear();
    // A change that leaves sex, profession and campaign alone must send the appearance word and no
    // slot at all.
    m_context->SetPropertyIndex(2, 1);
    EXPECT_EQ(s_dollHeard, std::vector<std::string>{"74"});
    s_dollHeard.clear();
    m_context->SetSex(1 - m_context->Sex());
    // A redress first bares all nine slots in numeric order, then sends the same sequence as
    // creation does.
    std::vector<std::string> expected = Cleared({0, 1, 2, 3, 4, 5, 6, 7, 8});
    expected.push_back("74");
    for (const std::string& line : Cleared({4, 2, 3, 6, 5, 0, 1}))
        expected.push_back(line);
    EXPECT_EQ(s_dollHeard, expected);
}

TEST_F(CharCreateDollTest, ShowingTheDollMarksTheCreationSlot) {
    s_dollHeard.clear();
    FrameShow(m_doll, false);
    FrameShow(m_doll, true);
    EXPECT_EQ(s_dollHeard, (std::vector<std::string>{"76 0", "76 1"}));
}

namespace {

// The item client's receive entry of `words` (id first, one slot per field).
void DollReceive(std::vector<uint32_t> words) {
    // The words not given become zeros, so a handler that reads further fields finds zeros within
    // the 512 words.
    words.resize(512);
    const MsgTables* tables = ItemMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
            return;
        }
    }
    ADD_FAILURE() << "no item message " << words[0];
}

}  // namespace

// The torso item's file is not in the archive: the slot waits in the download list, bare.
TEST_F(CharCreateDollTest, AnItemWithoutItsFilesWaitsForThem) {
    const uint32_t owner = 7, equipBag = 100, item = 5, torso = 2;
    uint32_t type = 0;
    // Looks for an item type that is worn in slot 2, so that the test does not depend on the
    // numbering of types.
    while (type < 256 && ItemCliTypeGetEquipSlot(type) != torso)
        ++type;
    ASSERT_LT(type, 256u);
    // Taken in this order, the four messages leave item 5 in slot 2 of bag 100, which the check
    // after them confirms.
    DollReceive({323, owner, 0});
    DollReceive({318, owner, ITEM_BAG_EQUIP, 21, equipBag, 9, 0});
    DollReceive({349, item, 0x80000000 | 0x7E0055, type, 1, 2, 0, 3, 0, 10});
    DollReceive({317, owner, item, equipBag, torso});
    ASSERT_EQ(ItemCliGetEquippedItem(torso), item);
    ItemCliData data;
    ItemCliGetData(item, &data);
    uint32_t error = 0;
    // A precondition: with the file already there, the slot would have nothing to wait for.
    ASSERT_FALSE(FileOpenId(data.fileId, FILE_OPEN_READ, &error));

    s_dollHeard.clear();
    uint32_t slot = 1;
    FrameBroadcast(CHAR_CREATE_MSG_SLOT_ITEM, &slot, 0);
    EXPECT_EQ(s_dollHeard, Cleared({torso}));
    uint32_t download = FrameGetChild(m_doll, CHAR_CREATE_DOLL_DOWNLOAD);
    // A waiting slot's child code is the slot plus one, here 3.
    EXPECT_TRUE(FrameGetChild(download, torso + 1));
    float seconds = 0.1f;
    IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
    EXPECT_EQ(s_dollHeard, Cleared({torso}));

    // The file arrives: once its read has finished the slot is dressed on that frame and leaves the
    // download list.
    HFile arrived = FileOpenId(data.fileId, FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(FileWrite(arrived, "model", 5));
    // The file is closed before any further frame is published, so the doll finds it complete.
    HandleClose(arrived);
    const std::string dressed = "75 " + std::to_string(item) + " " + std::to_string(torso);
    // The doll's read of it runs on the file system's thread: frames go on, a millisecond apart,
    // until it is done (at most ten seconds).
    for (uint32_t frame = 0; frame < 10000 && s_dollHeard.back() != dressed; ++frame) {
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        ExeSleep(1);
    }
    std::vector<std::string> expected = Cleared({torso});
    expected.push_back(dressed);
    EXPECT_EQ(s_dollHeard, expected);
    // The icon fades out; once faded it is gone.
    for (float fade : {0.0f, 0.6f, 0.0f})
        IFrameContentPass(fade);
    EXPECT_FALSE(FrameGetChild(download, torso + 1));
    // Dressed, the slot no longer waits: later frames send nothing.
    IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
    EXPECT_EQ(s_dollHeard, expected);
    // The archive and the item client outlast the fixture, so the file and the equipped item are
    // removed here.
    FileDeleteId(nullptr, data.fileId);
    ItemCliReset();
}
