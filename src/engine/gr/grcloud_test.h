// What the effect tests share: a device and view for the draw callbacks, and fills of a dynamic
// geometry into plain arrays.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gr/grcloud.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grtestddi_test.h"

struct GrEffectFill {
    std::vector<CloudVertex> vertices;
    std::vector<uint16_t> indices;
    uint32_t transformed = 9;
};

class GrEffectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The dynamic geometry of an effect handle.
    static CIGrDynamic* Dynamic(HHandle effect);
    // Fills the effect as the back end would, with `group` as its group transform and `view` as the
    // view matrix (identity when null).
    static GrEffectFill Fill(HHandle effect, const GrMatrix& group, uint32_t itemFlags, const GrMatrix* view = nullptr);

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};
