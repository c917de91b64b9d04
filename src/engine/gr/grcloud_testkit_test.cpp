// The shared effect fixture of grcloud_test.h.
#include "engine/gr/grcloud_test.h"

#include <gtest/gtest.h>

#include "engine/gr/grfrustum.h"
#include "engine/gr/grgeoset.h"

// Gives each test its own device and a fixed random seed, so that effects which draw random
// numbers repeat from run to run; Fill then plays the back end, running a dynamic geometry into
// plain arrays.
void GrEffectTest::SetUp() {
    m_device = m_ddi.CreateDevice();
    GrRandomSeed(1234);
}

void GrEffectTest::TearDown() {
    // The frustum cache goes while the device is still open.
    IGrFrustumCacheDestroy();
    HandleClose(m_device);
}

CIGrDynamic* GrEffectTest::Dynamic(HHandle effect) {
    return static_cast<CIGrDynamic*>(IGrIdFromHandle(effect, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC));
}

GrEffectFill GrEffectTest::Fill(HHandle effect, const GrMatrix& group, uint32_t itemFlags, const GrMatrix* view) {
    CIGrDynamic* dynamic = Dynamic(effect);
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    GrEffectFill fill;
    // CIGrCloud::Fill asserts both counts, so they are taken from the geometry itself.
    fill.vertices.resize(dynamic->GetVertexCount());
    fill.indices.resize(dynamic->GetIndexCount());
    EXPECT_EQ(CloudVertex::Fvf, dynamic->GetVertexFvf());
    dynamic->Fill(uint32_t(fill.vertices.size()), fill.vertices.data(), CloudVertex::Fvf, uint32_t(fill.indices.size()),
                  fill.indices.data(), &group, view ? view : &identity, &fill.transformed, itemFlags);
    return fill;
}
