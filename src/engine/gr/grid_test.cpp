// DDI id objects: ids per type, back-end objects per device, and the commands that follow.
#include "engine/gr/grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/death.h"

namespace {

class CTestObject : public CIGrIdObject {};

// The reference taken here belongs to the caller, and each test gives it back with Release. The id
// comes from the counter of `type`, so objects of different types do not compete for ids.
CTestObject* Make(uint32_t type) {
    CTestObject* object = MemNewObject<CTestObject>(__FILE__, __LINE__);
    object->AddRef();
    object->AssignId(type);
    return object;
}

// Two devices on the recording back end for each test; `m_id[0]` and `m_id[1]` are their ids.
class GrId : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t i = 0; i < 2; ++i) {
            m_device[i] = m_ddi.CreateDevice();
            m_id[i] = IGrDeviceGet(m_device[i])->GetId();
        }
    }
    void TearDown() override {
        // `m_ddi` is a member, so it outlives this loop and the devices close while their back end
        // still exists.
        for (HGrDevice device : m_device)
            HandleClose(device);
    }

    // What queue `queue` of device `index` holds; the device's queues are emptied.
    std::vector<uint32_t> Take(uint32_t index, uint32_t queue) {
        // The words are copied before the flush empties the queues. Taking one queue also discards
        // what the other one held, so a test can check only one queue per batch of commands.
        std::vector<uint32_t> words = GrTestPeekQueue(m_device[index], queue);
        IGrDeviceFlush(IGrDeviceGet(m_device[index]));
        return words;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device[2] = {};
    uint32_t m_id[2] = {};
};

}  // namespace

TEST_F(GrId, IdsStartAtOneAndComeBackLastReleasedFirst) {
    std::vector<CTestObject*> objects;
    for (uint32_t i = 0; i < 5; ++i)
        objects.push_back(Make(DDI_TYPE_MATERIAL_SUB_A));
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(i + 1, objects[i]->GetId());
    EXPECT_EQ(objects[2], IGrIdDeref(DDI_TYPE_MATERIAL_SUB_A, 3));
    // Id 3 is freed before id 5, so the next two objects must get 5 first and then 3.
    objects[2]->FreeId();
    objects[4]->FreeId();
    EXPECT_FALSE(IGrIdExists(DDI_TYPE_MATERIAL_SUB_A, 3));
    // Id 0 is not handed out, and IGrIdGet answers it with null where IGrIdDeref asserts.
    EXPECT_EQ(nullptr, IGrIdGet(DDI_TYPE_MATERIAL_SUB_A, 0));
    CTestObject* first = Make(DDI_TYPE_MATERIAL_SUB_A);
    CTestObject* second = Make(DDI_TYPE_MATERIAL_SUB_A);
    EXPECT_EQ(5u, first->GetId());
    EXPECT_EQ(3u, second->GetId());
    objects.push_back(first);
    objects.push_back(second);
    // Objects 2 and 4 gave up their ids but still hold the reference from Make, so all seven
    // objects are released here.
    for (CTestObject* object : objects)
        object->Release();
    EXPECT_FALSE(IGrIdExists(DDI_TYPE_MATERIAL_SUB_A, 1));
}

TEST_F(GrId, ReleasesGoOnlyToDevicesHoldingTheObject) {
    CTestObject* texture = Make(DDI_TYPE_TEXTURE);
    uint32_t id = texture->GetId();
    DdiIdNotifyCreated(m_id[1], DDI_TYPE_TEXTURE, id);
    texture->Release();
    EXPECT_TRUE(Take(0, 0).empty());
    // The first word is the command's size in bytes, itself included: 4 words of 4 bytes give 16.
    EXPECT_EQ((std::vector<uint32_t>{16, DDI_CMD_RELEASE, DDI_TYPE_TEXTURE, id}), Take(1, 0));

    // A type no back end ever reported queues nothing.
    CTestObject* graph = Make(DDI_TYPE_MATERIAL_SUB_B);
    graph->Release();
    EXPECT_TRUE(Take(0, 0).empty());
    EXPECT_TRUE(Take(1, 0).empty());
}

TEST_F(GrId, UsedTexturesAreSentEveryFlushOnceMarked) {
    uint32_t id = m_id[0];
    IGrDeviceSendUsedIds(id);
    EXPECT_TRUE(Take(0, 1).empty());  // never marked: no command
    const uint32_t ids[3] = {4, 33, 6};
    // Bit i of the mask 5 (binary 101) selects `ids[i]`, so 4 and 6 are marked and 33 is left out.
    IGrDeviceMarkIdsUsed(id, 3, ids, 5, 0);
    IGrDeviceSendUsedIds(id);
    std::vector<uint32_t> sent = Take(0, 1);
    // Three header words (size, command, word count) and 64 words of bits make 268 bytes, or 67
    // words. Id n is bit n % 32 of bit word n / 32, so 33 would show as bit 1 of `sent[4]`.
    ASSERT_EQ(12u + 4 * 64, 4 * sent.size());
    EXPECT_EQ(DDI_CMD_TEXTURE_UPDATE, sent[1]);
    EXPECT_EQ(64u, sent[2]);
    EXPECT_EQ(1u << 6 | 1u << 4, sent[3]);
    EXPECT_EQ(0u, sent[4]);  // 33 was masked out
    // Clearing drops the bits but not the marked state: the command still goes out at full size,
    // with zeros.
    IGrDeviceClearUsedIds(id);
    IGrDeviceSendUsedIds(id);
    sent = Take(0, 1);
    ASSERT_EQ(67u, sent.size());
    EXPECT_EQ(0u, sent[3]);

    std::vector<uint32_t> many(40);
    for (uint32_t i = 0; i < 40; ++i)
        many[i] = i == 7 ? DDI_INVALID_ID : i;
    // A mask of 0 means no masking, which also allows more ids than a mask has bits. The invalid
    // id in slot 7 must be skipped.
    IGrDeviceMarkIdsUsed(id, 40, many.data(), 0, 0);
    IGrDeviceSendUsedIds(id);
    sent = Take(0, 1);
    // Ids 0 to 31 fill the first word except bit 7, and ids 32 to 39 are the low eight bits of the
    // second.
    EXPECT_EQ(~(1u << 7), sent[3]);
    EXPECT_EQ(0xFFu, sent[4]);
}

TEST_F(GrId, ChangedTexturesAreReplacedOnTheirDevices) {
    DdiIdNotifyCreated(m_id[0], DDI_TYPE_TEXTURE, 9);
    DdiIdNotifyCreated(m_id[1], DDI_TYPE_TEXTURE, 9);
    const uint32_t change[4] = {1, 2, 3, 4};
    IGrTextureNotifyDevices(9, change);
    std::vector<uint32_t> expected = {28, DDI_CMD_TEXTURE_REPLACE, 9, 1, 2, 3, 4};
    EXPECT_EQ(expected, Take(0, 1));
    EXPECT_EQ(expected, Take(1, 1));
    // Once forgotten, the second device no longer counts as a holder of texture 9, so the same
    // change reaches only the first.
    IGrIdForgetDevice(m_id[1]);
    IGrTextureNotifyDevices(9, change);
    EXPECT_EQ(expected, Take(0, 1));
    EXPECT_TRUE(Take(1, 1).empty());
}

TEST(GrIdDeathTest, BadIdsAssert) {
    EXPECT_ASSERTION(IGrIdDeref(DDI_TYPE_GEOSET, 0), "ptr");
    EXPECT_ASSERTION(IGrIdGet(DDI_IDS, 0), "type < DDI_IDS");
    EXPECT_ASSERTION(IGrIdGet(DDI_TYPE_GEOSET, 1000), "index < m_refArray.Count()");
    // The depth is checked even when the id list is empty.
    EXPECT_ASSERTION(IGrDeviceMarkIdsUsed(1, 0, nullptr, 0, -1), "depth >= 0");
}
