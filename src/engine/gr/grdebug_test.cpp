// Debug modes: the performance display switch every mode change sends, forced clears and the
// substitute materials chosen by a drawn material's flags.
#include "engine/gr/grdebug.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/grdeviceint.h"
#include "engine/gr/grtestddi_test.h"

namespace {

// The payloads of the performance display switches among `records`.
std::vector<uint32_t> PerfHudSwitches(const std::vector<std::vector<uint32_t>>& records) {
    std::vector<uint32_t> out;
    for (const auto& r : records)
        if (r.size() == 3 && r[1] == DDI_CMD_SHOW_PERF_HUD)
            out.push_back(r[2]);
    return out;
}

}  // namespace

TEST(GrDebug, ModesSwitchThePerformanceDisplayAndForceClears) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    CIGrDevice* ptr = IGrDeviceResolve(device);
    for (uint32_t mode : {1u, 2u, 2u, 3u, 4u, 5u, 0u}) {
        // Held here, so that a new object cannot take the old one's address.
        CIGrDebug* before = ptr->m_debug;
        if (before)
            before->AddRef();
        GrDeviceSetDebugMode(device, mode);
        uint32_t color = 0x12345678;
        GrDeviceClear(device, 2, &color);
        GrDeviceEndFrame(device);
        auto records = ddi.TakeRecords();
        EXPECT_EQ(std::vector<uint32_t>{mode == 1 ? 1u : 0u}, PerfHudSwitches(records)) << mode;
        EXPECT_EQ(mode >= 2, ptr->m_debug != nullptr) << mode;
        if (mode >= 2) {
            EXPECT_NE(before, ptr->m_debug) << mode;
        }
        if (before)
            before->Release();
        // Modes 2 and 3 clear the colour target to 0x80 even when not asked to.
        bool forced = false, cleared = false;
        for (const auto& r : records) {
            if (r.size() == 4 && r[1] == DDI_CMD_CLEAR) {
                cleared = true;
                forced = r[2] == 3 && r[3] == 0x80;
            }
        }
        EXPECT_TRUE(cleared);
        EXPECT_EQ(mode == 2 || mode == 3, forced) << mode;
    }
    HandleClose(device);
}

TEST(GrDebug, SubstitutesFollowTheMaterialFlags) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    CIGrDebug* set = IGrDebugCreate(5);
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(6u, set->m_entryCount);
    const struct {
        uint32_t word2;
        uint32_t flags;
        uint32_t entry;
    } cases[] = {
        {0, 0, 0}, {0, 0x80, 1}, {1u << 26, 0, 2}, {1u << 26, 0x80, 3}, {0, 1u << 17, 4}, {1u << 26, (1u << 17) | 0x80, 5},
        {0, 1u << 19, 4},
    };
    for (const auto& c : cases) {
        uint32_t w1 = 7, w2 = c.word2, w3 = 9, flags = c.flags;
        set->SelectMaterial(&w1, &w2, &w3, &flags);
        const GrDebugEntry& want = set->m_entries[c.entry];
        EXPECT_EQ(want.shaderId, w1) << c.entry;
        EXPECT_EQ(want.shaderFlags, w2) << c.entry;
        EXPECT_EQ(want.collageId, w3) << c.entry;
        EXPECT_EQ(want.materialFlags, flags) << c.entry;
    }
    // The pair's second material differs by bit 0x80 of its flags.
    EXPECT_EQ(0x80u, (set->m_entries[1].materialFlags ^ set->m_entries[0].materialFlags) & 0x80);
    set->Release();
    CIGrDebug* pair = IGrDebugCreate(4);
    uint32_t w1 = 0, w2 = 0, w3 = 0, flags = 0x80;
    pair->SelectMaterial(&w1, &w2, &w3, &flags);
    EXPECT_EQ(pair->m_entries[1].shaderId, w1);
    pair->Release();
    EXPECT_EQ(nullptr, IGrDebugCreate(1));
    HandleClose(device);
}
