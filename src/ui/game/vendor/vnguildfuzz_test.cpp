// Seeded fuzz of what the server and the player feed the guild pages: offers of the guild kinds
// with any words, the player's guild joined and left with any tabard, ranks, faction points and
// gold, refusals and completions, and the pages' buttons, rows, entries and pickers pressed; the
// pages are laid out and drawn after every case.
#include <algorithm>
#include <cstring>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frameint.h"
#include "testkit/fuzz.h"
#include "ui/game/vendor/vnguild_test.h"
#include "ui/game/vendor/vnguildadjustfaction.h"
#include "ui/game/vendor/vnguildregister.h"
#include "ui/game/vendor/vnguildservices.h"
#include "ui/game/vendor/vnguildtabard.h"
#include "ui/uinamecreator.h"

namespace {

// Turns runs of fuzzed words into actions on a vendor window; the test's aim is that they run
// through. A step is four words: the first picks the action, the other three give its values. Run
// opens the window, plays the steps, lays out and draws what is left, then takes down the window
// and the guild. A step may close the window, so the helpers accept a page of 0 and do nothing
// with it.
const uint32_t GUILD_FUZZ_CASES = 60;
const size_t GUILD_FUZZ_WORDS_MAX = 64;
const uint32_t GUILD_KINDS[] = {CHAR_TRANSACTION_GUILD_ADD_SERVICE, CHAR_TRANSACTION_GUILD_ADJUST_FACTION,
                                CHAR_TRANSACTION_GUILD_REGISTER, CHAR_TRANSACTION_GUILD_TABARD};

class VnGuildFuzzTest : public VnGuildDrawnTest {
protected:
    void Run(const uint32_t* words, size_t count) {
        m_window = FrameIsValid(m_window) ? m_window : FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
        // A tail of fewer than four words is dropped, since a step may read w[0] to w[3]. The
        // largest case, 64 words, makes 16 steps.
        for (size_t at = 0; at + 3 < count; at += 4)
            Step(words + at);
        IFrameLayoutPass();
        IFrameContentPass(0);
        TextFlushTempBuffers();
        if (FrameIsValid(m_window))
            FrameDestroy(m_window);
        // The guild is client state that outlives the window, so it is cleared for the next case.
        GuildCliClearOwnGuild();
    }

    uint32_t Page(uint32_t index) const {
        const uint32_t pages = FrameIsValid(m_window) ? FrameGetChild(m_window, VN_FRAME_CHILD_PAGES) : 0;
        return pages ? CtlPageGetPageFrame(pages, index % 8) : 0;
    }

    // A press of the page's child `code`, or of a grandchild under it.
    static void Press(uint32_t page, uint32_t code, uint32_t grandchild) {
        // The child code runs from 0 to 10, and bit 0x100 goes one level deeper: code 6 with 0x103
        // means child 3 of child 6. The class is checked first, as the press message is meant for
        // buttons only.
        uint32_t child = page ? FrameGetChild(page, code % 11) : 0;
        if (child && grandchild & 0x100)
            child = FrameGetChild(child, (grandchild & 0xFF) % 8);
        if (child && FrameHasClass(child, CtlBtnProc))
            FrameSendMessage(child, CTLBTN_MSG_PRESS, nullptr, nullptr);
    }

    // The page's typing: the registration's entries and the faction's name edit.
    static void Type(uint32_t page, const uint32_t* w) {
        if (!page)
            return;
        const wchar_t* texts[] = {L"Mira Tand", L"ABC", L"Kest Avar", L"", L"A[b]c (d)", L"ZZZZZZZZZZZZZZZZZZZZZZZZ"};
        const wchar_t* text = texts[w[2] % 6];
        uint32_t edit = 0;
        if (FrameHasClass(page, VnGuildRegisterProc)) {
            const uint32_t entry = CtlViewGetPageFrame(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ENTRY));
            // Bit 0 of the last word picks the name (0) or the tag (1); bit 1 later picks Enter or
            // a plain change.
            const uint32_t creator = entry ? FrameGetChild(entry, w[3] & 1) : 0;
            edit = creator ? FrameGetChild(creator, UI_NAME_CREATOR_CHILD_EDIT) : 0;
        } else if (FrameHasClass(page, VnGuildAdjustFactionProc)) {
            edit = FrameGetChild(FrameGetChild(page, VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM),
                                 VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_EDIT);
        }
        if (!edit)
            return;
        CtlEditSetText(edit, text);
        FrameNotify(edit, w[3] & 2 ? CTLEDIT_NOTIFY_ENTER : CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }

    // The services page's rows and the tabard page's emblems.
    static void Choose(uint32_t page, const uint32_t* w) {
        if (!page)
            return;
        // Another page may hold a different control under the emblem's child code, so the class is
        // checked before it is used as the emblem panel.
        uint32_t list = 0;
        if (FrameHasClass(page, VnGuildServicesProc))
            list = CtlViewGetPageFrame(FrameGetChild(page, VN_GUILD_SERVICES_CHILD_LIST));
        else if (uint32_t emblems = FrameGetChild(page, VN_GUILD_TABARD_CHILD_EMBLEM))
            list = FrameHasClass(emblems, VnGuildTabardEmblemProc)
                       ? CtlViewGetPageFrame(FrameGetChild(emblems, VN_GUILD_TABARD_EMBLEM_CHILD_VIEW))
                       : 0;
        const uint32_t row = list ? CtlFrameListGetItemFrameId(list, w[2] % 200) : 0;
        if (row)
            FrameNotify(row, 6 + w[3] % 3, 0, nullptr);
    }

    void Step(const uint32_t* w) {
        switch (w[0] % 10) {
        case 0: {
            if (!FrameIsValid(m_window))
                return;
            // With bit 0x100 set the kind is whatever the upper 23 bits hold, so kinds outside the
            // guild's are offered too; otherwise it is one of the four.
            const uint32_t kind = w[1] & 0x100 ? w[1] >> 9 : GUILD_KINDS[w[1] % 4];
            CharCliDialogMessage<CharCliDialogWordPair> offer = {{kind, 30, w[2], w[1] >> 31}, {w[3], w[2] ^ w[3]}};
            FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &offer.head, nullptr);
            return;
        }
        case 1:
            if (w[1] & 1) {
                // The first argument runs from 0 to 5 with 5 favoured: 13 gives 5, since 13 % 7 is
                // 6, while 12 gives 12 % 6, which is 0. The tabard's values are bit slices of the
                // words, the last one a whole word.
                JoinGuild(w[2] % 7 == 6 ? 5 : w[2] % 6, w[2] >> 8, w[3] & 1 ? 40 : 10,
                          {w[1] >> 8 & 0x1FF, w[2] & 0x1FF, w[3] & 0xFF, w[3] >> 8 & 15, w[3] >> 12 & 63,
                           w[3] >> 18 & 0xFF, w[1]});
            } else {
                LeaveGuild();
            }
            return;
        case 2: {
            // The setter takes the whole table, so the current values are read first and only
            // entries 1 and 3 change, each to at most 11999.
            uint32_t values[CHAR_STATS];
            for (uint32_t i = 0; i < CHAR_STATS; ++i)
                values[i] = CharCliGetStat(i);
            values[1] = w[2] % 12000;
            values[3] = w[3] % 12000;
            CharCliStatSetAll(values);
            FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, w[1] % 5);
            return;
        }
        case 3: {
            // The low two bits of w[1] pick the kind and bit 2 the outcome: 2 refuses a
            // registration, 6 completes one.
            uint32_t answer[2] = {GUILD_KINDS[w[1] % 4], w[2] % 40};
            FrameBroadcast(w[1] & 4 ? UI_MSG_VENDOR_TRANSACT_DONE : UI_MSG_VENDOR_TRANSACT_FAILED, answer, 0);
            return;
        }
        case 4: Press(Page(w[1]), w[2], w[3]); return;
        case 5: Type(Page(w[1]), w); return;
        case 6: Choose(Page(w[1]), w); return;
        case 7: InvTestSetGold(w[2] % 300000, 0); return;
        case 8: {
            uint32_t rank = w[2] % 6;
            GuildTestReceive({284, rank});
            FrameBroadcast(UI_MSG_GUILD_RANK_CHANGED, &rank, 0);
            uint32_t faction[2] = {w[3] % 6, w[1]};
            FrameBroadcast(UI_MSG_GUILD_FACTION_CHANGED, faction, 0);
            return;
        }
        // Reached by a remainder of 9 alone. The pickers are children 2 to 4 of the tabard page.
        default: {
            // The tabard's pickers told of a change or asked to choose.
            const uint32_t page = Page(w[1]);
            const uint32_t picker = page && FrameHasClass(page, VnGuildTabardProc) ? FrameGetChild(page, 2 + w[2] % 3) : 0;
            if (picker && w[3] & 1)
                FrameSendMessage(picker, VN_GUILD_TABARD_PICKER_MSG_RANDOMIZE, nullptr, nullptr);
            if (picker)
                FrameNotify(picker, VN_GUILD_TABARD_PICKER_NOTIFY_CHANGED, 0, nullptr);
            return;
        }
        }
    }
};

}  // namespace

TEST_F(VnGuildFuzzTest, FuzzedOffersAndGuildMessagesRunSafely) {
    // Each sample is a scripted visit for the fuzzer to start from. The last offers a
    // registration, types Mira Tand as the name and ABC as the tag, sets 500 gold, presses child
    // 0, the register button, answers with refusal 14 and leaves the guild.
    const std::vector<std::string> samples = {
        TestFuzzWords({0, 0, 30, 0x7FFE, 6, 0, 1, 0, 4, 0, 1, 0, 3, 4, 0, 0, 0, 0x80000002, 100, 0x1, 1, 1, 5, 0}),
        TestFuzzWords({1, 1, 6, 0x12345, 0, 3, 500, 0, 9, 0, 0, 1, 4, 1, 6, 0x103, 9, 1, 1, 0, 3, 3, 0, 0, 1, 0, 0, 0}),
        TestFuzzWords({1, 1, 2, 1, 2, 0, 6000, 6000, 0, 1, 0, 1, 5, 0, 2, 2, 4, 0, 2, 0, 3, 1, 0, 0, 8, 0, 3, 1}),
        TestFuzzWords({0, 2, 100, 0, 5, 0, 0, 0, 5, 0, 1, 1, 7, 0, 500, 0, 4, 0, 0, 0, 3, 2, 14, 0, 1, 0, 0, 0}),
    };
    TestFuzz(samples, 0x6e11d, GUILD_FUZZ_CASES, [&](const uint8_t* data, size_t bytes) {
        uint32_t words[GUILD_FUZZ_WORDS_MAX] = {};
        // Capped at the array's size before the copy; bytes short of a whole word are left out.
        const size_t count = std::min(bytes / sizeof(uint32_t), GUILD_FUZZ_WORDS_MAX);
        std::memcpy(words, data, count * sizeof(uint32_t));
        Run(words, count);
    });
}
