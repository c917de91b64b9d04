// For the frame toolkit's tests only: a root frame on a 1024 x 768 screen for each test, and a
// frame class that traces the messages it receives and can be told how to answer them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "engine/frame/frameint.h"

// What the traced classes received, as "name:msg " entries; notifications add their id after a dot.
inline std::string& FrameTestTrace() {
    static std::string s_trace;
    return s_trace;
}

// How a traced frame answers a message; returning true consumes it, otherwise FrameDefProc runs.
using FrameTestHandler = std::function<bool(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer)>;

// Handlers by frame id and message id, cleared by the fixture.
inline std::map<std::pair<uint32_t, uint32_t>, FrameTestHandler>& FrameTestHandlers() {
    static std::map<std::pair<uint32_t, uint32_t>, FrameTestHandler> s_handlers;
    return s_handlers;
}

// Messages that arrive every layout pass or every broadcast and would swamp a trace.
inline bool FrameTestQuiet(uint32_t msgId) {
    return msgId == FRAME_MSG_NC_MARGINS || msgId == FRAME_MSG_MEASURE || msgId == FRAME_MSG_MOVED ||
           msgId == FRAME_MSG_LAYOUT || msgId == FRAME_MSG_HIT_CLIENT || msgId == FRAME_MSG_HIT_WINDOW;
}

inline uint32_t FrameTestDispatch(const char* name, const FrameMsgHdr* hdr, void* data, void* result) {
    if (!FrameTestQuiet(hdr->msgId)) {
        char entry[64];
        if (hdr->msgId == FRAME_MSG_NOTIFY || hdr->msgId == FRAME_MSG_NOTIFY_CHILD)
            std::snprintf(entry, sizeof(entry), "%s:%u.%u ", name, hdr->msgId,
                          static_cast<FrameNotifyRecord*>(data)->notifyId);
        else if (hdr->msgId == FRAME_MSG_ACTIVATE)
            std::snprintf(entry, sizeof(entry), "%s:%u.%u ", name, hdr->msgId, unsigned(uintptr_t(data)));
        else
            std::snprintf(entry, sizeof(entry), "%s:%u ", name, hdr->msgId);
        FrameTestTrace() += entry;
    }
    auto found = FrameTestHandlers().find({hdr->frameId, hdr->msgId});
    uint32_t answer = 0;
    if (found != FrameTestHandlers().end() && found->second(hdr, data, result, &answer))
        return answer;
    return FrameDefProc(hdr, data, result);
}

// The most basic traced class, "B".
inline uint32_t FrameTestBaseProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameTestDispatch("B", hdr, data, result);
}

// A traced class "D" whose base is "B".
inline uint32_t FrameTestDerivedProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY)
        static_cast<FrameBaseQuery*>(data)->baseProc = FrameTestBaseProc;
    return FrameTestDispatch("D", hdr, data, result);
}

// Each test starts on a fresh root over a 1024 x 768 screen and ends with every frame gone.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_root = IFrameRoot()->msg.id;
        IFrameLayoutPass();
        FrameTestTrace().clear();
    }
    void TearDown() override {
        // Handlers capture the test's locals by reference: the frames' last messages must not reach them.
        FrameTestHandlers().clear();
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        FrameTestTrace().clear();
    }

    // A traced frame under `parentId` (0: the root).
    uint32_t Create(uint32_t parentId = 0, uint32_t style = 0, uint32_t code = 0) {
        return FrameCreate(parentId, style, code, FrameTestBaseProc, nullptr, nullptr);
    }

    // Answers `msgId` for `frameId` with `handler`.
    void On(uint32_t frameId, uint32_t msgId, FrameTestHandler handler) {
        FrameTestHandlers()[{frameId, msgId}] = std::move(handler);
    }

    // Takes the trace so far and starts a new one.
    std::string TakeTrace() {
        std::string trace = FrameTestTrace();
        FrameTestTrace().clear();
        return trace;
    }

    uint32_t m_root = 0;
};
