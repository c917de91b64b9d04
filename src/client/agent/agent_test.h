// The agent tests' fixture: a property context of their own, two owner definitions that record
// every notification, a world of 8192 x 8192 units, and the game server's agent messages handed
// to the handlers of the agent table as the network layer unpacks them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "client/agent/agentint.h"
#include "client/agent/agentmsg.h"
#include "testkit/linux.h"

inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The fields of a create message (id 32), with the defaults of a standing character.
struct CreateArgs {
    AgentId agent = 1;
    uint32_t ownerKey = 0;
    uint32_t agentDef = KV_AGENTDEF_CHAR;
    uint32_t flags = AGENT_FLAG_COLLIDE;
    float x = 1000, y = 1000;
    uint32_t plane = 0;
    float facingX = 1, facingY = 0;
    uint32_t facingMode = 0;
    float maxSpeed = 200, moveSpeed = 1, boundingRadius = 20;
    uint32_t teamToken = 0;
    float teamRadius = 10;
    uint32_t timeStopMovement = 0, timeStopRotation = 0, timePoint = 0, detourCount = 0;
    float velocityX = 0, velocityY = 0, targetX = 0, targetY = 0;
    uint32_t targetPlane = 0, targetAgent = 0;
    float segmentX = 0, segmentY = 0;
    uint32_t segmentPlane = 0;
};

class AgentTest : public ::testing::Test {
protected:
    // The flags of the test's property context.
    virtual uint32_t ContextFlags() const { return 0; }

    void SetUp() override {
        m_context = PropContextCreate(ContextFlags());
        PropContextSet(m_context);
        s_notes.clear();
        s_logged.clear();
        LogSinkAdd(Logged);
        AgentRegisterDef(KV_AGENTDEF_CHAR, Factory);
        AgentRegisterDef(KV_AGENTDEF_GADGET, Factory);
        const float bounds[4] = {0, 0, 8192, 8192};
        AgentSetWorldBounds(bounds);
    }
    void TearDown() override {
        AgentClear(1);
        LogSinkRemove(Logged);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // The owner's record for an agent, as the factory hands it out.
    static void* OwnerData(AgentId agent) { return reinterpret_cast<void*>(uintptr_t(agent) * 16); }

    static void Factory(AgentId agent, uint32_t, uintptr_t, AgentNotifyFunc* func, void** data, float*, uint32_t*) {
        *func = Note;
        *data = OwnerData(agent);
    }
    static void Note(const AgentNotify* notify) { s_notes.push_back(*notify); }
    static void Logged(int, const wchar_t* text) { s_logged.push_back(text); }

    // How many notifications of `code` for `agent` were delivered.
    static size_t NoteCount(uint32_t code, AgentId agent) {
        size_t count = 0;
        for (const AgentNotify& note : s_notes)
            count += note.code == code && note.targetAgent == agent;
        return count;
    }

    // Hands the message `words` (id first, one slot per field) to its handler in the agent table.
    static void Send(const std::vector<uint32_t>& words) {
        const MsgTables* tables = AgentMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1);
                return;
            }
        }
        ADD_FAILURE() << "no handler for message " << words[0];
    }

    static std::vector<uint32_t> CreateWords(const CreateArgs& a) {
        return {32, a.agent, a.ownerKey, a.agentDef, a.flags, FloatBits(a.x), FloatBits(a.y), a.plane,
                FloatBits(a.facingX), FloatBits(a.facingY), a.facingMode, FloatBits(a.maxSpeed),
                FloatBits(a.moveSpeed), FloatBits(a.boundingRadius), a.teamToken, FloatBits(a.teamRadius),
                a.timeStopMovement, a.timeStopRotation, a.timePoint, a.detourCount, FloatBits(a.velocityX),
                FloatBits(a.velocityY), FloatBits(a.targetX), FloatBits(a.targetY), a.targetPlane, a.targetAgent,
                FloatBits(a.segmentX), FloatBits(a.segmentY), a.segmentPlane};
    }
    static void Create(const CreateArgs& args) { Send(CreateWords(args)); }
    static void Time(uint32_t ms) { Send({30, ms}); }
    static void Move(AgentId agent, float x, float y) { Send({41, agent, FloatBits(x), FloatBits(y), 0, 0}); }

    // One frame: the server's time message and the client's frame step of the same length.
    static void Frame(uint32_t ms) {
        Time(ms);
        AgentAdvance(ms);
    }

    static CAgent* Sync(AgentId agent) { return IAgentFind(WORLD_SYNC, agent); }
    static CAgent* Async(AgentId agent) { return IAgentFind(WORLD_ASYNC, agent); }

    static inline std::vector<AgentNotify> s_notes;
    static inline std::vector<std::wstring> s_logged;
    PropContext* m_context = nullptr;
};
