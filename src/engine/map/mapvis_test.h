// What the visibility tests share: a current map of a given size whose ground the test lays
// through a terrain double, and a graphics device whose view the test sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/maptest_test.h"
#include "engine/map/mapvis.h"
#include "testkit/child.h"
#include "testkit/files.h"

// The vertex heights (world z) the double hands out: `visTestHeightsWidth` vertices a row.
inline std::vector<float> g_visTestHeights;
inline uint32_t g_visTestHeightsWidth = 0;

inline void VisTestReadHeights(uint32_t x0, uint32_t y0, float* samples) {
    for (uint32_t y = 0; y < 33; ++y)
        for (uint32_t x = 0; x < 33; ++x)
            samples[y * 33 + x] = g_visTestHeights[size_t(y0 + y) * g_visTestHeightsWidth + x0 + x];
}

inline int32_t VisTestAcceptCommands(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

class CVisTestMap {
public:
    // A current map of `chunks` x `chunks` terrain chunks from (0, 0), flat at `z` until the test
    // changes `g_visTestHeights`, and a null-back-end device looking at nothing yet.
    explicit CVisTestMap(uint32_t chunks, float z = 0.0f) {
        const float size = 3072.0f * float(chunks);
        std::string file = TestMapContainer(
            MAP_RIFF_TYPE_CLIENT, {{TestDataId(MAP_CHUNK_HEADER), TestHeaderPayload()},
                                   {TestDataId(MAP_CHUNK_PARAMETERS), TestParamsPayload(0, 0, size, size, 3u << 24)}});
        m_path = TestScratchFile(L"mapvis_test.map");
        HFile out = FileOpen(m_path.c_str(), FILE_OPEN_WRITE, nullptr);
        FileWrite(out, file.data(), uint32_t(file.size()));
        HandleClose(out);
        g_visTestHeightsWidth = 32 * chunks + 1;
        g_visTestHeights.assign(size_t(g_visTestHeightsWidth) * g_visTestHeightsWidth, z);
        MapVisTestSetHeights(VisTestReadHeights);
        MapCreate(m_path.c_str(), nullptr, 0);
        GrDeviceTestSetDdi(GR_INTERFACE_NULL, VisTestAcceptCommands);
        m_device = GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr);
        for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
            GrTransformIdentity(t);
    }
    ~CVisTestMap() {
        MapDestroy();
        MapVisTestSetHeights(nullptr);
        IGrFrustumCacheDestroy();
        HandleClose(m_device);
        GrDeviceTestSetDdi(GR_INTERFACE_NULL, nullptr);
        TestDeleteFile(m_path);
    }
    CVisTestMap(const CVisTestMap&) = delete;
    CVisTestMap& operator=(const CVisTestMap&) = delete;

    // Looks straight down on (x, y), the view's footprint the square of `half` units around it.
    static void LookDown(float x, float y, float half) {
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.5707964f, half, 1.0f, GR_PERSPECTIVE_VERTICAL);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {x, y, -half}, {x, y, 0}, {0, 1, 0});
    }

private:
    std::wstring m_path;
    HGrDevice m_device = nullptr;
};

// Bit (x, y) of a grid of `wordsPerRow` words a row.
inline bool VisTestBit(const uint32_t* words, uint32_t wordsPerRow, uint32_t x, uint32_t y) {
    return (words[size_t(y) * wordsPerRow + x / 32] >> (x % 32)) & 1;
}
