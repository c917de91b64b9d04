/*
 * Checks which messages a root frame hears, and when, by running the chat subscriptions on a bare
 * frame. The frame's procedure records message ids and hands the UI ones to UiRootOnChatMessage,
 * so the set of subscriptions changes while the broadcasts arrive. Each test broadcasts messages
 * and then asks the recorded list what got through. The list is shared by the whole file, so SetUp
 * empties it, and some tests clear it again between steps.
 */
#include "ui/uiroot.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/comm/commcli.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/uigame.h"

namespace {

std::vector<uint32_t> s_chatRootHeard;

uint32_t ChatRootProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_UPDATE)
        s_chatRootHeard.push_back(hdr->msgId);
    if (hdr->msgId >= 0x10000001) {
        // Recorded before the handler runs, so a message that ends its own subscription still
        // counts as heard.
        s_chatRootHeard.push_back(hdr->msgId);
        UiRootOnChatMessage(hdr->frameId, hdr->msgId, data);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// The handler receives this as an untyped pointer, so the order of the fields is part of the test.
struct ChatTestServerText {
    uint32_t channel;
    const wchar_t* text;
    const wchar_t* sender;
    const wchar_t* tag;
};

struct ChatTestPlayerText {
    uint32_t channel;
    const wchar_t* text;
    uint32_t playerId;
};

class UiRootChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_chatRootHeard.clear();
        m_root = FrameCreate(0, 0, 0, ChatRootProc, nullptr, nullptr);
        UiRootSubscribeChat(m_root);
        // The handler subscribes to the chat lines only in answer to this message, so the frame
        // has to hear it.
        FrameSubscribe(m_root, UI_MSG_IN_WORLD_CHANGED);
    }
    void TearDown() override {
        FrameDestroy(m_root);
        TextFlushTempBuffers();
    }
    bool Heard(uint32_t msgId) const {
        for (uint32_t heard : s_chatRootHeard) {
            if (heard == msgId)
                return true;
        }
        return false;
    }

    uint32_t m_root = 0;
};

TEST_F(UiRootChatTest, ChatLinesAreHeardOnceSignedIn) {
    CommChatPrint line = {0, TextEncode(1)};
    FrameBroadcast(UI_MSG_CHAT_PRINT, &line, 0);
    EXPECT_FALSE(Heard(UI_MSG_CHAT_PRINT));
    // One nonzero field is enough: the handler stops early only when inWorld and word are both
    // zero.
    UiMsgInWorld change = {0, 1};
    FrameBroadcast(UI_MSG_IN_WORLD_CHANGED, &change, 0);
    FrameBroadcast(UI_MSG_CHAT_PRINT, &line, 0);
    EXPECT_TRUE(Heard(UI_MSG_CHAT_PRINT));
}

TEST_F(UiRootChatTest, WorldArrivalIsHeardOnceUntilTheNextLogout) {
    FrameBroadcast(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
    // The first arrival message made the handler drop both arrival messages, so the other one must
    // now leave the cleared list empty.
    s_chatRootHeard.clear();
    FrameBroadcast(UI_MSG_CONTROLLED_CHAR_CHANGED, nullptr, 0);
    EXPECT_FALSE(Heard(UI_MSG_CONTROLLED_CHAR_CHANGED));
    UiMsgLogout logout = {1, 1};
    // Handed straight to the handler, because the frame has no subscription to the logout in this
    // test.
    UiRootOnChatMessage(m_root, UI_MSG_LOGOUT, &logout);
    FrameBroadcast(UI_MSG_CONTROLLED_CHAR_CHANGED, nullptr, 0);
    EXPECT_TRUE(Heard(UI_MSG_CONTROLLED_CHAR_CHANGED));
}

// The in-game view runs the per-frame services in the world: the root runs them only while no
// world shows, so that they run once a frame.
TEST_F(UiRootChatTest, TheFrameMessageIsHeardOnlyWhileNoWorldShows) {
    FrameMsgUpdate update = {0.02f, 0.02f, nullptr};
    const struct {
        const char* when;
        uint32_t msgId;
        bool heard;
    } steps[] = {{"before the world", 0, true},
                 {"in the world", UI_MSG_AGENT_INIT_REPORTING, false},
                 {"after a logout request", UI_MSG_LOGOUT, true},
                 {"in the next world", UI_MSG_CONTROLLED_CHAR_CHANGED, false}};
    UiMsgLogout logout = {1, 1};
    FrameSubscribe(m_root, UI_MSG_LOGOUT);
    for (const auto& step : steps) {
        // An id of 0 means no broadcast: the first step checks the subscriptions as SetUp left
        // them.
        if (step.msgId)
            FrameBroadcast(step.msgId, step.msgId == UI_MSG_LOGOUT ? &logout : nullptr, 0);
        // Cleared after the step's own message, so that only the update published next is judged.
        s_chatRootHeard.clear();
        IFramePublish(FRAME_MSG_UPDATE, &update, 0);
        EXPECT_EQ(Heard(FRAME_MSG_UPDATE), step.heard) << step.when;
    }
}

// Names and texts of the lines come from servers: whatever they hold, no line breaks an assertion.
TEST_F(UiRootChatTest, MalformedLinesAreSkippedOrQuoted) {
    UiMsgInWorld change = {1, 0};
    FrameBroadcast(UI_MSG_IN_WORLD_CHANGED, &change, 0);
    const wchar_t* good = TextEncode(1);
    const wchar_t broken[] = {0x0101, 0x0001, 0};  // an item id cut off
    const wchar_t* texts[] = {good, broken, L"plain words", nullptr};
    const wchar_t* names[] = {good, broken, L"Ann [Guild]", L"", nullptr};
    // Four texts with five names give twenty rounds of four broadcasts, 80 in all.
    for (const wchar_t* text : texts) {
        for (const wchar_t* name : names) {
            ChatTestServerText server = {3, text, name, name};
            FrameBroadcast(0x1000007F, &server, 0);
            FrameBroadcast(0x10000080, &server, 0);
            ChatTestPlayerText player = {11, text, 12345};
            FrameBroadcast(0x10000081, &player, 0);
            CommChatPrint line = {2, text};
            FrameBroadcast(UI_MSG_CHAT_PRINT, &line, 0);
        }
    }
    // The composed lines are not compared with anything; this only proves that the broadcasts
    // reached the handler.
    EXPECT_TRUE(Heard(0x10000081));
}

}  // namespace
