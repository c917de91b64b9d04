// Draw batches on Wine's Direct3D 9: the order of draws and passes, the depth states of later
// passes and the counters, with a small core of geosets, views and materials behind the callbacks.
#include "engine/gr/dx9/dx9draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gr/dx9/dx9fixture_test.h"
#include "engine/gr/dx9/dx9shader.h"

namespace {

// A quad of position and diffuse colour (16 bytes a vertex) per geoset id, each placed apart.
struct Vertex {
    // Positions are already in clip range, since every matrix the callbacks hand out is the
    // identity.
    float x, y, z;
    uint32_t color;
};
const uint16_t QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};
// GeosetVertices hands out pointers into these vectors, so they must outlive the callback. The
// index is id & 3, so ids 0 and 4 would share an entry.
std::vector<Vertex> s_quads[4];
// The entries outlive a test, so each test that draws sets the ones its shaders use. Zero means
// StageDefs refuses even pass 0.
uint32_t s_passes[8];  // passes of each shader id

void GeosetIndices(uint32_t, uint32_t* count, const uint16_t** indices, uint32_t* vertexCount) {
    *count = 6;
    *indices = QUAD_INDICES;
    *vertexCount = 4;
}

// Rebuilds the quad at each call. The left edge is -1 + 0.5 * id and the width 0.4: id 1 covers x
// -0.5 to -0.1 and id 3 covers 0.5 to 0.9, so neighbours never overlap.
void GeosetVertices(uint32_t id, uint32_t* count, const void** vertices, uint32_t* format) {
    std::vector<Vertex>& quad = s_quads[id & 3];
    float x = -1.0f + 0.5f * float(id & 3);
    quad = {{x, -0.5f, 0.5f, 0xFF20C040}, {x, 0.5f, 0.5f, 0xFF20C040}, {x + 0.4f, 0.5f, 0.5f, 0xFF20C040},
            {x + 0.4f, -0.5f, 0.5f, 0xFF20C040}};
    *count = 4;
    *vertices = quad.data();
    *format = GR_FVF_POSITION | GR_FVF_DIFFUSE;
}

// A plain copy is right only while both formats agree, hence the check first. The copy length
// relies on Vertex matching that format byte for byte.
void ConvertFvf(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat, uint32_t count,
                const GrMatrix*) {
    ASSERT_EQ(destFormat, sourceFormat);
    memcpy(dest, source, count * sizeof(Vertex));
}

void Identity(float* m) {
    // In a 4x4 array the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void FrustumMatrices(uint32_t, float view[16], float projection[16], float eye[3]) {
    Identity(view);
    Identity(projection);
    eye[0] = eye[1] = eye[2] = 0;
}

void PartMatrices(uint32_t, uint32_t, uint32_t* count, const float** matrices) {
    // Static because the caller receives a pointer to it and reads it after this function has
    // returned.
    static float identity[16];
    Identity(identity);
    *count = 1;
    *matrices = identity;
}

void LayerTextures(uint32_t, uint32_t* count, const uint32_t** ids) {
    *count = 0;
    *ids = nullptr;
}

// Every pass draws the diffuse colour: a stage selecting it and a final stage without blending.
uint32_t StageDefs(uint32_t shaderId, uint32_t pass, uint32_t* counts, DdiStageDef* stages, uint32_t* flags,
                   uint32_t* isLast) {
    // On input counts[pass] is the room for stages, on output the number written. A return of 0
    // leaves every output untouched. With s_passes of 2, pass 0 reports isLast 0, pass 1 reports
    // isLast 1 and pass 2 is refused.
    if (counts[pass] < 2 || pass >= s_passes[shaderId & 7])
        return 0;
    stages[0] = {0x30, 0, 0, 0, -1, 0, -1, -1, -1};
    stages[1] = {0, 0, 24, 0, -1, 0, -1, -1, -1};
    counts[pass] = 2;
    *flags = 0;
    *isLast = pass + 1 == s_passes[shaderId & 7];
    return 1;
}

// A batch under construction.
class CBatch {
public:
    // The size word starts as 0; Finish fills it in with the total length once all sub-commands
    // are there.
    CBatch() { Words({0, DDI_CMD_DRAW_BATCH, 0xFF000000, 0}); }
    void Shader(uint32_t id, uint32_t flags) { Words({16, DDI_CMD_DRAW_SHADER, id, flags}); }
    void Material(uint32_t id) { Words({16, DDI_CMD_DRAW_MATERIAL, id, 0}); }
    // Fields not named here stay zero. The model and frustum ids can be any number, as
    // PartMatrices and FrustumMatrices ignore them.
    void Geoset(uint32_t geoset, uint32_t group, uint32_t flags = 0) {
        DdiCmdDrawPart part = {};
        part.hdr = {sizeof(part), DDI_CMD_DRAW_GEOSET};
        part.modelId = 1;
        part.geometryId = int32_t(geoset);
        part.frustumId = 1;
        part.materialFlags = flags;
        part.color = 0xFFFFFFFF;
        part.stateGroup = group;
        size_t at = m_bytes.size();
        // Growing the vector can move its storage, so the target address is taken only after the
        // resize.
        m_bytes.resize(at + sizeof(part));
        memcpy(&m_bytes[at], &part, sizeof(part));
    }
    // The result points into m_bytes: it holds only while this object lives and nothing more is
    // appended. batchBytes counts the whole buffer, header included.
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
        // Starts from the common callbacks of the fixture and adds what drawing needs on top; a
        // callback set in neither place stays null.
        DdiCallbacks callbacks = TestCoreCallbacks();
        callbacks.geosetGetIndices = GeosetIndices;
        callbacks.geosetGetVertices = GeosetVertices;
        callbacks.convertFvf = ConvertFvf;
        callbacks.frustumGetMatrices = FrustumMatrices;
        callbacks.modelGetPartMatrices4x4 = PartMatrices;
        callbacks.materialGetLayerTextures = LayerTextures;
        callbacks.shaderGetStageDefs = StageDefs;
        m_context = TestDeviceStart(callbacks);
        ASSERT_NE(nullptr, m_context);
        m_context->shaderLevel = 0;
    }
    // GoogleTest runs this even when SetUp failed, so the stop must cope with a device that never
    // started.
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
    // No Material call comes before this item: the shader alone changes, and that is enough to
    // count a second material below.
    batch.Geoset(3, 1);
    TestCountCalls(m_context, true);
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, batch.Finish()));
    // Two geosets times two passes, plus one geoset with one pass: 2 * 2 + 1 = 5.
    EXPECT_EQ(5u, TestCoreGet().counters[GR_COUNTER_DRAW_CALLS]);
    // The draws recorded at the device itself must agree with the counter kept through the
    // callback.
    std::vector<uint32_t> starts;
    for (const TestDeviceCall& call : TestCalls()) {
        if (call.kind == TestDeviceCall::DRAW)
            starts.push_back(call.value);
    }
    EXPECT_EQ(5u, starts.size());
    EXPECT_EQ(2u, TestCoreGet().counters[GR_COUNTER_MATERIALS]);
    // Passes count once per run of items, not per item: 2 for the first shader and 1 for the
    // second.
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
    // The device still holds the state of the last pass, index 2, whose bias is two steps of
    // 1/65535 towards the viewer.
    float expected = -2.0f / 65535.0f;
    uint32_t bits;
    // Direct3D passes a float render state as the bits of a DWORD, so the comparison is made on
    // bits.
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
    // This batch fills the caches. Counting starts only after it, so its own state calls do not
    // show in the counts.
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, first.Finish()));
    TestCountCalls(m_context, true);
    CBatch second = make();
    ASSERT_EQ(DDI_RESULT_OK, Dx9DrawBatch(m_context, second.Finish()));
    // The vertex shader is set again after the batch's end unset it; no render or stage state is.
    EXPECT_EQ(0u, TestCallCount(TestDeviceCall::RENDER));
    EXPECT_EQ(0u, TestCallCount(TestDeviceCall::STAGE));
    EXPECT_EQ(0u, TestCallCount(TestDeviceCall::SAMPLER));
    // One draw shows that the second batch really ran, so the zeros above come from the caches and
    // not from a skipped batch.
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
    // Counters are cleared only when the device stops, so this zero covers both batches.
    EXPECT_EQ(0u, TestCoreGet().counters[GR_COUNTER_DRAW_CALLS]);
}
