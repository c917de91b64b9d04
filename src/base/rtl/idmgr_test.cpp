/*
 * Checks the order in which the id manager hands out ids and its assertions on ids not in use.
 */
#include "base/rtl/idmgr.h"

#include <gtest/gtest.h>

#include "testkit/death.h"

TEST(IdMgrTest, IdZeroIsNeverHandedOutAndReleasedIdsComeBackNewestFirst) {
    int objects[8] = {};
    TIdMgr<int> ids;
    EXPECT_EQ(ids.Get(0), nullptr);
    for (uint32_t i = 1; i <= 6; ++i)
        EXPECT_EQ(ids.New(&objects[i]), i);
    ids.Delete(3);
    ids.Delete(5);
    // The free ids are a stack of 3, then 5: 5 comes back first, then 3, and with none left the
    // array grows to 7.
    EXPECT_EQ(ids.New(&objects[7]), 5u);
    EXPECT_EQ(ids.New(&objects[0]), 3u);
    EXPECT_EQ(ids.New(&objects[1]), 7u);
    EXPECT_EQ(ids.Get(5), &objects[7]);
    EXPECT_EQ(ids.Get(3), &objects[0]);
    EXPECT_EQ(ids.Get(6), &objects[6]);
}

TEST(IdMgrTest, MisuseIsFatal) {
    int object = 0;
    TIdMgr<int> ids;
    EXPECT_ASSERTION(ids.New(nullptr), "object");
    EXPECT_ASSERTION(ids.Get(1), "index < m_refArray.Count()");
    // Entry 0 is permanently null, so it fails like a released id.
    EXPECT_ASSERTION(ids.Delete(0), "m_refArray[index]");
    EXPECT_ASSERTION(
        {
            ids.Delete(ids.New(&object));
            ids.Get(1);
        },
        "!index || m_refArray[index]");
    EXPECT_ASSERTION(
        {
            uint32_t id = ids.New(&object);
            ids.Delete(id);
            ids.Delete(id);
        },
        "m_refArray[index]");
}
