// What the agent-view tests see of the UI: the messages the views broadcast, each as its first
// words and the coded text it points to, recorded by a frame subscribed to them for the capture's
// lifetime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/frame/frameint.h"

struct AvUiMessage {
    uint32_t id;
    std::vector<uint32_t> words;
    std::wstring text;  // the coded text the record points to, when the message has one
};

class CAvUiCapture {
public:
    // Each message with the number of words its record carries (no more are read) and, for a
    // record that points to a coded text, the pointer's byte offset.
    static const size_t NO_TEXT = ~size_t(0);
    struct Message {
        uint32_t id;
        uint32_t words;
        size_t textOffset = NO_TEXT;
    };
    explicit CAvUiCapture(std::initializer_list<Message> messages) {
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        s_capture = this;
        m_frame = FrameCreate(0, 0, 0, Proc, nullptr, nullptr);
        for (const Message& message : messages) {
            m_messages[message.id] = message;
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
    // The coded texts of every message `id` seen, in order.
    std::vector<std::wstring> TextsOf(uint32_t id) const {
        std::vector<std::wstring> seen;
        for (const AvUiMessage& message : m_seen) {
            if (message.id == id)
                seen.push_back(message.text);
        }
        return seen;
    }
    void Clear() { m_seen.clear(); }

private:
    static uint32_t Proc(const FrameMsgHdr* hdr, void* data, void* result) {
        if (!s_capture || hdr->msgId < 0x10000000)
            return FrameDefProc(hdr, data, result);
        const Message& message = s_capture->m_messages[hdr->msgId];
        std::vector<uint32_t> words(message.words);
        std::wstring text;
        if (data) {
            std::memcpy(words.data(), data, words.size() * sizeof(uint32_t));
            const wchar_t* coded = nullptr;
            if (message.textOffset != NO_TEXT)
                std::memcpy(&coded, static_cast<const uint8_t*>(data) + message.textOffset, sizeof(coded));
            if (coded)
                text = coded;
        }
        s_capture->m_seen.push_back({hdr->msgId, words, text});
        return 0;
    }

    static inline CAvUiCapture* s_capture = nullptr;
    uint32_t m_frame = 0;
    std::map<uint32_t, Message> m_messages;
    std::vector<AvUiMessage> m_seen;
};
