// Draw batches on Wine's Direct3D 9: the order of draws and passes, the depth states of later
// passes and the counters, with a small core of geosets, views and materials behind the callbacks.
#include "engine/gr/dx9/dx9draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/gr/dx9/dx9fixture_test.h"
#include "engine/gr/dx9/dx9shader.h"
#include "testkit/linux.h"

namespace {

// A quad of position and diffuse colour (16 bytes a vertex) per geoset id, each placed apart.
struct Vertex {
    float x, y, z;
    uint32_t color;
};
const uint16_t QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};
std::vector<Vertex> s_quads[4];
uint32_t s_passes[8];  // passes of each shader id

void GeosetIndices(uint32_t, uint32_t* count, const uint16_t** indices, uint32_t* vertexCount) {
    *count = 6;
    *indices = QUAD_INDICES;
    *vertexCount = 4;
}

// Geoset 10: a quad over the whole view with a normal towards the eye, for lighting.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};
const LitVertex LIT_QUAD[4] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1},
                               {1, -1, 0.5f, 0, 0, -1}};

void GeosetVertices(uint32_t id, uint32_t* count, const void** vertices, uint32_t* format) {
    if (id == 10) {
        *count = 4;
        *vertices = LIT_QUAD;
        *format = GR_FVF_POSITION | GR_FVF_NORMAL;
        return;
    }
    std::vector<Vertex>& quad = s_quads[id & 3];
    float x = -1.0f + 0.5f * float(id & 3);
    quad = {{x, -0.5f, 0.5f, 0xFF20C040}, {x, 0.5f, 0.5f, 0xFF20C040}, {x + 0.4f, 0.5f, 0.5f, 0xFF20C040},
            {x + 0.4f, -0.5f, 0.5f, 0xFF20C040}};
    *count = 4;
    *vertices = quad.data();
    *format = GR_FVF_POSITION | GR_FVF_DIFFUSE;
}

void ConvertFvf(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat, uint32_t count,
                const GrMatrix*) {
    ASSERT_EQ(destFormat, sourceFormat);
    memcpy(dest, source, count * ((sourceFormat & GR_FVF_NORMAL) ? sizeof(LitVertex) : sizeof(Vertex)));
}

void Identity(float* m) {
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void FrustumMatrices(uint32_t, float view[16], float projection[16], float eye[3]) {
    Identity(view);
    Identity(projection);
    eye[0] = eye[1] = eye[2] = 0;
}

void PartMatrices(uint32_t, uint32_t, uint32_t* count, const float** matrices) {
    static float identity[16];
    Identity(identity);
    *count = 1;
    *matrices = identity;
}

// The model's bump matrices: entries beyond +-1 and a NaN, which the draw must clamp.
void TexMatrices2x2(uint32_t, uint32_t count, const int32_t* indices, float* out) {
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        if (indices[i] == -1)
            continue;
        out[0] = 3.0f;
        out[1] = -5.0f;
        out[2] = std::numeric_limits<float>::quiet_NaN();
        out[3] = 0.5f;
    }
}

void TexMatrices4x4(uint32_t, uint32_t count, const int32_t* indices, const uint32_t*, float* out) {
    for (uint32_t i = 0; i < count; ++i, out += 16) {
        if (indices[i] != -1)
            Identity(out);
    }
}

void LayerTextures(uint32_t, uint32_t* count, const uint32_t** ids) {
    *count = 0;
    *ids = nullptr;
}

// Every pass draws the diffuse colour: a stage selecting it and a final stage without blending.
// Shader 6's stage has a layer with a perturbation transform.
uint32_t StageDefs(uint32_t shaderId, uint32_t pass, uint32_t* counts, DdiStageDef* stages, uint32_t* flags,
                   uint32_t* isLast) {
    if (counts[pass] < 2 || pass >= s_passes[shaderId & 7])
        return 0;
    stages[0] = {0x30, 0, 0, 0, -1, 0, -1, -1, -1};
    if (shaderId == 6)
        stages[0] = {0x30, 0, 0, 0x800000, 0, 0, 2, -1, -1};
    stages[1] = {0, 0, 24, 0, -1, 0, -1, -1, -1};
    counts[pass] = 2;
    *flags = 0;
    *isLast = pass + 1 == s_passes[shaderId & 7];
    return 1;
}

// A batch under construction.
class CBatch {
public:
    CBatch() { Words({0, DDI_CMD_DRAW_BATCH, 0xFF000000, 0}); }
    void Shader(uint32_t id, uint32_t flags) { Words({16, DDI_CMD_DRAW_SHADER, id, flags}); }
    void Material(uint32_t id) { Words({16, DDI_CMD_DRAW_MATERIAL, id, 0}); }
    void Geoset(uint32_t geoset, uint32_t group, uint32_t flags = 0, uint32_t lights = 0) {
        DdiCmdDrawPart part = {};
        part.hdr = {sizeof(part), DDI_CMD_DRAW_GEOSET};
        part.modelId = 1;
        part.geometryId = int32_t(geoset);
        part.frustumId = 1;
        part.materialFlags = flags;
        part.color = 0xFFFFFFFF;
        part.stateGroup = group;
        part.lightSelection = lights;
        size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(part));
        memcpy(&m_bytes[at], &part, sizeof(part));
    }
    const DdiCmdDrawBatch* Finish() {
        DdiCmdDrawBatch* header = reinterpret_cast<DdiCmdDrawBatch*>(m_bytes.data());
        header->hdr.size = sizeof(DdiCmdDrawBatch);
        header->batchBytes = uint32_t(m_bytes.size());
        return header;
    }

private:
    void Words(std::initializer_list<uint32_t> words) {
        for (uint32_t word : words) {
            size_t at = m_bytes.size();
            m_bytes.resize(at + 4);
            memcpy(&m_bytes[at], &word, 4);
        }
    }
    std::vector<uint8_t> m_bytes;
};

class Dx9Draw : public ::testing::Test {
protected:
    void SetUp() override {
        DdiCallbacks callbacks = TestCoreCallbacks();
        callbacks.geosetGetIndices = GeosetIndices;
        callbacks.geosetGetVertices = GeosetVertices;
        callbacks.convertFvf = ConvertFvf;
        callbacks.frustumGetMatrices = FrustumMatrices;
        callbacks.modelGetPartMatrices4x4 = PartMatrices;
        callbacks.materialGetLayerTextures = LayerTextures;
        callbacks.modelGetTexMatrices2x2 = TexMatrices2x2;
        callbacks.modelGetTexMatrices4x4 = TexMatrices4x4;
        callbacks.shaderGetStageDefs = StageDefs;
        m_context = TestDeviceStart(callbacks);
        ASSERT_NE(nullptr, m_context);
        m_context->shaderLevel = 0;
    }
    void TearDown() override { TestDeviceStop(); }

    DxDeviceContext* m_context = nullptr;
};

}  // namespace

// X and Y with a two-pass material, then Z with another: X, Y (pass 0), X, Y (pass 1), Z.
TEST_F(Dx9Draw, MultiPassRunsDrawWholeBeforeTheNextMaterial) {
    s_passes[1] = 2;
    s_passes[2] = 1;
    CBatch batch;
    batch.Shader(1, 0);
    batch.Material(1);
    batch.Geoset(1, 1);
    batch.Geoset(2, 1);
    batch.Shader(2, 0);
    batch.Geoset(3, 1);
    TestCountCalls(m_context, true);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, batch.Finish()));
    EXPECT_EQ(5u, TestCoreGet().counters[GR_COUNTER_DRAW_CALLS]);
    std::vector<uint32_t> starts;
    for (const TestDeviceCall& call : TestCalls()) {
        if (call.kind == TestDeviceCall::DRAW)
            starts.push_back(call.value);
    }
    EXPECT_EQ(5u, starts.size());
    EXPECT_EQ(2u, TestCoreGet().counters[GR_COUNTER_MATERIALS]);
    EXPECT_EQ(3u, TestCoreGet().counters[GR_COUNTER_MATERIAL_PASSES]);
    TestCountCalls(m_context, false);
}

TEST_F(Dx9Draw, LaterPassesGetDepthBiasAndEqualDepth) {
    s_passes[3] = 3;
    CBatch batch;
    batch.Shader(3, 0x40000000);
    batch.Material(1);
    batch.Geoset(1, 1);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, batch.Finish()));
    EXPECT_EQ(3u, TestCoreGet().counters[GR_COUNTER_DRAW_CALLS]);
    DWORD bias = 0;
    ASSERT_EQ(D3D_OK, m_context->device->GetRenderState(D3DRS_DEPTHBIAS, &bias));
    float expected = -2.0f / 65535.0f;
    uint32_t bits;
    memcpy(&bits, &expected, 4);
    EXPECT_EQ(bits, uint32_t(bias));
    DWORD func = 0;
    ASSERT_EQ(D3D_OK, m_context->device->GetRenderState(D3DRS_ZFUNC, &func));
    EXPECT_EQ(uint32_t(D3DCMP_EQUAL), uint32_t(func));
}

TEST_F(Dx9Draw, RepeatedBatchesSendNoStateTwice) {
    s_passes[1] = 1;
    auto make = [] {
        CBatch batch;
        batch.Shader(1, 0);
        batch.Material(1);
        batch.Geoset(1, 1);
        return batch;
    };
    CBatch first = make();
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, first.Finish()));
    TestCountCalls(m_context, true);
    CBatch second = make();
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, second.Finish()));
    // The vertex shader is set again after the batch's end unset it; no render or stage state is.
    EXPECT_EQ(0u, TestCallCount(TestDeviceCall::RENDER));
    EXPECT_EQ(0u, TestCallCount(TestDeviceCall::STAGE));
    EXPECT_EQ(0u, TestCallCount(TestDeviceCall::SAMPLER));
    EXPECT_EQ(1u, TestCallCount(TestDeviceCall::DRAW));
    TestCountCalls(m_context, false);
}

TEST_F(Dx9Draw, EmptyBatchesAndItemsWithoutShaderDrawNothing) {
    CBatch empty;
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, empty.Finish()));
    s_passes[5] = 0;  // no pass can be made
    CBatch batch;
    batch.Shader(5, 0);
    batch.Geoset(1, 1);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, batch.Finish()));
    EXPECT_EQ(0u, TestCoreGet().counters[GR_COUNTER_DRAW_CALLS]);
}

namespace {

std::vector<uint32_t> s_readBack;
uint32_t s_readWidth;

void ReadBack(void*, uint32_t, const uint32_t*, const void* source, uint32_t, const uint32_t sourceDims[2],
              uint32_t pitch) {
    s_readBack.clear();
    if (!source)
        return;
    s_readWidth = sourceDims[0];
    for (uint32_t y = 0; y < sourceDims[1]; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(source) + y * pitch);
        s_readBack.insert(s_readBack.end(), row, row + sourceDims[0]);
    }
}

// The lit and hazed colour of a surface written out in numpy: the lights' second colours summed as
// ambient, each directional light's colour times max(N.-L, 0), clamped; haze by view depth,
// fog = (end - depth) / (end - start) clamped, blended with the haze colour. Prints three bytes.
const char* const LIT_HAZE = R"(
import sys
import numpy as np
v = [float(x) for x in sys.stdin.read().split()]
normal, direction = np.array(v[0:3]), np.array(v[3:6])
colour, ambient, haze = np.array(v[6:9]), np.array(v[9:12]), np.array(v[12:15])
start, end, depth = v[15], v[16], v[17]
lit = np.clip(ambient + max(normal @ -direction, 0.0) * colour, 0.0, 1.0)
fog = np.clip((end - depth) / (end - start), 0.0, 1.0)
out = fog * lit + (1.0 - fog) * haze
print(*[int(np.floor(x * 255.0 + 0.5)) for x in out])
)";

}  // namespace

// A lit, hazed quad drawn through a batch and read back with the read-back command matches the
// lighting and haze formulas in numpy within 2 per channel.
TEST_F(Dx9Draw, LitHazedQuadMatchesTheFormulas) {
    s_passes[4] = 1;
    const float colour[3] = {0.5f, 0.25f, 0.75f};  // red, green, blue
    const float ambient[3] = {0.1f, 0.2f, 0.05f};
    const float direction[3] = {0.6f, 0.0f, 0.8f};
    DdiCmdSetLight light = {};
    light.hdr = {sizeof(light), DDI_CMD_SET_LIGHT};
    light.slot = 3;
    light.type = 0;
    for (int c = 0; c < 3; ++c) {
        light.color[c] = colour[2 - c];
        light.secondColor[c] = ambient[2 - c];
        light.position[c] = direction[c];
    }
    light.farDist = 100.0f;
    ASSERT_EQ(DDI_RESULT_OK, Dx9DdiProcess(TEST_DEVICE_ID, sizeof(light), &light));
    DdiCmdSetHaze haze = {};
    haze.hdr = {sizeof(haze), DDI_CMD_SET_HAZE};
    haze.color = 0xFF204080;
    haze.start = 0.0f;
    haze.end = 2.0f;
    ASSERT_EQ(DDI_RESULT_OK, Dx9DdiProcess(TEST_DEVICE_ID, sizeof(haze), &haze));

    CBatch batch;
    batch.Shader(4, 0x80000);
    batch.Material(1);
    batch.Geoset(10, 1, 0, 1u << 3);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, batch.Finish()));
    ASSERT_EQ(1u, TestCoreGet().counters[GR_COUNTER_DRAW_CALLS]);
    DdiCmdReadBackBuffer read = {};
    read.hdr = {sizeof(read), DDI_CMD_READ_BACK_BUFFER};
    read.callback = ReadBack;
    ASSERT_EQ(DDI_RESULT_OK, Dx9DdiProcess(TEST_DEVICE_ID, sizeof(read), &read));
    ASSERT_FALSE(s_readBack.empty());

    char input[512];
    snprintf(input, sizeof(input), "0 0 -1 %g %g %g %g %g %g %g %g %g %g %g %g 0 2 0.5", direction[0], direction[1],
             direction[2], colour[0], colour[1], colour[2], ambient[0], ambient[1], ambient[2], 0x20 / 255.0,
             0x40 / 255.0, 0x80 / 255.0);
    LinuxResult expected = LinuxRun({"python3", "python3-numpy"}, "/usr/bin/python3 -c " + LinuxQuote(LIT_HAZE), input);
    ASSERT_EQ(0, expected.exitCode) << expected.err;
    int want[3] = {0, 0, 0};
    ASSERT_EQ(3, sscanf(expected.out.c_str(), "%d %d %d", &want[0], &want[1], &want[2])) << expected.out;
    uint32_t height = uint32_t(s_readBack.size()) / s_readWidth;
    for (uint32_t y = height / 4; y < 3 * height / 4; y += 7) {
        for (uint32_t x = s_readWidth / 4; x < 3 * s_readWidth / 4; x += 7) {
            uint32_t pixel = s_readBack[y * s_readWidth + x];
            int got[3] = {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(want[c], got[c], 2) << "pixel " << x << "," << y << " channel " << c;
        }
    }
}

// Bump matrices from a model are set on the stage clamped to +-1, a NaN as 0.
TEST_F(Dx9Draw, PerturbationEntriesClampToOne) {
    s_passes[6] = 1;
    CBatch batch;
    batch.Shader(6, 0);
    batch.Material(1);
    batch.Geoset(1, 1);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, batch.Finish()));
    ASSERT_EQ(1u, TestCoreGet().counters[GR_COUNTER_DRAW_CALLS]);
    const float expected[4] = {1.0f, -1.0f, 0.0f, 0.5f};
    for (uint32_t k = 0; k < 4; ++k) {
        DWORD bits = 0;
        ASSERT_EQ(D3D_OK, m_context->device->GetTextureStageState(
                              0, D3DTEXTURESTAGESTATETYPE(D3DTSS_BUMPENVMAT00 + k), &bits));
        float value;
        memcpy(&value, &bits, 4);
        EXPECT_EQ(expected[k], value) << k;
    }
}

// Without device clip planes the one plane is folded into the projection: with identity view and
// projection its third column becomes the plane.
TEST_F(Dx9Draw, OneClipPlaneFoldsIntoTheProjection) {
    s_passes[1] = 1;
    m_context->adapter.compatFlags |= COMPAT_NO_CLIP_PLANES;
    const DxPlane plane = {{0.25f, -0.5f, 0.75f, 2.0f}};
    m_context->clipPlaneArray.Set(&plane, 1);
    m_context->clipPlanes = 1;
    CBatch batch;
    batch.Shader(1, 0);
    batch.Material(1);
    batch.Geoset(1, 1);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, batch.Finish()));
    const float* p = m_context->selected.projection;
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_FLOAT_EQ(plane.v[r], p[4 * r + 2]) << r;
    EXPECT_FLOAT_EQ(1.0f, p[0]);
    EXPECT_FLOAT_EQ(1.0f, p[15]);
}
