// The party client's test fixture: a property context with a frame root, and a listener that
// writes each party UI message as a line of its id's low digits and its payload.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/rtl/prop.h"
#include "client/comm/commcli.h"
#include "client/party/partycli.h"
#include "client/party/partymsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"

// How a payload is written: its number of words, or one of the forms below.
const int PARTY_UI_ENTRY = -1;    // {party, pointer}: the party and the pointer's first word
const int PARTY_UI_TEXT = -2;     // {code, coded text}
const int PARTY_UI_ANSWER = -3;   // {code, kind, text}
const int PARTY_UI_WAIT = -4;     // {text, flag, value}
const int PARTY_UI_LITERAL = -5;  // the text itself
const int PARTY_UI_LIST = -6;     // the mission list
const int PARTY_UI_CHAT = -7;     // a chat line: its channel and text
const std::map<uint32_t, int> PARTY_UI_WORDS = {
    {0x1000007E, PARTY_UI_CHAT},
    {0x100000A8, PARTY_UI_LITERAL},
    {0x10000114, 0},
    {0x10000115, PARTY_UI_TEXT},
    {0x10000116, 1},
    {0x10000117, PARTY_UI_TEXT},
    {0x10000118, 1},
    {0x10000128, 1},
    {0x10000129, 0},
    {0x1000012A, PARTY_UI_TEXT},
    {0x1000012B, PARTY_UI_WAIT},
    {0x1000012C, PARTY_UI_LIST},
    {0x1000012D, 0},
    {0x1000012E, 1},
    {0x10000138, PARTY_UI_ANSWER},
    {0x1000013C, PARTY_UI_TEXT},
    {0x10000112, 1},
    {0x10000113, 3},
    {0x10000119, -1},
    {0x1000011A, 2},
    {0x1000011B, 1},
    {0x1000011C, -1},
    {0x1000011D, 4},
    {0x1000011E, 1},
    {0x1000011F, 1},
    {0x10000120, 0},
    {0x10000121, -1},
    {0x10000122, -1},
    {0x10000123, -1},
    {0x10000124, -1},
    {0x10000125, -1},
    {0x10000126, 2},
    {0x10000127, -1},
    {0x1000012F, 2},
    {0x10000130, 2},
    {0x10000139, -1},
    {0x1000013A, 2},
};

// `text` packed into record words, two UTF-16 units a word as a record's text field holds them,
// terminated.
inline std::vector<uint32_t> PartyTextWords(const std::wstring& text) {
    std::vector<uint32_t> words((text.size() + 2) / 2);
    for (size_t i = 0; i < text.size(); ++i)
        words[i / 2] |= uint32_t(uint16_t(text[i])) << (16 * (i % 2));
    return words;
}

inline std::vector<std::string>*& PartyHeard() {
    static std::vector<std::string>* s_heard = nullptr;
    return s_heard;
}

// A text as the listener writes it: its units in hexadecimal.
inline std::string PartyTextLine(const wchar_t* text) {
    std::string line;
    char unit[8];
    for (; text && *text; ++text) {
        std::snprintf(unit, sizeof(unit), "%x.", unsigned(*text));
        line += unit;
    }
    return line;
}

inline uint32_t PartyListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    auto words = PARTY_UI_WORDS.find(hdr->msgId);
    if (words == PARTY_UI_WORDS.end() || !PartyHeard())
        return FrameDefProc(hdr, data, result);
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(hdr->msgId & 0xFFF));
    std::string line = text;
    switch (words->second) {
    case PARTY_UI_ENTRY: {
        const PartyCliUiEntry* entry = static_cast<const PartyCliUiEntry*>(data);
        line += " " + std::to_string(entry->party) + " " + std::to_string(*static_cast<const uint32_t*>(entry->entry));
        break;
    }
    case PARTY_UI_TEXT: {
        const PartyCliUiText* text = static_cast<const PartyCliUiText*>(data);
        line += " " + std::to_string(text->code) + " " + PartyTextLine(text->text);
        break;
    }
    case PARTY_UI_ANSWER: {
        const PartyCliUiAnswer* answer = static_cast<const PartyCliUiAnswer*>(data);
        line +=
            " " + std::to_string(answer->code) + " " + std::to_string(answer->kind) + " " + PartyTextLine(answer->text);
        break;
    }
    case PARTY_UI_WAIT: {
        const PartyCliUiWait* wait = static_cast<const PartyCliUiWait*>(data);
        line += " " + PartyTextLine(wait->text) + " " + std::to_string(wait->flag) + " " + std::to_string(wait->value);
        break;
    }
    case PARTY_UI_CHAT: {
        const CommChatPrint* print = static_cast<const CommChatPrint*>(data);
        line += " " + std::to_string(print->commType) + " " + PartyTextLine(print->text);
        break;
    }
    case PARTY_UI_LITERAL:
        line += " " + PartyTextLine(static_cast<const wchar_t*>(data));
        break;
    case PARTY_UI_LIST:
        for (uint32_t mission : *static_cast<const TArray<uint32_t>*>(data))
            line += " " + std::to_string(mission);
        break;
    default:
        for (int i = 0; i < words->second; ++i)
            line += " " + std::to_string(static_cast<const uint32_t*>(data)[i]);
    }
    PartyHeard()->push_back(line);
    return 0;
}

// The receive entry of `words` (id first, one slot per field), with room for the longest record.
inline void PartyCliTestReceive(std::vector<uint32_t> words) {
    words.resize(512);
    const MsgTables* tables = PartyMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
            return;
        }
    }
    ADD_FAILURE() << "no receive entry " << words[0];
}

// Party `party` built with `players` (the first leads).
inline void PartyCliTestBuild(uint32_t party, const std::vector<uint32_t>& players) {
    PartyCliTestReceive({465, party});
    for (uint32_t player : players)
        PartyCliTestReceive({458, party, player, 0});
    PartyCliTestReceive({466, party});
}

// Henchman `agent` named "H" joins party `party`.
inline void PartyCliTestHenchman(uint32_t party, uint32_t agent) {
    std::vector<uint32_t> words = {446, party, agent};
    std::vector<uint32_t> name = PartyTextWords(L"H");
    name.resize(PARTY_NAME_CHARS / 2);
    words.insert(words.end(), name.begin(), name.end());
    words.push_back(5);
    words.push_back(6);
    PartyCliTestReceive(words);
}

class PartyCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, PartyListenProc, nullptr, nullptr);
        for (const auto& entry : PARTY_UI_WORDS)
            FrameSubscribe(m_listener, entry.first);
        PartyHeard() = &m_heard;
    }
    void TearDown() override {
        PartyHeard() = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    static void Receive(std::vector<uint32_t> words) { PartyCliTestReceive(std::move(words)); }
    static void Henchman(uint32_t party, uint32_t agent) { PartyCliTestHenchman(party, agent); }
    static void Build(uint32_t party, std::vector<uint32_t> players) { PartyCliTestBuild(party, players); }
    std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        heard.swap(m_heard);
        return heard;
    }
    static std::vector<uint32_t> Invites(bool incoming) {
        TArray<uint32_t> ids;
        incoming ? PartyCliGetInvitesIn(&ids) : PartyCliGetInvitesOut(&ids);
        return std::vector<uint32_t>(ids.begin(), ids.end());
    }
    static std::vector<std::string> Members(uint32_t party) {
        std::vector<std::string> members;
        for (uint32_t i = 0; const PartyCliMember* member = PartyCliPartyGetMember(party, i); ++i) {
            EXPECT_EQ(member->position, i);
            members.push_back((member->kind == PARTY_MEMBER_PLAYER ? "p" : "a") + std::to_string(member->id));
        }
        return members;
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<std::string> m_heard;
};

using PartyLines = std::vector<std::string>;

// The coded text of `id` as the listener writes it.
inline std::string PartyCoded(TextId id) {
    return PartyTextLine(TextEncode(id));
}

// The lines of `capture` that say a message was dropped.
inline size_t PartyDroppedLines(const CTestLogCapture& capture) {
    size_t count = 0;
    for (const std::wstring& line : capture.Lines())
        count += line.find(L"; ignored") != std::wstring::npos;
    return count;
}
