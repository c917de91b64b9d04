// The roster fed by the party client's own receive entries: what it counts, when it reports
// emptiness, and how its selection follows the members the server removes.
#include "ui/game/party/ptroster.h"

#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlframelist.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptutil.h"

namespace {

// The roster's notifications as its parent hears them: "empty 0/1" or "select type id".
std::vector<std::string>* s_notes = nullptr;

// Sits above the roster as its parent and writes down the two roster notifications as text, then
// lets the default proc handle the message as usual.
uint32_t RosterParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && s_notes) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == PT_ROSTER_NOTIFY_EMPTY) {
            s_notes->push_back("empty " + std::to_string(note.value));
        } else if (note.notifyId == PT_ROSTER_NOTIFY_SELECTION) {
            // The value points into the roster, whose selection changes later, so it is turned
            // into text at once.
            const auto& selection = *reinterpret_cast<const PtSelection*>(note.value);
            s_notes->push_back("select " + std::to_string(selection.memberType) + " " + std::to_string(selection.id));
        }
    }
    return FrameDefProc(hdr, data, result);
}

class PtRosterTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        s_notes = &m_notes;
        m_parent = FrameCreate(0, 0, 0, RosterParentProc, nullptr, nullptr);
    }
    // The parent goes first, while s_notes still points at a live vector; only then is the pointer
    // cleared.
    void TearDown() override {
        FrameDestroy(m_parent);
        s_notes = nullptr;
        PtTest::TearDown();
    }
    uint32_t Open(uint32_t style, uint32_t party = 0) {
        m_roster = FrameCreate(m_parent, style, 0, PtRosterProc, reinterpret_cast<void*>(uintptr_t(party)), nullptr);
        return m_roster;
    }
    // Hands over the notes gathered since the last call and leaves m_notes empty, so each
    // expectation covers just the steps before it.
    std::vector<std::string> Notes() {
        std::vector<std::string> notes;
        notes.swap(m_notes);
        return notes;
    }
    PtSelection Selection() const {
        PtSelection selection = {};
        FrameSendMessage(m_roster, PT_ROSTER_MSG_GET_SELECTION, &selection, nullptr);
        return selection;
    }
    uint32_t Item(uint32_t list, uint32_t key) const {
        return CtlFrameListGetItemFrameId(FrameGetChild(m_roster, list), key);
    }
    // What a click on a member's status bar asks of the roster.
    static void Click(uint32_t item, uint32_t memberType, uint32_t id) {
        PtSelection selection = {memberType, 1, id};
        FrameNotify(item, PT_ITEM_NOTIFY_SELECT, uintptr_t(&selection), nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_roster = 0;
    std::vector<std::string> m_notes;
};

using Lines = std::vector<std::string>;

TEST_F(PtRosterTest, PetsNeitherCountNorMakeTheRosterNonEmpty) {
    // A game map keeps the invitation lists out of the roster.
    IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    BuildOwn(3, {LOCAL_PLAYER});
    Open(0);
    EXPECT_EQ(Notes(), Lines{"empty 1"});
    for (uint32_t pet : {70u, 71u}) {
        // The pet data has to be known before the minion is added, since the roster asks for it to
        // choose between list 3 (pets) and list 4 (agents).
        PetAdd(pet, LOCAL_PLAYER, L"Pet", 0, 0, 0);
        PartyCliMinionAdd(0, pet);
    }
    EXPECT_TRUE(Item(3, 70) && Item(3, 71)) << "pets go to the pet group";
    EXPECT_EQ(Notes(), Lines{}) << "the total stays 1";
    Henchman(3, 40);
    // The henchman takes the total from 1 to 2 and this removal takes it back to 1, so 0 is not
    // touched.
    Receive({447, 3, 40});
    EXPECT_EQ(Notes(), Lines{}) << "6 only between empty and non-empty";
    for (uint32_t pet : {70u, 71u})
        PetRemove(pet);
}

TEST_F(PtRosterTest, DecliningTheSelectedInvitationSelectsTheNextThenThePrevious) {
    for (uint32_t party : {5u, 6u, 7u}) {
        Build(party, {20 + party});
        Receive({452, party});
    }
    Open(ROSTER_STYLE_INCOMING_INVITES_ONLY);
    EXPECT_EQ(Selection().id, 5u) << "the first invitation is selected at once";
    // Moves the selection from 5 to the middle entry, so that the first removal has a neighbour on
    // both sides. The Notes call after it throws away what was sent so far.
    Click(Item(2, 6), MEMBER_TYPE_INVITE_IN, 6);
    Notes();
    Receive({454, 6});  // declined
    EXPECT_EQ(Selection().id, 7u);
    Receive({454, 7});
    EXPECT_EQ(Selection().id, 5u) << "the last one gone, the one before it";
    EXPECT_EQ(Notes(), (Lines{"select 4 7", "select 4 5"}));
    Receive({454, 5});
    EXPECT_EQ(Selection().memberType, MEMBER_TYPE_NONE);
    // The order is part of the check: RemoveItem clears the selection before it counts the
    // invitation down.
    EXPECT_EQ(Notes(), (Lines{"select 0 0", "empty 0"}));
}

TEST_F(PtRosterTest, RemovingTheOwnerOfTheSelectedHeroZeroesTheSelection) {
    Receive({465, 3});
    Receive({458, 3, LOCAL_PLAYER, 0});
    Receive({458, 3, 11, 0});
    AddHero(3, 11, 60, 2);
    Receive({466, 3});
    Receive({433, 3, 1});
    Open(0);
    uint32_t hero = FrameGetChild(Item(0, 11), 60 + 4);
    ASSERT_TRUE(hero) << "the hero shows inside its owner's entry";
    // The click starts at the hero's frame inside the entry of player 11, and its id packs both
    // numbers, which is how the roster later finds the owner.
    Click(hero, MEMBER_TYPE_HERO, PtMakeMemberKey(11, 60));
    EXPECT_EQ(Selection().id, PtMakeMemberKey(11, 60));
    Notes();
    Receive({463, 3, 11});
    EXPECT_EQ(Selection().memberType, MEMBER_TYPE_NONE);
    EXPECT_EQ(Notes(), Lines{"select 0 0"});
    Click(Item(0, LOCAL_PLAYER), MEMBER_TYPE_PLAYER, LOCAL_PLAYER);
    EXPECT_EQ(Selection().id, uint32_t(LOCAL_PLAYER)) << "the roster still selects";
}

TEST_F(PtRosterTest, AMemberTheServerAddsTwiceIsListedOnce) {
    BuildOwn(3, {LOCAL_PLAYER});
    Open(0);
    Henchman(3, 40);
    // The second add meets key 40 in the list and is ignored.
    Henchman(3, 40);
    EXPECT_TRUE(Item(1, 40));
    EXPECT_EQ(Notes(), Lines{"empty 1"});
    // One removal has to be enough to take the henchman off the list after two adds.
    Receive({447, 3, 40});
    EXPECT_FALSE(Item(1, 40));
}

}  // namespace
