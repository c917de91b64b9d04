// What the agent-view tests see of the UI: the messages the views broadcast, each as its first
// eight words, recorded by a frame subscribed to them for the capture's lifetime.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

#include "engine/frame/frameint.h"

struct AvUiMessage {
    uint32_t id;
    std::vector<uint32_t> words;
};

class CAvUiCapture {
public:
    // Each message with the number of words its record carries: no more are read.
    struct Message {
        uint32_t id;
        uint32_t words;
    };
    explicit CAvUiCapture(std::initializer_list<Message> messages) {
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        s_capture = this;
        m_frame = FrameCreate(0, 0, 0, Proc, nullptr, nullptr);
        for (const Message& message : messages) {
            m_words[message.id] = message.words;
            FrameSubscribe(m_frame, message.id);
        }
    }
    ~CAvUiCapture() {
        FrameDestroy(m_frame);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        s_capture = nullptr;
    }
    CAvUiCapture(const CAvUiCapture&) = delete;
    CAvUiCapture& operator=(const CAvUiCapture&) = delete;

    // The words of every message `id` seen, in order.
    std::vector<std::vector<uint32_t>> Of(uint32_t id) const {
        std::vector<std::vector<uint32_t>> seen;
        for (const AvUiMessage& message : m_seen) {
            if (message.id == id)
                seen.push_back(message.words);
        }
        return seen;
    }
    void Clear() { m_seen.clear(); }

private:
    static uint32_t Proc(const FrameMsgHdr* hdr, void* data, void* result) {
        if (!s_capture || hdr->msgId < 0x10000000)
            return FrameDefProc(hdr, data, result);
        std::vector<uint32_t> words(s_capture->m_words[hdr->msgId]);
        if (data)
            std::memcpy(words.data(), data, words.size() * sizeof(uint32_t));
        s_capture->m_seen.push_back({hdr->msgId, words});
        return 0;
    }

    static inline CAvUiCapture* s_capture = nullptr;
    uint32_t m_frame = 0;
    std::map<uint32_t, uint32_t> m_words;
    std::vector<AvUiMessage> m_seen;
};
