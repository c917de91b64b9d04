// The character client's characters with their views: the fixture of the tests that drive the
// views through the character client's messages.
#pragma once

#include <utility>
#include <vector>

#include "client/agentview/avview_test.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"

const uint32_t CLIENT_CHAR_TEST_TOKEN = 0x74657374;

class AvClientCharTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
        ICharCliGetContext()->playerTeamToken = CLIENT_CHAR_TEST_TOKEN;
    }

    // A message of the game server to the module of `tables`, id first, one slot per field.
    static void ModuleMessage(const MsgTables* tables, std::vector<uint32_t> words) {
        words.resize(64);
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0])
                tables->recvDefs[i].dispatch(words.data(), nullptr);
        }
    }
    static void CharMessage(std::vector<uint32_t> words) { ModuleMessage(CharMsgGetTables(), std::move(words)); }

    // The server's description of monster class `index` (message 85).
    static void DescribeMonster(uint32_t index) { CharMessage({85, index, 0, 0, 0, 0, 0, 1, 2, 'M'}); }

    static void CreateCharacter(AgentId agent, uint32_t classWord, uint32_t token) {
        CreateArgs args;
        args.agent = agent;
        args.ownerKey = classWord;
        args.x = 50;
        args.y = 50;
        args.teamToken = token;
        Create(args);
        AgentAdvance(0);
    }
};
