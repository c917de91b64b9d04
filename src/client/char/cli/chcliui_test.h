// A character client on a fresh record whose UI messages a test hears: a frame subscribed to the
// ids the test names passes each broadcast, while it runs, to the test's handler.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/char/cli/chclimsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

// A broadcast as the test's handler sees it: the payload is valid only during the call.
using CharUiHandler = std::function<void(uint32_t msgId, const void* data, uintptr_t value)>;

class CharUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        // Timed buffs and recharges read the context's clock, as in the event context that pumps messages.
        TimeSetContextTime(1, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, ListenProc, nullptr, nullptr);
        s_handler = nullptr;
    }
    void TearDown() override {
        s_handler = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Hands the broadcasts of `ids` to `handler` from now on.
    void Listen(std::initializer_list<uint32_t> ids, CharUiHandler handler) {
        for (uint32_t id : ids)
            FrameSubscribe(m_listener, id);
        s_handler = std::move(handler);
    }

    // The character client's receive entry of `words` (id first, one slot per field), with room
    // after them for the longest record.
    static void Receive(std::vector<uint32_t> words) {
        words.resize(256);
        const MsgTables* tables = CharMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }

    // `text` as the slots of a text field of `chars` characters, two characters a slot.
    static std::vector<uint32_t> TextSlots(const std::wstring& text, size_t chars) {
        std::vector<uint16_t> units(chars, 0);
        for (size_t i = 0; i < text.size() && i + 1 < chars; ++i)
            units[i] = uint16_t(text[i]);
        std::vector<uint32_t> slots((chars + 1) / 2, 0);
        std::memcpy(slots.data(), units.data(), units.size() * 2);
        return slots;
    }

    static std::vector<uint32_t> Join(std::vector<uint32_t> head, const std::vector<uint32_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }

    static uint32_t Bits(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    static bool Logged(const CTestLogCapture& log, const wchar_t* what) {
        for (const std::wstring& line : log.Lines()) {
            if (line.find(what) != std::wstring::npos)
                return true;
        }
        return false;
    }

private:
    static uint32_t ListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
        if (hdr->msgId >= CHAR_UI_TEST_FIRST && s_handler) {
            s_handler(hdr->msgId, data, reinterpret_cast<uintptr_t>(result));
            return 0;
        }
        return FrameDefProc(hdr, data, result);
    }

    static const uint32_t CHAR_UI_TEST_FIRST = 0x10000000;
    static inline CharUiHandler s_handler;
    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
};
