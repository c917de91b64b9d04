// Seeded fuzz of what the server and the player feed the skill trainer's and the unlock pages:
// offers with skills of any id and flag, hero, skill and item lists of any words, replaced items,
// skills and unlocks arriving, stats and professions changing, refusals and completions, buttons
// pressed and entries chosen; all run through the vendor window, then laid out and drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmisc.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/vendor/vnframe.h"
#include "ui/game/vendor/vnlearnskill.h"
#include "ui/game/vendor/vnunlockhero.h"
#include "ui/game/vendor/vnunlockitem.h"
#include "ui/game/vendor/vnunlockskill.h"

namespace {

// Each case spends at most 64 words, and a step takes four, so a window goes through no more than
// 16 steps.
const uint32_t UNLOCK_FUZZ_CASES = 60;
const size_t UNLOCK_FUZZ_WORDS_MAX = 64;
const uint32_t UNLOCK_FUZZ_COMPONENT = 60, UNLOCK_FUZZ_UPGRADE = 61, UNLOCK_FUZZ_SWORD = 62;
// Indexed by the second word of a step modulo 4, so 0, 1, 2 and 3 in the samples mean trainer,
// hero, item and skill page.
const uint32_t UNLOCK_FUZZ_KINDS[] = {CHAR_TRANSACTION_LEARN_SKILL, CHAR_TRANSACTION_UNLOCK_HERO,
                                      CHAR_TRANSACTION_UNLOCK_ITEM, CHAR_TRANSACTION_UNLOCK_SKILL};

// Each case gets a window of its own, but inventory, gold, stats and professions belong to the
// fixture. Run does not put them back, so a case starts with what the earlier ones left.
class VnUnlockFuzzTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        PrefTestInitializeOnce();
        // The inventory must exist before gold and items are put into it.
        InvTestCreateInventory();
        InvTestSetGold(5000, 0);
        InvTestAddItem({UNLOCK_FUZZ_COMPONENT, 8, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_UPGRADE_TARGET, 0});
        InvTestAddItem({UNLOCK_FUZZ_UPGRADE, 8, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_UPGRADE_TARGET, 27});
        InvTestAddItem({UNLOCK_FUZZ_SWORD, 2, 1, 0, ITEM_FORMULAS, 0, 0});
    }
    void TearDown() override {
        ItemCliReset();
        GmDollWindowTest::TearDown();
    }

    // An item id of the fixture's now and then, any word otherwise.
    static uint32_t Item(uint32_t w) {
        // The order matters: 60, 61 and 62 leave remainders 0, 1 and 2, so in a sample these ids
        // stand for themselves. Only a word with remainder 3, such as 7, passes through unchanged.
        const uint32_t known[] = {UNLOCK_FUZZ_COMPONENT, UNLOCK_FUZZ_UPGRADE, UNLOCK_FUZZ_SWORD, w};
        return known[w % 4];
    }

    static uint32_t Page(uint32_t window, uint32_t w) {
        // A step may have closed the window, so its handle is checked before its children are
        // asked for. The result 0 tells Player that there is nothing to act on.
        const uint32_t pages = FrameIsValid(window) ? FrameGetChild(window, VN_FRAME_CHILD_PAGES) : 0;
        return pages ? CtlPageGetPageFrame(pages, w % 8) : 0;
    }

    static void Offer(uint32_t window, const uint32_t* w) {
        if (!FrameIsValid(window))
            return;
        // Three pairs of skill id and flag: a low id, an id within the skill table, and two raw
        // words that may be out of any range.
        uint32_t pairs[6] = {w[2] % 200, w[3] >> 31, w[3] % CONST_SKILLS, w[2] & 1, w[3], w[2]};
        // Mostly the count the pairs hold, now and then fewer.
        CharCliDialogMessage<VnLearnSkillOffer> offer = {{UNLOCK_FUZZ_KINDS[w[1] % 4], w[2], w[3], w[1] >> 31},
                                                         {(w[1] >> 8) % 4, pairs}};
        FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, &offer.head, nullptr);
    }

    static void Lists(const uint32_t* w) {
        // The low part of w[1] picks the message, and its bits from 8 up give the counts and the
        // odd first words, so one word steers both.
        switch (w[1] % 5) {
        case 0: {
            // Room for three whole records, the most that the count below can claim.
            std::vector<uint32_t> rows(3 * VN_HERO_RECORD_WORDS);
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] = w[2 + i % 2] >> (i % 7);
            // The first two ids reach from 0 to two past the last valid one, so the page meets ids
            // it has to skip. The third record keeps the id from the fill, w[2] >> 4.
            rows[VN_HERO_RECORD_ID] = w[2] % (CONST_HEROES + 2);
            rows[VN_HERO_RECORD_WORDS + VN_HERO_RECORD_ID] = w[3] % (CONST_HEROES + 2);
            VnUnlockHeroList list = {w[1], (w[1] >> 8) % 4, rows.data()};
            FrameBroadcast(UI_MSG_VENDOR_UNLOCK_HERO_LIST, &list, 0);
            return;
        }
        case 1: {
            // The two lists overlap: the second begins at skills[1]. With at most two entries
            // each, neither reads past the array.
            uint32_t skills[4] = {w[2] % CONST_SKILLS, w[3] % 300, w[2], w[3]};
            VnUnlockSkillList list = {w[1] & 0x100 ? w[1] : CHAR_TRANSACTION_UNLOCK_SKILL, (w[1] >> 9) % 3, skills,
                                      (w[1] >> 11) % 3, skills + 1};
            FrameBroadcast(UI_MSG_VENDOR_UNLOCK_SKILL_LIST, &list, 0);
            return;
        }
        case 2: {
            uint32_t items[4] = {Item(w[2]), Item(w[3]), Item(w[2] >> 2), Item(w[3] >> 2)};
            // Bit 8 of w[1] replaces the expected transaction kind with a raw word. The count
            // stops at 4, the size of the array.
            VnUnlockItemList list = {w[1] & 0x100 ? w[1] : CHAR_TRANSACTION_UNLOCK_ITEM, (w[1] >> 9) % 5, items};
            FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_LIST, &list, 0);
            return;
        }
        case 3: {
            // An odd w[3] sends 0 in place of the new item.
            VnUnlockItemReplaced replaced = {w[1] & 0x100 ? w[1] : CHAR_TRANSACTION_UNLOCK_ITEM, Item(w[2]),
                                             w[3] & 1 ? 0 : Item(w[3])};
            FrameBroadcast(UI_MSG_VENDOR_UNLOCK_QUOTE, &replaced, 0);
            return;
        }
        default: {
            // An odd w[2] keeps the skill inside the table, an even one sends any word as its id.
            uint32_t skill[2] = {w[2] & 1 ? w[3] % CONST_SKILLS : w[3], 0};
            FrameBroadcast(w[2] & 2 ? VN_MSG_ACCOUNT_SKILL_UNLOCKED : UI_MSG_SKILL_COPY_ADDED, skill, 0);
            return;
        }
        }
    }

    // The child codes are numbered per page, so the page's class decides which one is cancel. On
    // the hero page a cancel asks for the page to be closed, which would leave the later steps
    // little to act on.
    static bool IsCancel(uint32_t page, uint32_t code) {
        if (FrameHasClass(page, VnLearnSkillProc))
            return code == VN_LEARN_SKILL_CHILD_CANCEL;
        if (FrameHasClass(page, VnUnlockHeroProc))
            return code == VN_UNLOCK_HERO_CHILD_CANCEL;
        // The item and the skill unlock pages alike.
        return code == VN_UNLOCK_ITEM_CHILD_CANCEL;
    }

    // The player on a page: a child pressed (never cancel), an entry of a list chosen.
    static void Player(uint32_t window, const uint32_t* w) {
        const uint32_t page = Page(window, w[1]);
        if (!page)
            return;
        // Codes 0 to 20 are tried, whether or not the page has such a child; a missing one gives 0
        // and is passed over.
        const uint32_t pressed = w[2] % 21;
        const uint32_t child = FrameGetChild(page, pressed);
        if (child && FrameHasClass(child, CtlBtnProc) && !IsCancel(page, pressed))
            CtlBtnPress(child);
        if (child && FrameHasClass(child, GmCtlSkListProc))
            FrameSendMessage(child, GM_CTL_SK_LIST_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(w[3] % CONST_SKILLS)),
                             nullptr);
        // The first row of a frame list somewhere below: chosen, or double-clicked.
        const uint32_t view =
            FrameHasClass(page, VnUnlockHeroProc)
                ? FrameGetChild(FrameGetChild(page, VN_UNLOCK_HERO_CHILD_LIST), VN_HERO_LIST_CHILD_VIEW)
                : FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_GROUPS);
        // The class is checked at each level before a control's own function is called, since the
        // same child code can be another kind of control on another page.
        uint32_t list = view && FrameHasClass(view, CtlViewProc) ? CtlViewGetPageFrame(view) : 0;
        uint32_t row = 0, code = 0;
        // An odd w[3] takes the first row, an even one the last.
        if (list && FrameHasClass(list, CtlFrameListSelectProc))
            CtlFrameListGetItemRelative(list, w[3] & 1 ? CTL_FRAMELIST_FIRST : CTL_FRAMELIST_LAST, 0, &row, &code);
        // On the item page the row is a group with a list inside. Both list and row move down to
        // that inner list, so that the code tested below belongs to the list it is looked up in.
        if (row && FrameHasClass(row, VnUnlockItemGroupProc)) {
            list = FrameGetChild(row, VN_UNLOCK_ITEM_GROUP_CHILD_LIST);
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &row, &code);
        }
        // A row that is not shown is left alone, as a player could not click it. For a hero's row
        // 8 is the double click and 7 the selection.
        if (row && CtlFrameListIsItemShown(list, code))
            FrameNotify(row, w[3] & 2 ? 8 : 7, 0, nullptr);
    }

    // One step is four words: the first picks the action, the other three are its arguments.
    static void Step(uint32_t window, const uint32_t* w) {
        switch (w[0] % 6) {
        case 0:
            Offer(window, w);
            return;
        case 1:
            Lists(w);
            return;
        case 2:
            Player(window, w);
            return;
        case 3: {
            // For example {3, 2, 0, 1} reports the item unlock as done; an even last word would
            // report it as failed.
            uint32_t answer[2] = {UNLOCK_FUZZ_KINDS[w[1] % 4], w[2]};
            FrameBroadcast(w[3] & 1 ? UI_MSG_VENDOR_TRANSACT_DONE : UI_MSG_VENDOR_TRANSACT_FAILED, answer, 0);
            return;
        }
        case 4: {
            // The whole set is replaced, so each such step also zeroes the stats not named here.
            // For {4, 0, 3, 10} stat 13 becomes 3 and stat 14 becomes 10.
            uint32_t stats[CHAR_STATS] = {};
            stats[11] = w[1];
            stats[13] = w[2] % 4;
            stats[14] = w[3] % 40;
            CharCliStatSetAll(stats);
            // The index of the changed stat travels in the last argument. Only 11 or 13 is
            // announced, though 14 is set as well.
            FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, w[1] & 1 ? 11 : 13);
            return;
        }
        default:
            if (w[1] & 1)
                CharCliProfessionSet(CharCliAgentGetControlled(), w[2] % 11, w[3] % 11);
            else
                InvTestSetGold(w[2] % 100000, 0);
            return;
        }
    }

    void Run(const uint32_t* words, size_t count) {
        const uint32_t window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
        // Words left over after the last whole step are dropped. Adding to the index, not
        // subtracting from count, keeps the test right for a count below 3.
        for (size_t at = 0; at + 3 < count; at += 4)
            Step(window, words + at);
        // Layout comes before drawing, which relies on the places it gives the frames.
        IFrameLayoutPass();
        IFrameContentPass(0);
        TextFlushTempBuffers();
        // The steps may already have closed the window, and it must not be destroyed twice.
        if (FrameIsValid(window))
            FrameDestroy(window);
    }
};

}  // namespace

// Nothing is asserted about the pages' state: the test passes when the cases run to their end.
TEST_F(VnUnlockFuzzTest, FuzzedOffersListsAndAnswersRunSafely) {
    // Read each sample in rows of four words. The first one ends in {1, 4, 1, 120}: Lists takes
    // its default branch and announces skill 120, modulo CONST_SKILLS, as a copy added.
    const std::vector<std::string> samples = {
        // A trainer's offer, a skill chosen and bought, the skill arriving.
        TestFuzzWords({0, 0x200, 120, 0, 4, 0, 3, 10, 2, 0, 3, 120, 2, 0, 0, 0, 1, 4, 1, 120}),
        // Heroes listed, one chosen and unlocked, the server's completion.
        TestFuzzWords({0, 1, 30, 0, 1, 0x200, 5, 7, 4, 100000, 0, 0, 2, 0, 4, 1, 3, 1, 0, 1}),
        // Item lists of both kinds, an item chosen, unlocked and replaced.
        TestFuzzWords({0, 2, 30, 0, 1, 0x402, 60, 61, 4, 5000, 0, 0, 2, 0, 3, 1, 2, 0, 1, 0, 3, 2, 0, 1, 1, 3, 60, 62}),
        // The skill unlock page, a profession checked, lists and unlocks.
        TestFuzzWords({0, 3, 30, 0, 2, 0, 9, 0, 1, 0x201, 120, 121, 2, 0, 1, 120, 1, 4, 2, 120, 3, 3, 0, 0}),
    };
    TestFuzz(samples, 0x1ea4, UNLOCK_FUZZ_CASES, [&](const uint8_t* data, size_t bytes) {
        uint32_t words[UNLOCK_FUZZ_WORDS_MAX] = {};
        // Bytes short of a whole word are cut off and longer input stops at the array's size. The
        // copy avoids reading words through a byte pointer that may not be aligned.
        const size_t count = std::min(bytes / sizeof(uint32_t), UNLOCK_FUZZ_WORDS_MAX);
        std::memcpy(words, data, count * sizeof(uint32_t));
        Run(words, count);
    });
}
