// Monster composites over model files and skins the outside writers make, with a character
// source that answers as the character client would.
#include "client/composite/composite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/composite/cpscache.h"
#include "client/composite/cpsint.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtextureint.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_test.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t CPSMON_CLASS = 0x20000007;
const uint32_t CPSMON_OTHER_CLASS = 0x20000008;
const uint32_t CPSMON_SKELETON_FILE = 0x6100;
const uint32_t CPSMON_PART_FILE = 0x6110;  // and the ids after it
const uint32_t CPSMON_SKIN_FILE = 0x6130;
// The '#c04020' of the skin image as an ARGB8888 pixel: full alpha FF, then C0, 40, 20. The two
// must change together.
const uint32_t CPSMON_SKIN_COLOR = 0xFFC04020;

// A composited skeleton and a body made for it.
const char* CPSMON_SKELETON = R"({"skeleton": {"flags": 1, "signature": 7,
   "geoAnims": {"flags": 1, "nodes": [{"rest": [0, 0, 0], "flags": 512}]},
   "sequences": [{"key": 5, "start": 0, "end": 10000}]}})";
// Its signature 7 equals that of CPSMON_SKELETON, which ties the body to that skeleton.
const char* CPSMON_PART = R"({"geometry": {"signature": 7,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2],
                "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1]], "groups": [[2, [0]], [1, [0]]]}]},
 "textures": ["t.tex"], "skeleton": {"signature": 7}})";

// What the character client would answer: classes by word, agents' parameters and parts.
struct CpsMonWorld {
    std::map<uint32_t, CompositeMonsterClass> classes;
    std::map<uint32_t, uint32_t> params;
    std::map<uint32_t, uint32_t> classFlags;
    std::map<uint32_t, std::vector<uint32_t>> parts;
    bool outpost = false;
};

// The callbacks of CompositeCharSource are plain functions without a context argument, so what
// they answer from has to be reachable globally. SetUp() replaces it with an empty world before
// each test.
CpsMonWorld& CpsMon() {
    static CpsMonWorld s_cpsMon;
    return s_cpsMon;
}

bool CpsMonGetClass(uint32_t classWord, CompositeMonsterClass* out) {
    auto found = CpsMon().classes.find(classWord);
    if (found == CpsMon().classes.end())
        return false;
    *out = found->second;
    return true;
}

// The map's operator[] adds a zero entry for an agent no test has set up, so such an agent has no
// class flags; CpsMonParams() and CpsMonEnum() give zero parameters and an empty part list the
// same way.
uint32_t CpsMonClassFlags(uint32_t agent) {
    return CpsMon().classFlags[agent];
}

uint32_t CpsMonParams(uint32_t agent) {
    return CpsMon().params[agent];
}

// `*iterator` is the index of the next part and must start at 0. Each call that returns 1 hands
// out one id and moves it on; 0 ends the list and leaves `*id` as it was.
uint32_t CpsMonEnum(uint32_t agent, uint32_t* iterator, uint32_t* id) {
    const std::vector<uint32_t>& parts = CpsMon().parts[agent];
    if (*iterator >= parts.size())
        return 0;
    *id = parts[(*iterator)++];
    return 1;
}

bool CpsMonIsOutpost() {
    return CpsMon().outpost;
}

const CompositeCharSource s_cpsMonSource = {CpsMonGetClass, CpsMonClassFlags, CpsMonParams, CpsMonEnum};

// rfind() with position 0 can match only at the beginning of a line, so this counts lines that
// start with the text, not those that merely contain it.
size_t CpsMonLines(const CTestLogCapture& log, const wchar_t* start) {
    size_t count = 0;
    for (const std::wstring& line : log.Lines())
        count += line.rfind(start, 0) == 0;
    return count;
}

std::wstring CpsMonFileName(HModel model) {
    wchar_t name[260] = {};
    ModelGetFileName(model, 260, name);
    return name;
}

// Returns the first pixel of the top level, or 0 when the texture has no bits or another format
// than ARGB8888.
uint32_t CpsMonPixel(HGrTexture texture) {
    CIGrTexture* object = IGrTextureGet(texture);
    IGrTexturePrepare(object);
    CIGrTexture2dData* data = IGrTexture2dOf(object);
    uint32_t pixel = 0;
    if (data && data->m_bits && data->m_format == GR_FORMAT_ARGB8888)
        std::memcpy(&pixel, data->m_bits[0], 4);
    return pixel;
}

// The tests fill CpsMon() and then call Create(), which keeps both the composite and its model so
// that TearDown() can close them. Each test begins with CPSMON_CLASS alone defined: the bare
// skeleton, no skin and no flags.
class CpsMonster : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        CpsMon() = CpsMonWorld();
        CompositeSetCharSource(&s_cpsMonSource);
        CompositeSetOutpostSource(CpsMonIsOutpost);
        // The skin test reads pixels right after Create(), so texture files must not be left
        // waiting. TearDown() puts both settings back.
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        CpsMon().classes[CPSMON_CLASS] = {CPSMON_SKELETON_FILE, 0, 0};
        // PartsLoaded() looks at what was read after the fact, which works only while unused
        // geometry stays loaded.
        ModelSetKeepUnused(1);
    }
    // The order matters: the handles close first, then keeping is turned off and the clock moves
    // on so that the flush can drop what they used. Geometry left loaded would show up in the
    // PartsLoaded() of a later test, which uses the same file ids.
    void TearDown() override {
        CloseAll();
        ModelSetKeepUnused(0);
        TimeAdvance(1001);
        ModelFlushUnused();
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        CompositeSetCharSource(nullptr);
        CompositeSetOutpostSource(nullptr);
        MdlTestWorld::TearDown();
    }
    // The returned model belongs to the fixture, so a test must not close it. `scale` may stay
    // null when the test has no use for it.
    HModel Create(uint32_t agent, uint32_t monsterClass = CPSMON_CLASS, float* scale = nullptr) {
        const float origin[3] = {0, 0, 0};
        HModel model = nullptr;
        m_handles.push_back(CompositeCreateMonster(agent, monsterClass, origin, &model, scale));
        m_models.push_back(model);
        return model;
    }
    // Create() adds to both lists at once, so one index serves both. Clearing them lets a test
    // call this midway and TearDown() call it again without closing a handle twice; models
    // returned earlier are invalid afterwards.
    void CloseAll() {
        for (size_t i = 0; i < m_handles.size(); ++i) {
            HandleClose(m_models[i]);
            HandleClose(m_handles[i]);
        }
        m_handles.clear();
        m_models.clear();
    }
    // All part files hold the same geometry. Only their ids differ, which is enough for
    // PartsLoaded() to tell them apart.
    void PutParts(uint32_t count) {
        Put(CPSMON_SKELETON_FILE, 0, MdlTestWrite(CPSMON_SKELETON));
        std::string part = MdlTestWrite(CPSMON_PART);
        for (uint32_t i = 0; i < count; ++i)
            Put(CPSMON_PART_FILE + i, 0, part);
    }
    // Whether each of the first `count` parts was read (the model keeps what it read until the test ends).
    std::vector<bool> PartsLoaded(uint32_t count) {
        std::vector<bool> loaded;
        for (uint32_t i = 0; i < count; ++i)
            loaded.push_back(MdlIsGeometryLoaded(IdName(CPSMON_PART_FILE + i).c_str()));
        return loaded;
    }
    std::vector<uint32_t> PartIds(uint32_t count) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < count; ++i)
            ids.push_back(CPSMON_PART_FILE + i);
        return ids;
    }

    std::vector<HComposite> m_handles;
    std::vector<HModel> m_models;
};

TEST_F(CpsMonster, AMonsterShowsItsClassModelAtTheAgentsSize) {
    const struct {
        uint32_t sizeByte;
        float scale;
    } cases[] = {{150, 1.5f}, {100, 1.0f}, {50, 0.5f}, {0, 1.0f}};
    uint32_t agent = 10;
    for (const auto& c : cases) {
        // The size is the top byte: 150 gives 0x96000000, which the composite shifts back down and
        // multiplies by 0.01 to get 1.5. A size byte of 0 is read as 100. The lower bytes stay 0,
        // so no colour shift is asked for.
        CpsMon().params[++agent] = c.sizeByte << 24 | 0x000000;
        float scale = 0;
        HModel model = Create(agent, CPSMON_CLASS, &scale);
        EXPECT_FLOAT_EQ(c.scale, scale) << c.sizeByte;
        // For sizes 100 and 0 the composite never calls ModelSetScale(), so this also checks that
        // a new model starts at 1.0.
        EXPECT_FLOAT_EQ(c.scale, ModelGetScale(model)) << c.sizeByte;
        EXPECT_EQ(IdName(CPSMON_SKELETON_FILE), CpsMonFileName(model)) << c.sizeByte;
    }
}

TEST_F(CpsMonster, AClassBuiltOfPartsPutsTheAgentsPartsOnItsSkeleton) {
    PutParts(3);
    CpsMon().parts[21] = {CPSMON_PART_FILE + 1, CPSMON_PART_FILE + 2};
    CpsMon().parts[22] = {CPSMON_PART_FILE};
    CpsMon().classes[CPSMON_OTHER_CLASS] = {CPSMON_SKELETON_FILE, 0, COMPOSITE_CLASS_FLAG_PARTS};
    // Agent 21 does have parts, but CPSMON_CLASS lacks COMPOSITE_CLASS_FLAG_PARTS, so they must be
    // neither asked for nor read.
    HModel plain = Create(21);
    EXPECT_FALSE(ModelIsBuilt(plain));  // a skeleton alone has nothing to draw
    EXPECT_EQ((std::vector<bool>{false, false, false}), PartsLoaded(3));
    HModel parted = Create(22, CPSMON_OTHER_CLASS);
    EXPECT_TRUE(ModelIsBuilt(parted));
    EXPECT_EQ((std::vector<bool>{true, false, false}), PartsLoaded(3));

    // Agent 21's parts added to a composite of the skeleton, as a character view asks.
    const float origin[3] = {0, 0, 0};
    HModel model = nullptr;
    // This composite is made without Create(), so the fixture does not know its handles and the
    // test closes them itself.
    HComposite composite = CompositeCreate(CPSMON_SKELETON_FILE, CPSMON_PART_FILE, origin, &model, nullptr);
    CompositeAddAgentGeometry(composite, 21);
    EXPECT_EQ((std::vector<bool>{true, false, false}), PartsLoaded(3));  // its class is not built of parts
    // Here the flags come from the agent, through CpsMonClassFlags(), and not from a class record.
    // The first call above saw 0 and added nothing; now parts 1 and 2 join part 0, which was
    // already loaded.
    CpsMon().classFlags[21] = COMPOSITE_CLASS_FLAG_PARTS;
    CompositeAddAgentGeometry(composite, 21);
    EXPECT_TRUE(ModelIsBuilt(model));
    EXPECT_EQ((std::vector<bool>{true, true, true}), PartsLoaded(3));
    HandleClose(model);
    HandleClose(composite);
}

TEST_F(CpsMonster, PartsPastEightAndPartsWithoutAFileAreLeftOutAndLogged) {
    PutParts(9);
    CpsMon().classes[CPSMON_OTHER_CLASS] = {CPSMON_SKELETON_FILE, 0, COMPOSITE_CLASS_FLAG_PARTS};
    const struct {
        uint32_t agent;
        std::vector<uint32_t> parts;
        bool lastLoaded;
        size_t truncated, unnamed;
    } cases[] = {
        {31, PartIds(9), false, 1, 0},
        {32, {0, CPSMON_PART_FILE + 8, 0xFFFFFFFF}, true, 0, 2},
        {33, PartIds(8), true, 0, 0},
    };
    // The cases depend on their order because geometry stays loaded between them. Agent 31 loads
    // parts 0 to 7 and must leave out the ninth; agent 32 loads that ninth part while its ids 0
    // and 0xFFFFFFFF are logged; agent 33 has exactly eight parts, logs nothing and still finds
    // the ninth loaded.
    for (const auto& c : cases) {
        CpsMon().parts[c.agent] = c.parts;
        CTestLogCapture log;
        HModel model = Create(c.agent, CPSMON_OTHER_CLASS);
        EXPECT_TRUE(ModelIsBuilt(model)) << c.agent;
        EXPECT_EQ(std::vector<bool>(8, true), PartsLoaded(8)) << c.agent;
        EXPECT_EQ(c.lastLoaded, PartsLoaded(9)[8]) << c.agent;
        EXPECT_EQ(c.truncated, CpsMonLines(log, L"CharCliCharacterEnumCompositeData() returned more than 8 "))
            << c.agent;
        EXPECT_EQ(c.unnamed, CpsMonLines(log, L"Composite: part ")) << c.agent;
    }
}

TEST_F(CpsMonster, TheFirstMonsterOfAClassShiftsTheSkinThatLaterOnesShare) {
    // The image is uncompressed and has no mipmaps, so its pixels keep the exact colour that the
    // reference below is filled with.
    Put(CPSMON_SKIN_FILE, 0, [] {
        LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 8x8 xc:'#c04020' -alpha on "
                                                     "-define dds:compression=none -define dds:mipmaps=0 dds:-");
        EXPECT_EQ(0, made.exitCode) << made.err;
        return made.out;
    }());
    CpsMon().classes[CPSMON_CLASS].skinFileId = CPSMON_SKIN_FILE;
    // Hue -10 (hundredths of a turn), saturation +20 %, value -30 %.
    CpsMon().params[41] = 100u << 24 | uint32_t(uint8_t(-30)) << 16 | 20u << 8 | uint8_t(-10);
    // Agent 42 asks for another hue, 40, yet must get the texture already shifted for agent 41.
    CpsMon().params[42] = 100u << 24 | 40u;
    HGrTexture first = nullptr;
    HGrTexture second = nullptr;
    ModelGetTexture(Create(41), 0, &first, nullptr);
    ModelGetTexture(Create(42), 0, &second, nullptr);
    ASSERT_TRUE(first && second);
    // The two handles may differ, so the texture objects behind them are compared.
    EXPECT_EQ(IGrTextureGet(first), IGrTextureGet(second));

    // The same colour shifted as the first monster's bytes say.
    Coord2u dims(8, 8);
    ImgLevels bits = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < 64; ++i)
        reinterpret_cast<uint32_t*>(bits[0])[i] = CPSMON_SKIN_COLOR;
    HGrTexture reference = GrTextureCreate(bits, GR_FORMAT_ARGB8888, dims, 1, GR_TEXTURE_ENABLE_MODIFICATION);
    GrImageFree(bits);
    // The expected factors follow from agent 41's bytes: a hundredth of a turn is about 0.0628
    // radians, so hue -10 becomes -0.628; saturation +20 % becomes 1.2 and value -30 % becomes
    // 0.7.
    GrTextureAdjustColor(reference, 0, 1, -10 * 0.0628f, 1.2f, 0.7f);
    uint32_t shifted = CpsMonPixel(first);
    // Rules out that the skin was left as it was in the file.
    EXPECT_NE(CPSMON_SKIN_COLOR, shifted);
    EXPECT_EQ(CpsMonPixel(reference), shifted);
    HandleClose(reference);

    // With the last composite gone the skin goes too: the next monster shifts its own.
    CloseAll();
    HGrTexture third = nullptr;
    ModelGetTexture(Create(42), 0, &third, nullptr);
    ASSERT_TRUE(third);
    // `first` and `second` are still open here, so the old texture object is alive and the new one
    // cannot have taken its address.
    EXPECT_NE(IGrTextureGet(first), IGrTextureGet(third));
    for (HGrTexture texture : {first, second, third})
        HandleClose(texture);
}

TEST_F(CpsMonster, AHueShiftOnAModelWithoutSkinIsLogged) {
    // Both agents show the same skinless class, but only agent 51 has a hue, 5. Agent 52 has the
    // plain size alone and must add no line, hence the count of one.
    CpsMon().params[51] = 100u << 24 | 5u;
    CpsMon().params[52] = 100u << 24;
    CTestLogCapture log;
    Create(51);
    Create(52);
    // The class is logged in decimal and the file in hex: 536870919 is CPSMON_CLASS, 6100 is
    // CPSMON_SKELETON_FILE.
    EXPECT_EQ(1u, CpsMonLines(log, L"Monster class 536870919 specifies a hue shift but model does not use "
                                   L"MODEL_TEX_BLITID_SKIN.  FileId=6100."));
}

TEST_F(CpsMonster, RestlessMonstersStartWithoutAmbientSoundsInOutposts) {
    const uint32_t restless = 0x8000;
    CpsMon().classes[CPSMON_OTHER_CLASS] = {CPSMON_SKELETON_FILE, 0, restless};
    const struct {
        uint32_t monsterClass;
        bool outpost;
        bool quiet, soundValue;
    } cases[] = {
        {CPSMON_OTHER_CLASS, true, true, true},
        {CPSMON_OTHER_CLASS, false, false, true},
        {CPSMON_CLASS, true, false, false},
    };
    // The sound value depends on the class flag alone, while the quiet start needs the flag and an
    // outpost together. The second case has the flag without the outpost, the third the outpost
    // without the flag.
    for (const auto& c : cases) {
        CpsMon().outpost = c.outpost;
        CMdlInstance* instance = MdlInstanceGet(Create(61, c.monsterClass));
        EXPECT_EQ(c.quiet, (instance->m_state & MDL_STATE_NO_AMBIENT_SOUNDS) != 0) << c.outpost;
        bool found = false;
        for (const MdlSoundValue& value : instance->m_soundValues)
            found |= value.key == 0xD0997AE3 && value.value == 1;
        EXPECT_EQ(c.soundValue, found) << c.monsterClass;
    }
}

TEST_F(CpsMonster, AClassWithoutAModelFileShowsAnEmptyModel) {
    CpsMon().classes[CPSMON_OTHER_CLASS] = {0xFFFFFFF0, CPSMON_SKIN_FILE, 0};
    CTestLogCapture log;
    // Two ways to end up without a model file: class word 0x20000099 has no record, so
    // CpsMonGetClass() returns false, and CPSMON_OTHER_CLASS has a record whose file id names no
    // file. Each logs one line.
    HModel unknown = Create(71, 0x20000099);
    HModel unnamed = Create(71, CPSMON_OTHER_CLASS);
    EXPECT_EQ(L"", CpsMonFileName(unknown));
    EXPECT_EQ(L"", CpsMonFileName(unnamed));
    EXPECT_EQ(2u, CpsMonLines(log, L"Monster class "));
    // Without the character client nothing is known of any class.
    CompositeSetCharSource(nullptr);
    EXPECT_EQ(L"", CpsMonFileName(Create(72)));
}

// Streams of calls as server values drive them: class records, model parameters, parts, class
// words and item icons. Each step is 16 bytes: the call, an agent, a class, a count, three words.
TEST_F(CpsMonster, FuzzedCallStreamsNeverCrashOrAssert) {
    ModelSetKeepUnused(0);  // every file id the stream names would stay loaded
    PutParts(2);
    std::string stream;
    const uint32_t steps[][4] = {
        {0x00000700, CPSMON_SKELETON_FILE, CPSMON_SKIN_FILE, 0x8004}, {0x02070101, 0x96F60A14, 4, CPSMON_PART_FILE},
        {0x00070102, 0, 0, 0},                                        {0x00070103, 0, 0, 0},
        {0x00000005, 1, 0, 0},                                        {0x00070202, 0, 0, 0},
        {0x00000004, 0, 0, 0},                                        {0x03000006, CPSMON_SKELETON_FILE, ITEM_FLAG_DYED, 2},
    };
    // The reference keeps the array type, so sizeof(step) is the full 16 bytes of a row; a pointer
    // would give only its own size.
    for (const auto& step : steps)
        stream.append(reinterpret_cast<const char*>(step), sizeof(step));
    TestFuzz({stream}, 0x60B1, 8, [this](const uint8_t* data, size_t bytes) {
        // Fuzzed input can have any length; a tail shorter than 16 bytes is ignored.
        for (size_t at = 0; at + 16 <= bytes; at += 16) {
            uint32_t words[4];
            // Copied because `data` need not be aligned for 32-bit reads.
            std::memcpy(words, data + at, sizeof(words));
            uint32_t agent = words[0] >> 8 & 0xFF;
            uint32_t classWord = 0x20000000 | (words[0] >> 16 & 0xFF);
            uint32_t count = words[0] >> 24;
            // The whole word is reduced modulo 7, not just its low byte: 0x00000700 is 1792 and
            // leaves 0, so it sets the record of class word 0x20000000.
            switch (words[0] % 7) {
            case 0: CpsMon().classes[classWord] = {words[1], words[2], words[3]}; break;
            case 1:
                CpsMon().params[agent] = words[1];
                CpsMon().classFlags[agent] = words[2];
                // Up to 11 copies of one id, so lists longer than COMPOSITE_AGENT_PARTS occur too.
                CpsMon().parts[agent] = std::vector<uint32_t>(count % 12, words[3]);
                break;
            // The low bit of words[1] chooses between the 256 class words that case 0 can define
            // and an arbitrary one, which mostly has no record.
            case 2: Create(agent, words[1] & 1 ? classWord : words[2]); break;
            case 3:
                // Needs a composite that is still open; agent 0 is skipped.
                if (!m_handles.empty() && agent)
                    CompositeAddAgentGeometry(m_handles.back(), agent);
                break;
            case 4: CloseAll(); break;
            case 5: CpsMon().outpost = words[1] & 1; break;
            case 6: HandleClose(LoadUiTexture(words[1], words[2], uint16_t(words[3]), count)); break;
            }
        }
        // Closes what the stream left open, so the next one starts without composites. The records
        // in CpsMon() do carry over from stream to stream.
        CloseAll();
    });
}

}  // namespace
