// Shared by the cut-scene tests: a property context with a frame root, a listener that records
// the cut-scene's UI messages and plays the game camera, and scripts written statement by
// statement.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/cinematic/cinematiccli.h"
#include "client/cinematic/cinescript.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"

// One UI message as heard: its id and its payload's first words as floats and as words.
struct CineHeard {
    uint32_t msgId;
    uintptr_t pointer;
    float f[3];
    uint32_t w[3];
    std::wstring text;  // of UI_MSG_CINEMATIC_TEXT, with its time in w[0]
};

// The game camera the listener answers with.
struct CineGameCameraState {
    Vec3 position = {1100.0f, 1000.0f, -100.0f};
    Vec3 lookAt = {1000.0f, 1000.0f, -100.0f};
    float fov = 1.0f;
};

inline std::vector<CineHeard>* s_cineHeard = nullptr;
inline CineGameCameraState s_cineCamera;

inline uint32_t CineListen(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CINEMATIC_GET_CAMERA) {
        const CineGameCamera* camera = static_cast<const CineGameCamera*>(data);
        *camera->position = s_cineCamera.position;
        *camera->lookAt = s_cineCamera.lookAt;
        *camera->fov = s_cineCamera.fov;
        return 0;
    }
    if (!s_cineHeard || hdr->msgId < 0x10000070 || hdr->msgId > 0x1000007C)
        return FrameDefProc(hdr, data, result);
    CineHeard heard = {hdr->msgId, reinterpret_cast<uintptr_t>(data), {}, {}, {}};
    bool words = hdr->msgId != UI_MSG_CINEMATIC_STARTED && data;
    if (words) {
        std::memcpy(heard.f, data, hdr->msgId == UI_MSG_CINEMATIC_FADE_IN ? 4 : 8);
        std::memcpy(heard.w, data, hdr->msgId == UI_MSG_CINEMATIC_FADE_IN ? 4 : 8);
        if (hdr->msgId == UI_MSG_CINEMATIC_FADE_OUT || hdr->msgId == UI_MSG_CINEMATIC_CAMERA_TRIPLE) {
            std::memcpy(heard.f, data, 12);
            std::memcpy(heard.w, data, 12);
        }
    }
    if (hdr->msgId == UI_MSG_CINEMATIC_TEXT) {
        const CineText* text = static_cast<const CineText*>(data);
        heard.text = text->text;
        heard.w[0] = text->ms;
    }
    s_cineHeard->push_back(heard);
    return 0;
}

// In the current property context: a frame root and the listener, which records into `heard`
// and answers with a fresh game camera; and their end.
inline uint32_t CineListenerCreate(std::vector<CineHeard>* heard) {
    IFrameUiScaleUpdate(1024, 768);
    IFrameRootCreate();
    uint32_t listener = FrameCreate(0, 0, 0, CineListen, nullptr, nullptr);
    for (uint32_t id = 0x1000006E; id <= 0x1000007C; ++id)
        FrameSubscribe(listener, id);
    s_cineCamera = CineGameCameraState();
    s_cineHeard = heard;
    return listener;
}

inline void CineListenerDestroy(uint32_t listener) {
    s_cineHeard = nullptr;
    FrameDestroy(listener);
    IFrameRootDestroy();
    IFrameReleaseParkedIds();
}

class CineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        m_listener = CineListenerCreate(&m_heard);
    }
    void TearDown() override {
        CineListenerDestroy(m_listener);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // The messages of `msgId` heard so far.
    std::vector<CineHeard> Heard(uint32_t msgId) const {
        std::vector<CineHeard> out;
        for (const CineHeard& heard : m_heard) {
            if (heard.msgId == msgId)
                out.push_back(heard);
        }
        return out;
    }

    std::vector<CineHeard> m_heard;
    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
};

// A script written statement by statement: the header byte, then each statement's number, its
// group byte (with a non-zero header), scene, time and fields.
class CCineBytes {
public:
    explicit CCineBytes(uint8_t header = 0) : m_header(header) { m_bytes.push_back(header); }
    CCineBytes& Timed(uint8_t statement, uint8_t scene, uint32_t ms, uint8_t group = 0) {
        m_bytes.push_back(statement);
        if (m_header)
            m_bytes.push_back(group);
        m_bytes.push_back(scene);
        return U32(ms);
    }
    CCineBytes& U8(uint32_t value) {
        m_bytes.push_back(uint8_t(value));
        return *this;
    }
    CCineBytes& U16(uint32_t value) {
        U8(value);
        return U8(value >> 8);
    }
    CCineBytes& U32(uint32_t value) {
        U16(value);
        return U16(value >> 16);
    }
    CCineBytes& Text(const std::wstring& text) {
        for (wchar_t c : text)
            U16(uint32_t(c));
        return U16(0);
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    uint8_t m_header;
    std::vector<uint8_t> m_bytes;
};
