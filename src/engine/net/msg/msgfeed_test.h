// For the tests of a client module's receive entries on the wire: a game connection without a
// socket, its key exchange done, fed server bytes that it decrypts, decodes and hands to the
// handlers of the registered tables; and the server message builder that writes them.
#pragma once

#include <cstdint>
#include <string>

#include "base/crypt/rc4.h"
#include "engine/net/msg/msgint.h"

class CTestGameFeed {
public:
    CTestGameFeed() {
        m_conn = MsgConnCreate(
            nullptr, MSG_CHANNEL_GAME, [](void*, uint32_t) { return 1; }, 0, nullptr, 0, nullptr);
        std::string key = std::string("\x01\x16", 2) + std::string(reinterpret_cast<const char*>(KEY), sizeof(KEY));
        MsgConnReceive(m_conn, key.data(), uint32_t(key.size()), nullptr);
        IMsgKeyInit(&m_server, MSG_KEY_BYTES, KEY);
    }
    ~CTestGameFeed() { MsgConnDestroy(m_conn, 0, 0); }
    CTestGameFeed(const CTestGameFeed&) = delete;
    CTestGameFeed& operator=(const CTestGameFeed&) = delete;

    // Hands the server's `bytes` to the connection; answers what MsgConnReceive answers.
    uint32_t Feed(const uint8_t* data, size_t bytes) {
        std::string cipher(bytes, '\0');
        ICryptRc4Apply(&m_server, &cipher[0], data, uint32_t(bytes));
        return MsgConnReceive(m_conn, cipher.data(), uint32_t(cipher.size()), nullptr);
    }
    uint32_t Feed(const std::string& bytes) {
        return Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

private:
    static constexpr uint8_t KEY[MSG_KEY_BYTES] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2, 3, 5, 3};
    MsgConn* m_conn = nullptr;
    ICryptRc4 m_server = {};
};

// A server message on the wire, field by field.
class CTestWire {
public:
    explicit CTestWire(uint16_t id) { U16(id); }
    CTestWire& U8(uint32_t value) { return Raw(value, 1); }
    CTestWire& U16(uint32_t value) { return Raw(value, 2); }
    CTestWire& U32(uint32_t value) { return Raw(value, 4); }
    CTestWire& Bytes(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    CTestWire& Text(const std::wstring& text) {
        U16(uint32_t(text.size()));
        for (wchar_t unit : text)
            U16(unit);
        return *this;
    }
    operator std::string() const { return m_bytes; }

private:
    CTestWire& Raw(uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            m_bytes += char(value >> (8 * i));
        return *this;
    }
    std::string m_bytes;
};
