// The game server's named values: defaults before any, replacement by name with case counting,
// the three tables kept apart, and values kept across the end of a connection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/prop.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmsg.h"
#include "engine/net/msg/msg.h"

namespace {

class MissionConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

// Message `id` (386 to 388) naming `name`, with the value or text after it.
std::vector<uint8_t> NamedRecord(uint32_t id, const wchar_t* name, uint32_t value, const wchar_t* text = L"") {
    std::vector<uint8_t> record(4 + 256 + 512, 0);
    std::memcpy(record.data(), &id, 4);
    for (size_t i = 0; name[i]; ++i)
        std::memcpy(record.data() + 4 + 2 * i, &name[i], 2);
    if (id == 387) {
        for (size_t i = 0; text[i]; ++i)
            std::memcpy(record.data() + 4 + 256 + 2 * i, &text[i], 2);
    } else {
        std::memcpy(record.data() + 4 + 256, &value, 4);
    }
    return record;
}

void Deliver(const std::vector<uint8_t>& record) {
    uint32_t id;
    std::memcpy(&id, record.data(), 4);
    const MsgTables* tables = MissionMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == id) {
            EXPECT_EQ(tables->recvDefs[i].dispatch(record.data(), nullptr), 1) << id;
            return;
        }
    }
    ADD_FAILURE() << "no receive entry " << id;
}

}  // namespace

TEST_F(MissionConfigTest, NamedValuesReplaceByExactNameAndOnlyConfigurationValuesAreRead) {
    EXPECT_EQ(MissionCliConfigGet("MsgQueueFlushMs", 16), 16u);
    Deliver(NamedRecord(388, L"MsgQueueFlushMs", 40));
    EXPECT_EQ(MissionCliConfigGet("MsgQueueFlushMs", 16), 40u);
    Deliver(NamedRecord(388, L"MsgQueueFlushMs", 25));
    EXPECT_EQ(MissionCliConfigGet("MsgQueueFlushMs", 16), 25u);
    // A number or a text of that name is another table's.
    Deliver(NamedRecord(386, L"MsgQueueFlushMs", 99));
    Deliver(NamedRecord(387, L"MsgQueueFlushMs", 0, L"99"));
    EXPECT_EQ(MissionCliConfigGet("MsgQueueFlushMs", 16), 25u);
    // Names that differ in case are different names.
    EXPECT_EQ(MissionCliConfigGet("msgqueueflushms", 16), 16u);
    Deliver(NamedRecord(388, L"CostumeRefreshFix", 0));
    EXPECT_EQ(MissionCliConfigGet("CostumeRefreshFix", 1), 0u);
    // The end of a connection keeps them.
    IMissionCliContextReset(IMissionCliGetContext());
    EXPECT_EQ(MissionCliConfigGet("MsgQueueFlushMs", 16), 25u);
}
