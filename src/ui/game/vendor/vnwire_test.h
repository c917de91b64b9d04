// For the vendor pages' requests as the game server reads them: a page's test fixture inside the
// program that a run against the loopback game server starts (engine/net/gamelib/gcpeer_test.h), with
// the player's character standing alive and controlled, since the character client sends a
// vendor's request only for a living character.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/prop.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmlivechar_test.h"

const uint32_t VN_WIRE_PLAYER = 7;
const AgentId VN_WIRE_AGENT = 3;

// `Act` does the player's part on the pages of `Fixture`. The fixture ends only once the server's
// text has ended the run: a drawn page's fixture closes its device, which inside the run would end
// the run's event loop before the server read the requests (this handler comes after the run's own).
template <typename Fixture>
class VnWireWorld : public Fixture {
public:
    void TestBody() override {}
    virtual void Act() = 0;

    void Run() {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        this->SetUp();
        GmTestMakeLiveCharacter(VN_WIRE_PLAYER, VN_WIRE_AGENT);
        Act();
        m_context = PropContextGet();
        PropContextSet(program);
        s_world = this;
        EventRegisterHandler(EVENT_APP, End, 0);
    }

private:
    static void End(const EventHdr*, const void* data) {
        EventAppHead head;
        std::memcpy(&head, data, sizeof(head));
        if (head.sourceId || head.code != GC_EVENT_SERVER_TEXT || !s_world)
            return;
        PropContext* program = PropContextGet();
        PropContextSet(s_world->m_context);
        AgentClear(1);
        s_world->TearDown();
        PropContextSet(program);
        s_world = nullptr;
    }

    static inline VnWireWorld* s_world = nullptr;
    PropContext* m_context = nullptr;
};

template <typename World>
void VnWireScript() {
    static World s_world;
    s_world.Run();
}

// The vendor requests are the character client's, whose tables the run registers itself.
inline void VnWireNoTables() {}

// Runs `World` against the loopback game server, which must have read `trace`: its requests of
// ids `firstId` to `lastId` in order, each as "id [fields]|".
template <typename World>
void VnWireExpect(uint32_t firstId, uint32_t lastId, const std::string& trace) {
    EXPECT_EXIT(TestGameRequestsRun({VnWireNoTables, VnWireScript<World>, firstId, lastId}),
                ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + trace + "\n"));
}
