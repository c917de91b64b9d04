// Materials: interning, sort orders and their warnings, shader flags and passes, readiness,
// material files and embedded material data, programs and constants.
#include "engine/gr/grmaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Checks materials through the public calls, the internal objects and the callbacks the back end
// reads. The fixture supplies a test back end, a device and four solid textures, and MakeAmat
// builds material data in memory so that tests can give it good, short or mismatched headers.
// Sharing is shown by comparing object pointers, warnings by captured log lines, and shader
// contents by the Ddi calls. Tests close the handles they open, because a material left alive
// would be found again by a later request for an equal one.
void Put32(std::string* out, uint32_t value) {
    out->append(reinterpret_cast<const char*>(&value), 4);
}

// The "GRMT" header of material data.
struct Header {
    // The fields add up to 4 + 4 + 16 = 24 bytes without padding. MakeAmat copies the struct as
    // raw bytes, so field order and sizes are the data's layout.
    uint8_t texArrayRange = 1;
    uint8_t textureCount = 1;
    uint8_t texTransformRange = 0;
    uint8_t sortCode = 1;
    uint16_t materialBits = 0;
    uint16_t textureTypes = 0;
    uint32_t masks[4] = {1, 1, 1, 1};
};

// One layer as a row. MakeAmat writes the fields out as five separate arrays, one per field and in
// this order.
struct Layer {
    uint32_t op;
    int32_t texArray;
    int32_t texTransform;
    uint32_t flags;
    int32_t texture;
};

// Material data of `header` and `layers`, version `version`, with a "TECH" chunk after them.
std::string MakeAmat(const Header& header, const std::vector<Layer>& layers, uint32_t version = 4,
                     uint32_t grmtBytes = 24) {
    std::string out = "AMAT";
    Put32(&out, version);
    std::string grmt(reinterpret_cast<const char*>(&header), 24);
    // The 24 header bytes are then cut or padded with zeros: 20 yields a chunk that is too short,
    // 40 a longer one with zeros at its end.
    grmt.resize(grmtBytes, '\0');
    out += "GRMT";
    Put32(&out, uint32_t(grmt.size()));
    out += grmt;
    std::string grsn;
    uint32_t n = uint32_t(layers.size());
    Put32(&grsn, n);
    // The count takes 4 bytes and the five offsets 20, so the arrays start at byte 24. With 3
    // layers the offset at byte 8 is 24 - 8 + 12 = 28, which leads to byte 36, just past the first
    // array's 12 bytes.
    for (uint32_t i = 0; i < 5; ++i)
        Put32(&grsn, 24 - 4 * (i + 1) + 4 * n * i);  // each array counted from its field
    // The arrays must follow in the order the offsets were computed for; swapping two of these
    // loops would exchange their contents.
    for (const Layer& layer : layers)
        Put32(&grsn, layer.op);
    for (const Layer& layer : layers)
        Put32(&grsn, uint32_t(layer.texArray));
    for (const Layer& layer : layers)
        Put32(&grsn, uint32_t(layer.texTransform));
    for (const Layer& layer : layers)
        Put32(&grsn, layer.flags);
    for (const Layer& layer : layers)
        Put32(&grsn, uint32_t(layer.texture));
    out += "GRSN";
    Put32(&out, uint32_t(grsn.size()));
    out += grsn;
    // A chunk of four payload bytes behind the other two, there for the lookup by tag in
    // EmbeddedDataIsResolvedAgainstItsTextures.
    out += "TECH";
    Put32(&out, 4);
    Put32(&out, 0x12345678);
    return out;
}

class GrMaterial : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is made before the textures, and TearDown closes them in the opposite order,
        // while m_ddi is still alive.
        m_device = m_ddi.CreateDevice();
        for (uint32_t color : {0xFF102030u, 0x80405060u, 0xFF708090u, 0x20A0B0C0u})
            m_textures.push_back(GrTestSolidTexture(color));
    }
    void TearDown() override {
        for (HGrTexture texture : m_textures)
            HandleClose(texture);
        HandleClose(m_device);
    }

    // Layer i reads m_textures[i], so at most four operations may be passed.
    HGrMaterial Layered(std::vector<uint32_t> ops, uint32_t flags, uint32_t sortOrder,
                        const uint32_t* texFlags = nullptr) {
        return GrMaterialCreate(uint32_t(ops.size()), m_textures.data(), ops.data(), texFlags, nullptr, nullptr, flags,
                                sortOrder);
    }

    // Goes through IGrMaterialGetInfo, which resolves a compiled material and asserts that it has
    // a sort order.
    static GrMaterialInfo Info(HGrMaterial material) {
        GrMaterialInfo info;
        IGrMaterialGetInfo(IGrMaterialGet(material), &info);
        return info;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::vector<HGrTexture> m_textures;
};

}  // namespace

TEST_F(GrMaterial, EqualMaterialsAreOneObject) {
    HGrMaterial a = Layered({0, 3}, 0, 0);
    HGrMaterial b = Layered({0, 3}, 0, 0);
    HGrMaterial other = Layered({0, 13}, 0, 0);
    // A single differing flag bit is enough for a separate material, even with the same textures
    // and operations.
    HGrMaterial flagged = Layered({0, 3}, 1, 0);
    EXPECT_EQ(IGrMaterialGet(a), IGrMaterialGet(b));
    EXPECT_NE(IGrMaterialGet(a), IGrMaterialGet(other));
    EXPECT_NE(IGrMaterialGet(a), IGrMaterialGet(flagged));
    // The operations belong to the shader and not to the collage. Materials a and other therefore
    // share their texture set but not their shader.
    EXPECT_EQ(IGrMaterialGet(a)->m_collage, IGrMaterialGet(other)->m_collage);
    EXPECT_NE(IGrMaterialGet(a)->m_shader, IGrMaterialGet(other)->m_shader);
    // Kept as a plain number, because the material cannot be asked for it once the handles are
    // closed.
    uint32_t shaderId = Info(a).shaderId;
    for (HGrMaterial material : {a, b, other, flagged})
        HandleClose(material);
    // The last user gone, the shader's id is free again.
    EXPECT_FALSE(IGrIdExists(DDI_TYPE_MATERIAL, shaderId));
}

TEST_F(GrMaterial, SortOrdersAndTheirWarnings) {
    CTestLogCapture log;
    // The warning is null where the order is taken as given or chosen by the material. Such cases
    // must leave the log empty, so an unexpected warning fails them too.
    const struct {
        std::vector<uint32_t> ops;
        uint32_t flags;
        uint32_t sortOrder;
        uint32_t expected;
        const wchar_t* warning;
    } cases[] = {
        {{0}, 0, 0, 2, nullptr},
        {{3}, 0, 0, 11, nullptr},  // translucent
        {{3}, 0, 2, 11, L"Sort order 2 not valid for translucent material"},
        {{3}, 0, 7, 7, nullptr},
        {{0}, 0, 5, 2, L"Sort order 5 not valid for opaque material"},
        {{0}, 0, 13, 13, nullptr},
        {{0}, 1u << 20, 0, 12, nullptr},
        {{0}, 1u << 21, 0, 13, nullptr},
        {{3}, 1u << 22, 0, 14, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for each case, or a warning from an earlier one would satisfy or spoil this
        // one's check.
        log.Clear();
        HGrMaterial material = Layered(c.ops, c.flags, c.sortOrder);
        EXPECT_EQ(c.expected, Info(material).sortOrder) << c.sortOrder;
        if (c.warning)
            EXPECT_TRUE(log.Has(c.warning)) << c.sortOrder;
        else
            EXPECT_TRUE(log.Lines().empty()) << c.sortOrder;
        // Closed within the loop so that the next case builds its material anew.
        HandleClose(material);
    }
}

TEST_F(GrMaterial, LayeredShadersDropHiddenLayersAndFindTranslucency) {
    // An operation-0 layer hides what lies below it.
    HGrMaterial hidden = Layered({5, 0, 7}, 0, 0);
    EXPECT_EQ(2u, IGrMaterialGet(hidden)->m_collage->m_textures.Count());
    HandleClose(hidden);

    // Bit 27 follows the lowest layer: the rows starting with operation 3 have it and the row
    // starting with 0 does not. It is independent of translucency, as {3, 1} has the bit without
    // being translucent.
    const struct {
        std::vector<uint32_t> ops;
        bool translucent;
        bool mixed;
        bool blendsFirst;
    } cases[] = {
        {{3, 3}, true, false, true},
        {{3, 13}, true, true, true},
        {{0, 3}, false, false, false},
        {{3, 1}, false, false, true},
    };
    for (const auto& c : cases) {
        HGrMaterial material = Layered(c.ops, 0, 0);
        // Read as numbers before the handle is closed.
        uint32_t flags = Info(material).shaderFlags;
        EXPECT_EQ(c.translucent, (flags & GR_SHADER_TRANSLUCENT) != 0) << c.ops[1];
        EXPECT_EQ(c.mixed, (flags & GR_SHADER_MIXED_BLEND) != 0) << c.ops[1];
        EXPECT_EQ(c.blendsFirst, (flags & (1u << 27)) != 0) << c.ops[1];
        HandleClose(material);
    }
    // A layer marked opaque keeps a blending material opaque.
    const uint32_t opaque[2] = {GR_TEXFLAG_OPAQUE, GR_TEXFLAG_OPAQUE};
    HGrMaterial material = Layered({4, 4}, 0, 0, opaque);
    EXPECT_FALSE(Info(material).shaderFlags & GR_SHADER_TRANSLUCENT);
    HandleClose(material);
}

TEST_F(GrMaterial, PassesShadersAnswerTheirPasses) {
    const uint32_t bufferOp[1] = {0};
    const uint32_t stageCount[1] = {2};
    const uint32_t argMask[2] = {1, 1};
    // The second stage has no texture. The collage then holds one texture and that stage reports
    // layer -1.
    const HGrTexture textures[2] = {m_textures[0], nullptr};
    const uint32_t colorOp[2] = {0, 3};
    const uint32_t alphaOp[2] = {16, 16};
    const int32_t sets[2] = {0, 0};
    HGrMaterial material = GrMaterialCreateFromPasses(1, bufferOp, stageCount, 2, argMask, textures, colorOp, alphaOp,
                                                      nullptr, sets, nullptr, 0, 0);
    GrMaterialInfo info = Info(material);
    // Buffer operation 0: opaque, and without bit 27.
    EXPECT_FALSE(info.shaderFlags & GR_SHADER_TRANSLUCENT);
    EXPECT_FALSE(info.shaderFlags & (1u << 27));
    EXPECT_EQ(1u, IGrMaterialGet(material)->m_collage->m_textures.Count());
    // The first count is the room in stages on entry and the number of records on return, so it
    // has to be set again before each call.
    uint32_t counts[2] = {7, 0};
    DdiStageDef stages[7];
    uint32_t flags = 0;
    uint32_t last = 0;
    EXPECT_EQ(1u, DdiShaderGetPass(info.shaderId, 0, counts, stages, &flags, &last));
    // Two stages and the terminator record make 3.
    EXPECT_EQ(3u, counts[0]);
    EXPECT_EQ(1u, last);
    EXPECT_EQ(0, stages[0].texLayer);
    EXPECT_EQ(-1, stages[1].texLayer);
    EXPECT_EQ(DDI_STAGE_TERMINATOR, stages[2].alphaOp);
    // Room for one record only: the default pass.
    counts[0] = 1;
    // Three records do not fit into room for one. The call returns 0 and answers with a default
    // stage, whose argument mask and alpha operation are both 16, followed by a terminator, hence
    // the count of 2.
    EXPECT_EQ(0u, DdiShaderGetPass(info.shaderId, 0, counts, stages, &flags, &last));
    EXPECT_EQ(2u, counts[0]);
    EXPECT_EQ(16, stages[0].argMask);
    EXPECT_EQ(16, stages[0].alphaOp);
    EXPECT_EQ(DDI_STAGE_TERMINATOR, stages[1].alphaOp);
    HandleClose(material);
}

TEST_F(GrMaterial, ReadinessWaitsForTexturesWhenAsked) {
    HGrTexture modifiable = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, {4, 4}, 0, 0);
    const uint32_t op = 0;
    HGrMaterial waiting = GrMaterialCreate(1, &modifiable, &op, nullptr, nullptr, nullptr, GR_MATERIAL_WAIT_TEXTURES, 0);
    HGrMaterial plain = GrMaterialCreate(1, &modifiable, &op, nullptr, nullptr, nullptr, 0, 0);
    // Only the plain material is asked before the change is queued. Asking the waiting one would
    // let IGrMaterialIsReady set m_allReady on the collage both share, and the later check would
    // be answered from that flag.
    EXPECT_TRUE(GrMaterialIsReady(plain));
    // A change waiting in the texture's queue keeps the material from being ready.
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, {128, 128}, 1, nullptr);
    HGrTexture big = GrTextureCreate(image, GR_FORMAT_ARGB8888, {128, 128}, 1, GR_TEXTURE_BLIT_SOURCE);
    MemFree(image);
    HGrTexture scratch = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, {128, 128}, 0, 0);
    GrTextureSetThrottle(true);
    // The budget is reset and then used up by repeated copies, so the unpack that follows has to
    // wait in the texture's queue instead of being carried out at once.
    IGrTextureResetBudget();
    while (!IGrTextureBudgetSpent())
        GrTextureCopy(scratch, {0, 0}, big, 1);
    GrTextureUnpack(modifiable, 0);
    EXPECT_FALSE(GrMaterialIsReady(waiting));
    EXPECT_TRUE(GrMaterialIsReady(plain));
    // Ending the frame lets the queued change through, after which the waiting material is ready.
    GrDeviceEndFrame(m_device);
    EXPECT_TRUE(GrMaterialIsReady(waiting));
    HandleClose(waiting);
    HandleClose(plain);
    HandleClose(modifiable);
    HandleClose(scratch);
    HandleClose(big);
}

TEST_F(GrMaterial, EmbeddedDataIsResolvedAgainstItsTextures) {
    CTestLogCapture log;
    Header header;
    // The header asks for three textures although the single layer reads only texture 0. The count
    // is thus checked against the header and not against what the layers use.
    header.textureCount = 3;
    header.sortCode = 4;
    std::string data = MakeAmat(header, {{0, 0, -1, 0x2, 0}});
    // Three textures expected, two given: logged and invalid.
    HGrMaterial fewer = GrMaterialCreateFromData(uint32_t(data.size()), data.data(), 2, m_textures.data(), 0, nullptr, 0);
    EXPECT_TRUE(log.Has(L"Material expected 3 textures but got 2."));
    EXPECT_FALSE(IGrMaterialIsValid(IGrMaterialGet(fewer)));
    // An invalid material is refused by the device check as well.
    EXPECT_FALSE(GrDeviceValidateMaterial(m_device, fewer));
    // Four: logged, and valid.
    log.Clear();
    // One texture too many is logged but tolerated, unlike one too few.
    HGrMaterial more = GrMaterialCreateFromData(uint32_t(data.size()), data.data(), 4, m_textures.data(), 0, nullptr, 0);
    EXPECT_TRUE(log.Has(L"Material expected 3 textures but got 4."));
    EXPECT_TRUE(IGrMaterialIsValid(IGrMaterialGet(more)));
    EXPECT_EQ(7u, Info(more).sortOrder);  // sort code 4
    EXPECT_TRUE(GrDeviceValidateMaterial(m_device, more));
    // The device check has just sent its command, so it must be the last record taken.
    std::vector<std::vector<uint32_t>> records = m_ddi.TakeRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ((std::vector<uint32_t>{12, DDI_CMD_VALIDATE_MATERIAL, Info(more).shaderId}), records.back());
    // Equal bytes are one source: one shader.
    EXPECT_EQ(IGrMaterialGet(fewer)->m_shader, IGrMaterialGet(more)->m_shader);

    // The back end reads the chunks by tag and the layers as passes.
    GrMaterialInfo info = Info(more);
    uint32_t flags;
    uint32_t transformCount;
    const uint32_t* transforms;
    // 0x48434554 is the text "TECH" read as a little-endian word. The returned pointer starts at
    // the tag itself, which the comparison below relies on.
    const uint8_t* tech = static_cast<const uint8_t*>(
        DdiShaderGetChunk(info.shaderId, 0x48434554, &flags, &transformCount, &transforms));
    ASSERT_NE(nullptr, tech);
    EXPECT_EQ(0, std::memcmp(tech, "TECH", 4));
    // This tag reads "PASS", a chunk MakeAmat does not write, so the answer is null.
    EXPECT_EQ(nullptr, DdiShaderGetChunk(info.shaderId, 0x53534150, &flags, &transformCount, &transforms));
    EXPECT_TRUE(DdiShaderIsBinary(info.shaderId));
    HandleClose(fewer);
    HandleClose(more);

    // Sort code 12 is no sort code: 2. File operations 15 and 16 become 6 and 0.
    const struct {
        uint32_t fileOp;
        int32_t blend;
    } opCases[] = {{15, 6}, {16, 0}};
    // One texture now, to match the count passed in the loop; a leftover 3 would make these
    // materials invalid.
    header.textureCount = 1;
    header.sortCode = 12;
    for (const auto& c : opCases) {
        data = MakeAmat(header, {{c.fileOp, 0, -1, 0, 0}});
        HGrMaterial material =
            GrMaterialCreateFromData(uint32_t(data.size()), data.data(), 1, m_textures.data(), 0, nullptr, 0);
        info = Info(material);
        EXPECT_EQ(2u, info.sortOrder);
        // Declared inside the loop because the call replaces the room with the record count.
        uint32_t counts[1] = {7};
        DdiStageDef stages[7];
        uint32_t last;
        ASSERT_EQ(1u, DdiShaderGetPass(info.shaderId, 0, counts, stages, &flags, &last)) << c.fileOp;
        // The last record returned is the terminator, and its colour operation carries the blend
        // into the frame.
        EXPECT_EQ(c.blend, stages[counts[0] - 1].colorOp) << c.fileOp;
        HandleClose(material);
    }
}

TEST_F(GrMaterial, BrokenHeadersLeaveMaterialsInvalid) {
    CTestLogCapture log;
    Header header;
    // The first case cuts the header to 20 bytes, the second has a coordinate range of 9, and the
    // third asks for two transform indices while the loop passes one. The layers can stay empty,
    // as the headers alone are enough to be refused.
    const struct {
        std::string data;
        const wchar_t* message;
    } cases[] = {
        {MakeAmat(header, {}, 4, 20), L"Material header chunk of 20 bytes is too short."},
        {[] {
             Header h;
             h.texArrayRange = 9;
             return MakeAmat(h, {});
         }(),
         L"Material texArrayRange 9 invalid."},
        {[] {
             Header h;
             h.texTransformRange = 2;
             return MakeAmat(h, {});
         }(),
         L"Embedded material expected 2 texture transform indices but got 1."},
    };
    const uint32_t transform[1] = {0};
    for (const auto& c : cases) {
        log.Clear();
        HGrMaterial material = GrMaterialCreateFromData(uint32_t(c.data.size()), c.data.data(), 1, m_textures.data(), 1,
                                                        transform, 0);
        EXPECT_FALSE(IGrMaterialIsValid(IGrMaterialGet(material)));
        // Only the first 20 characters go into the failure text, so each message in the table must
        // be at least that long.
        EXPECT_TRUE(log.Has(c.message)) << std::string(c.message, c.message + 20);
        HandleClose(material);
    }
}

TEST_F(GrMaterial, FilesAreSharedPerNameAndReadOnce) {
    CTestLogCapture log;
    std::wstring folder = TestScratchFolder();
    std::wstring path = folder + L"mat.amat";
    Header header;
    ASSERT_TRUE(TestWriteFile(path, MakeAmat(header, {{0, 0, -1, 0x2, 0}})));
    HGrMaterial first = GrMaterialCreateFromFile(path.c_str(), 1, m_textures.data(), 0, nullptr, 0);
    // Asking for validity makes sure the data has been read before the file is overwritten.
    // Without it the first material might see the new contents.
    EXPECT_TRUE(IGrMaterialIsValid(IGrMaterialGet(first)));
    // The file now holds another version; the second material of the name shares the first's read.
    ASSERT_TRUE(TestWriteFile(path, MakeAmat(header, {}, 3)));
    HGrMaterial second = GrMaterialCreateFromFile(path.c_str(), 1, m_textures.data(), 0, nullptr, 0);
    // Sharing goes by name: the changed contents are not noticed while the first material is
    // alive, and the log stays empty.
    EXPECT_EQ(IGrMaterialGet(first), IGrMaterialGet(second));
    EXPECT_TRUE(log.Lines().empty());
    // A name differing in case is another entry, and reads the file again.
    std::wstring upper = folder + L"MAT.amat";
    // This expects a file system that ignores case, as is usual on Windows. The other spelling
    // then opens the same file, now holding version 3, and the read fails on its version.
    HGrMaterial third = GrMaterialCreateFromFile(upper.c_str(), 1, m_textures.data(), 0, nullptr, 0);
    EXPECT_FALSE(IGrMaterialIsValid(IGrMaterialGet(third)));
    std::wstring expected = L"Failed to load material from '" + upper + L"': Incorrect version";
    EXPECT_TRUE(log.Has(expected));
    // A missing file is logged and leaves the material invalid.
    log.Clear();
    std::wstring missing = folder + L"none.amat";
    HGrMaterial fourth = GrMaterialCreateFromFile(missing.c_str(), 1, m_textures.data(), 0, nullptr, 0);
    // The message is expected before validity is asked for, so a missing file has to be noticed
    // during creation.
    EXPECT_TRUE(log.Has(L"Material '" + missing + L"' file not found"));
    EXPECT_FALSE(IGrMaterialIsValid(IGrMaterialGet(fourth)));
    for (HGrMaterial material : {first, second, third, fourth})
        HandleClose(material);
}

TEST_F(GrMaterial, ProgramsAndConstants) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    const char* namesA[1] = {"alpha"};
    // The bytes are the same and only the constant's name differs. Names are not part of what
    // makes two programs equal, while the kind is, as the vertex program shows.
    const char* namesB[1] = {"beta"};
    HGrMaterialProgram a = GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_PIXEL, 4, bytes, 1, namesA);
    HGrMaterialProgram b = GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_PIXEL, 4, bytes, 1, namesB);
    HGrMaterialProgram vertex = GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_VERTEX, 4, bytes, 0, nullptr);
    EXPECT_EQ(IGrMaterialProgramGet(a), IGrMaterialProgramGet(b));
    EXPECT_NE(IGrMaterialProgramGet(a), IGrMaterialProgramGet(vertex));
    uint32_t count;
    const void* data;
    uint32_t constants;
    const char* const* names;
    DdiPixelProgramGet(IGrMaterialProgramGetId(IGrMaterialProgramGet(b)), &count, &data, &constants, &names);
    ASSERT_EQ(1u, constants);
    EXPECT_STREQ("alpha", names[0]);  // the first program made keeps its names
    DdiVertexProgramGet(IGrMaterialProgramGetId(IGrMaterialProgramGet(vertex)), &count, &data, &constants, &names);
    EXPECT_EQ(0u, constants);
    // Without constants the name list comes back as null, so a reader has to go by the count.
    EXPECT_EQ(nullptr, names);

    // A program material: translucent by its first pass's frame blend.
    const uint32_t textureCount[1] = {1};
    // Frame blend 3 makes the material translucent, and with sort order 0 that leads to 11.
    const uint32_t blend[1] = {3};
    HGrMaterial material = GrMaterialCreateFromProgram(1, &a, &vertex, textureCount, m_textures.data(), nullptr,
                                                       nullptr, nullptr, blend, 0, 0);
    GrMaterialInfo info = Info(material);
    EXPECT_TRUE(info.shaderFlags & GR_SHADER_PROGRAM);
    EXPECT_TRUE(info.shaderFlags & GR_SHADER_VERTEX_PROGRAMS);
    EXPECT_EQ(11u, info.sortOrder);
    HandleClose(material);
    for (HGrMaterialProgram program : {a, b, vertex})
        HandleClose(program);

    CTestLogCapture log;
    // Ids are shared by the whole process and counted up for new names only. The check for
    // consecutive ids therefore needs two names that no earlier test has asked for.
    uint32_t haze = IGrMaterialConstGet("grTestHaze", 1);
    uint32_t next = IGrMaterialConstGet("grTestOther", 1);
    EXPECT_EQ(haze + 1, next);
    EXPECT_EQ(haze, GrMaterialConstGet("grTestHaze"));
    // Names are compared with case, so this spelling gets an id of its own.
    EXPECT_NE(haze, GrMaterialConstGet("GRTESTHAZE"));
    // The id stays the same when the register count differs; only the warning tells the caller.
    EXPECT_EQ(haze, IGrMaterialConstGet("grTestHaze", 4));
    EXPECT_TRUE(log.Has(L"Constant grTestHaze already specified as 1 registers not 4."));
    log.Clear();
    // The record still says 1, so asking for 4 warns a second time. Had the count grown to 4, this
    // call would be silent.
    IGrMaterialConstGet("grTestHaze", 4);
    EXPECT_EQ(1u, log.Lines().size());  // the smaller count stays
    EXPECT_STREQ("grTestOther", DdiMaterialConstName(next));
    // An id far above those handed out so far gives the empty name and not null.
    EXPECT_STREQ("", DdiMaterialConstName(0xFFFFFF));
}

TEST_F(GrMaterial, FuzzedMaterialDataIsRefusedWithoutCrashing) {
    Header header;
    // Matches what the call below supplies: three textures and two transform indices. The
    // unchanged first sample therefore passes the count checks and reaches the layer code.
    header.textureCount = 3;
    header.texTransformRange = 2;
    header.texArrayRange = 2;
    std::vector<std::string> samples = {
        MakeAmat(header, {{0, 0, -1, 0x2, 0}, {3, 1, 0, 0x800, 1}, {7, -1, 1, 0x21, 2}}),
        MakeAmat(Header(), {{15, 0, -1, 0x10000, 0}}),
        MakeAmat(Header(), {{16, 0, 0, 0x100000, 0}, {1, 0, 0, 0x400000, 0}}, 4, 40),
    };
    const uint32_t transforms[2] = {1, 0};
    // Fetched once up front, as IGrMaterialPreload takes the device's id and not its handle.
    uint32_t deviceId = IGrDeviceGet(m_device)->GetId();
    TestFuzz(samples, 0x6D41, 500, [&](const uint8_t* data, size_t bytes) {
        if (!bytes)
            return;  // embedded data is never empty
        HGrMaterial material =
            GrMaterialCreateFromData(uint32_t(bytes), data, 3, m_textures.data(), 2, transforms, 0);
        CIGrMaterial* object = IGrMaterialGet(material);
        // Asked first, so readiness is also exercised on a material whose validity has not been
        // queried yet. The result does not matter, only that the call returns.
        GrMaterialIsReady(material);
        // Only valid materials go further, because IGrMaterialGetInfo asserts on one that has no
        // sort order.
        if (IGrMaterialIsValid(object)) {
            GrMaterialInfo info = Info(material);
            // Runs a fixed four passes whatever the data holds, so pass numbers beyond the
            // shader's last are tried as well.
            for (uint32_t pass = 0; pass < 4; ++pass) {
                // The room given must not exceed the size of stages, and it is set anew for each
                // pass because the call overwrites it.
                uint32_t counts[4] = {16, 16, 16, 16};
                DdiStageDef stages[16];
                uint32_t flags = 0;
                uint32_t last = 0;
                DdiShaderGetPass(info.shaderId, pass, counts, stages, &flags, &last);
            }
            uint32_t flags;
            uint32_t transformCount;
            const uint32_t* indices;
            DdiShaderGetChunk(info.shaderId, 0x48434554, &flags, &transformCount, &indices);
            IGrMaterialGetTexArrayRange(object);
            IGrMaterialGetTransformRange(object);
            for (uint32_t quality = 0; quality < 4; ++quality)
                IGrMaterialPreload(object, deviceId, quality, 1.0f);
            GrDeviceValidateMaterial(m_device, material);
            m_ddi.Take();  // the recordings would grow without end
        }
        HandleClose(material);
    });
}

TEST(GrMaterialDeathTest, BadArgumentsAssert) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    HGrTexture texture = GrTestSolidTexture(0xFFFFFFFF);
    // A passes shader whose stages use coordinate sets 0 and 2 but not 1.
    const uint32_t bufferOp[1] = {1};
    const uint32_t stageCount[1] = {2};
    const HGrTexture textures[2] = {texture, texture};
    const uint32_t ops[2] = {0, 3};
    const uint32_t alpha[2] = {16, 16};
    // Sets 0 and 2 give the bits 101, that is 5. The asserted form (1 << range) - 1 is an unbroken
    // run of ones such as 3 or 7, so no range can match.
    const int32_t sets[2] = {0, 2};
    EXPECT_ASSERTION(GrMaterialCreateFromPasses(1, bufferOp, stageCount, 2, nullptr, textures, ops, alpha, nullptr,
                                                sets, nullptr, 0, 0),
                     "(1u << m_texArrayRange) - 1 == texArrayBits");
    const uint32_t op = 0;
    // GR_SORTS is 17, making 16 the highest order accepted.
    EXPECT_ASSERTION(GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, GR_SORTS), "sortOrder < GR_SORTS");
    // Bit 3 is among GR_MATERIAL_COMPILED_INVALID_FLAGS. Passing it for a file's material is an
    // assertion and not a logged failure.
    EXPECT_ASSERTION(GrMaterialCreateFromFile(L"x", 0, nullptr, 0, nullptr, 1u << 3), "!(materialFlags & invalidFlags)");
    HandleClose(texture);
    HandleClose(device);
}
