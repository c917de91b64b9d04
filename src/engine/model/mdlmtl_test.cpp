// Material tables of model instances: effects and their key, sharing and ageing of tables, the
// draw modes, the alternate table of a translucent instance, and the effect files (written by the
// outside AMET writer) that effects read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/grimage.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdltest_test.h"
#include "engine/model/mdltex.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

const uint32_t MTL_TEST_EFFECT_FILE = 206255;

// The AMET file `json` describes, made by the outside writer.
std::string MtlTestAmet(const std::string& json) {
    // The two dashes make the writer read the description from standard input and write the file
    // to standard output, so nothing is left on disk. A failed run is recorded as a test failure
    // but still returns whatever was printed.
    LinuxResult result = LinuxRun({"python3"},
                                  "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/ametwriter/ametwriter.py") +
                                      " - -",
                                  json);
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

// A model of `parts` meshes on one layered material of `layers` layers (texture path 0, an
// archive texture), and one binary material on "a.amat" of archive id 700 when `binary`.
std::string MtlTestModel(uint32_t parts, uint32_t layers, bool binary = false) {
    std::string layerList;
    // The first layer has operation 0 and the later ones 6; all of them name texture 0. Tests that
    // rebuild the expected material read these values back from the loaded geometry rather than
    // repeating them.
    for (uint32_t l = 0; l < layers; ++l)
        layerList += std::string(l ? "," : "") + R"({"flags": 1, "ref": 0, "op": )" + (l ? "6" : "0") + "}";
    std::string geosets;
    for (uint32_t p = 0; p < parts; ++p) {
        // With `binary` the last mesh alone uses material 1, the binary one, and the others stay
        // on layered material 0. Three parts therefore have materials 0, 0 and 1, and a single
        // part would leave the layered material undrawn.
        geosets += std::string(p ? "," : "") + R"({"material": )" + (binary && p == parts - 1 ? "1" : "0") +
                   R"(, "positions": [[0,0,0],[10,0,0],[0,10,0]], "indices": [0,1,2]})";
    }
    std::string binaries = binary ? R"(, "binary": [{"amat": 0, "textures": [{"ref": 0}]}])" : "";
    return R"({"textures": [{"id": 600}], "amats": [{"id": 700}],
      "geometry": {"layered": [{"render": 2, "blend": 0, "layers": [)" +
           layerList + "]}]" + binaries + R"(, "geosets": [)" + geosets + R"(]},
      "skeleton": {"sequences": [{"key": 5, "start": 0, "end": 10000}]}})";
}

// Fixture that owns the models a test creates and undoes the module-wide settings afterwards. The
// clock, the idle list and the material mode live in a static, so whatever a test leaves there
// would be seen by the next one.
class MdlMtlWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        // Keeps a geometry record alive after its last instance is gone. The end of a record
        // destroys its tables, so without this the ageing tests would find nothing idle after a
        // Drop.
        ModelSetKeepUnused(1);
    }
    void TearDown() override {
        // Models are closed first: they hold references on their tables, and destroying a table
        // asserts that nobody holds it. The records kept by SetUp are destroyed after that.
        for (HModel model : m_models)
            HandleClose(model);
        ModelSetKeepUnused(0);
        ModelEffectsLoad(0, nullptr);
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        // Puts the mode back for the tests that follow, since one of them changes it to 1.
        ModelSetMaterialMode(0);
        MdlTestWorld::TearDown();
    }
    // Stores the model file under `id` and creates the first instance of it. Tests give each
    // different model its own id, and call Again for a further instance of a stored one.
    CMdlInstance* Make(uint32_t id, const std::string& file, uint32_t flags = 0) {
        Put(id, 0, MdlTestWrite(file));
        return Again(id, flags);
    }
    CMdlInstance* Again(uint32_t id, uint32_t flags = 0) {
        const float origin[3] = {0, 0, 0};
        // The fixture keeps the handle, while the caller gets a plain pointer that is good for as
        // long as the model stays open.
        m_models.push_back(ModelCreate(IdName(id).c_str(), origin, flags, nullptr));
        return MdlInstanceGet(m_models.back());
    }
    void Drop(CMdlInstance* instance) {
        for (size_t i = 0; i < m_models.size(); ++i) {
            if (MdlInstanceGet(m_models[i]) == instance) {
                // The handle is erased as well as closed, so that TearDown does not close it a
                // second time. An instance the fixture does not know is ignored.
                HandleClose(m_models[i]);
                m_models.erase(m_models.begin() + long(i));
                return;
            }
        }
    }
    // Effects have to be loaded before MdlEffectAdd is called, because that call builds the tables
    // from whatever effect table is loaded at the time.
    void LoadEffects(const std::string& json) {
        Put(MTL_TEST_EFFECT_FILE, 0, MtlTestAmet(json));
        ModelEffectsLoad(MTL_TEST_EFFECT_FILE, nullptr);
    }
    // Reads the render model's own part, so the checks see what would be drawn and not just what
    // the material table holds.
    static const GrSubmodel& Part(const CMdlInstance* instance, uint32_t part) {
        return IGrModelGet(instance->m_grModel)->m_submodel[part];
    }
    static uint32_t Key(const CMdlInstance* instance) { return MdlEffectKeyValue(instance); }

    std::vector<HModel> m_models;
};

}  // namespace


// The highest id sits in the lowest byte: 3, 7 and 5 give slots 7, 5, 3 and the key 0x030507. With
// four slots full, adding 1 changes nothing because it is below all of them, while adding 8 to 9,
// 7, 5, 3 pushes out 3 and gives 0x05070809. Removing 4, which is absent, leaves the key alone.
TEST_F(MdlMtlWorld, EffectIdsStayDescendingAndFormTheKey) {
    CMdlInstance* instance = Make(801, MtlTestModel(1, 1));
    struct {
        bool add;
        uint32_t id;
        uint32_t key;
    } steps[] = {
        {true, 3, 0x03},       {true, 7, 0x0307},     {true, 5, 0x030507},   {true, 9, 0x03050709},
        {true, 1, 0x03050709}, {true, 8, 0x05070809}, {false, 4, 0x05070809}, {false, 8, 0x050709},
        {false, 9, 0x0507},
    };
    for (const auto& step : steps) {
        if (step.add)
            MdlEffectAdd(instance, step.id);
        else
            MdlEffectRemove(instance, step.id);
        EXPECT_EQ(step.key, Key(instance)) << step.add << " " << step.id;
        // The table is checked along with the instance, since a change of slots must be followed
        // by a build for the new key.
        EXPECT_EQ(step.key, instance->m_opaqueMtls->key) << step.id;
    }
}

TEST_F(MdlMtlWorld, AnEffectPresentOrAbsentRebuildsNothing) {
    CMdlInstance* instance = Make(802, MtlTestModel(1, 1));
    MdlEffectAdd(instance, 7);
    MdlMtlTable* table = instance->m_opaqueMtls;
    MdlEffectAdd(instance, 7);
    MdlEffectRemove(instance, 6);
    EXPECT_EQ(table, instance->m_opaqueMtls);
    // A count of 1 shows that the two calls without effect left no extra reference behind on the
    // table.
    EXPECT_EQ(1u, table->refCount);
}

// Each instance holds two tables, an opaque and an alternate one, which differ by key. The second
// instance finds both in the cache of the shared geometry record, so each table counts 2
// references and the parts of both instances have the same graphics material.
TEST_F(MdlMtlWorld, InstancesOfOneModelShareTheirTables) {
    CMdlInstance* first = Make(803, MtlTestModel(2, 1));
    CMdlInstance* second = Again(803);
    ASSERT_TRUE(first->m_opaqueMtls);
    EXPECT_EQ(first->m_opaqueMtls, second->m_opaqueMtls);
    EXPECT_EQ(first->m_altMtls, second->m_altMtls);
    EXPECT_NE(first->m_opaqueMtls, first->m_altMtls);
    EXPECT_EQ(2u, first->m_opaqueMtls->refCount);
    EXPECT_EQ(Part(first, 0).material, Part(second, 0).material);
}

// Checks both sides of the limit of 1000000. A table idle for 999999 is revived as the same
// object, and its second release stamps a new time, so the first wait does not count. After 999999
// more it is still there, and one further unit brings its age to exactly 1000000 and removes it.
TEST_F(MdlMtlWorld, AReleasedTableWaitsTenSecondsOfModelTime) {
    CMdlInstance* instance = Make(804, MtlTestModel(1, 1));
    MdlMtlTable* table = instance->m_opaqueMtls;
    Drop(instance);
    // Two, because the dropped instance gave back its opaque and its alternate table.
    EXPECT_EQ(2u, MdlMtlTableTestIdleCount());
    MdlMtlTableTick(999999);
    instance = Again(804);
    EXPECT_EQ(table, instance->m_opaqueMtls);
    EXPECT_EQ(0u, MdlMtlTableTestIdleCount());
    Drop(instance);
    MdlMtlTableTick(999999);
    EXPECT_EQ(2u, MdlMtlTableTestIdleCount());
    MdlMtlTableTick(1);
    EXPECT_EQ(0u, MdlMtlTableTestIdleCount());
}

TEST_F(MdlMtlWorld, AChangeOfMaterialModeDropsTheIdleTables) {
    Drop(Make(805, MtlTestModel(1, 1)));
    EXPECT_EQ(2u, MdlMtlTableTestIdleCount());
    // Mode 0 is already set, and setting the current mode again must not cost the idle tables.
    ModelSetMaterialMode(0);
    EXPECT_EQ(2u, MdlMtlTableTestIdleCount());
    ModelSetMaterialMode(1);
    EXPECT_EQ(0u, MdlMtlTableTestIdleCount());
}

// Builds models of 1, 5, 7 and 12 parts and expects one colour for all parts of a model, chosen by
// their number. The parts must also share the flat material, and the state bit must keep material
// colours from replacing the count colour.
TEST_F(MdlMtlWorld, DrawModeTwoColoursThePartsByTheirCount) {
    struct {
        uint32_t parts;
        uint32_t color;
    } cases[] = {{1, 0xFFCCFFCC}, {5, 0xFF00FF00}, {7, 0xFF66FF00}, {12, 0xFFFF9900}};
    // Each model gets an id of its own, so a later case does not load the geometry of an earlier
    // one.
    uint32_t id = 810;
    for (const auto& c : cases) {
        CMdlInstance* instance = Make(id++, MtlTestModel(c.parts, 1));
        EXPECT_TRUE(MdlSetDrawMode(instance, 2));
        EXPECT_TRUE(instance->m_state & MDL_STATE_NO_MATERIAL_COLOR);
        CIGrMaterial* flat = IGrMaterialGet(MdlTexGetMaterial(MDL_MTL_FLAT));
        for (uint32_t p = 0; p < c.parts; ++p) {
            EXPECT_EQ(c.color, Part(instance, p).color) << c.parts;
            EXPECT_EQ(flat, Part(instance, p).material) << c.parts;
        }
        // A mode out of range is refused and leaves the current one in place.
        EXPECT_FALSE(MdlSetDrawMode(instance, 3));
        EXPECT_EQ(2u, instance->m_drawMode);
    }
}

// An alpha of 254 is already enough to switch to the alternate table, a further change to 200
// stays on it, and only 255 returns to the opaque one. Both tables exist from the start, so the
// expected materials can be read before any switch.
TEST_F(MdlMtlWorld, ATranslucentInstanceDrawsWithTheAlternateTable) {
    CMdlInstance* instance = Make(820, MtlTestModel(1, 1));
    CIGrMaterial* opaque = IGrMaterialGet(instance->m_opaqueMtls->mtls[0]);
    CIGrMaterial* translucent = IGrMaterialGet(instance->m_altMtls->mtls[0]);
    EXPECT_EQ(opaque, Part(instance, 0).material);
    MdlSetAlpha(instance, 254, 0);
    EXPECT_EQ(translucent, Part(instance, 0).material);
    MdlSetAlpha(instance, 200, 0);
    EXPECT_EQ(translucent, Part(instance, 0).material);
    MdlSetAlpha(instance, 255, 0);
    EXPECT_EQ(opaque, Part(instance, 0).material);
    // The comparison is exact: the translucent table reports this flag and neither glow nor
    // projection.
    EXPECT_EQ(MDL_MTL_RESULT_TRANSLUCENT, instance->m_altMtls->resultFlags);
}

// The layers of a one-layer material plus what an effect file adds, made by hand.
TEST_F(MdlMtlWorld, AnEffectAddsTheLayersOfItsWholeKey) {
    // Key 773 is 0x0305, which is what effects 5 and 3 form together. The file also has entries
    // for 3 and 5 alone, so layers taken from the single effects and not from the combined key
    // would show up as a different material.
    LoadEffects(R"({"materials": [700], "colors": [4278190335, 4294901760, 4278255360],
      "effects": [{"key": 3, "layered": {"layers": [{"op": 1, "texType": 0, "texIndex": 0}]}},
                  {"key": 5, "layered": {"layers": [{"op": 1, "texType": 0, "texIndex": 1}]}},
                  {"key": 773, "layered": {"flags": 1, "layers": [{"op": 2, "texType": 0, "texIndex": 2},
                                                              {"op": 4, "texType": 2}]}}]})");
    CMdlInstance* instance = Make(830, MtlTestModel(1, 1));
    MdlEffectAdd(instance, 5);
    MdlEffectAdd(instance, 3);
    ASSERT_EQ(0x0305u, Key(instance));
    const ModelEffectTable* effects = ModelEffectArchiveTable();
    const CMdlGeom* geom = instance->m_geom;
    const MdlLayeredMtls& layered = geom->m_layeredMtls;
    HGrTexture textures[3] = {geom->m_baseTextures[0], effects->colorTextures[2], nullptr};
    uint32_t ops[3] = {layered.texOp[0], MdlConvertTexOp(2), MdlConvertTexOp(4)};
    uint32_t flags[3] = {layered.texFlags[0], MdlConvertLayerFlags(0), MdlConvertLayerFlags(0)};
    // The third layer has texType 2, for which the white texture is expected; the second takes
    // colour number 2, the last of the three.
    textures[2] = MdlTexGetSolid(MDL_TEX_WHITE);
    int32_t slots[3] = {layered.texArray[0], 0, 0};
    int32_t transforms[3] = {int32_t(layered.texAnim[0]), 0, 0};
    // The check relies on graphics materials being shared: creating one from equal inputs must
    // yield the same object the model draws with. Hence the inputs have to match in every layer,
    // including the added render flag 0x2.
    HGrMaterial expected = GrMaterialCreate(3, textures, ops, flags, slots, transforms,
                                            layered.mtls[0].renderFlags | 0x2, layered.mtls[0].blendMode);
    EXPECT_EQ(IGrMaterialGet(expected), Part(instance, 0).material);
    // This model has no binary material, so the glow flag comes from the layered recipe and not
    // from the lookup in Fill's binary loop.
    EXPECT_EQ(MDL_MTL_RESULT_GLOW, instance->m_opaqueMtls->resultFlags);
    EXPECT_TRUE(instance->m_state & MDL_MTL_RESULT_GLOW);
    HandleClose(expected);
}

// The material has 12 layers of its own and the effect adds 10, which makes 22. The limit of 16
// leaves room for the first 4 effect layers, and the rest are dropped without turning the result
// into the error material.
TEST_F(MdlMtlWorld, EffectLayersStopAtSixteen) {
    std::string layers;
    for (int i = 0; i < 10; ++i)
        layers += std::string(i ? "," : "") + R"({"op": 1, "texType": 0})";
    LoadEffects(R"({"colors": [4278190335], "effects": [{"key": 9, "layered": {"layers": [)" + layers + "]}}]}");
    CMdlInstance* instance = Make(831, MtlTestModel(1, 12));
    MdlEffectAdd(instance, 9);
    const MdlLayeredMtls& layered = instance->m_geom->m_layeredMtls;
    MdlMtlLayers expected = {};
    expected.count = 16;
    for (uint32_t l = 0; l < 16; ++l) {
        // Layers 0 to 11 are the material's own and 12 to 15 come from the effect. Those name no
        // colour, so colour 0 is expected.
        bool own = l < 12;
        expected.textures[l] = own ? instance->m_geom->m_baseTextures[0] : ModelEffectArchiveTable()->colorTextures[0];
        expected.texOp[l] = own ? layered.texOp[l] : MdlConvertTexOp(1);
        expected.texFlags[l] = own ? layered.texFlags[l] : MdlConvertLayerFlags(0);
        expected.texArray[l] = own ? layered.texArray[l] : 0;
        expected.texTransform[l] = own ? int32_t(layered.texAnim[l]) : 0;
    }
    HGrMaterial material = MdlMtlCreateLayers(expected, layered.mtls[0].renderFlags | 0x2, layered.mtls[0].blendMode);
    EXPECT_EQ(IGrMaterialGet(material), Part(instance, 0).material);
    HandleClose(material);
}

// The file knows key 3 and the instance asks for 4. The miss is logged and the layered material
// becomes the error material.
TEST_F(MdlMtlWorld, AKeyTheEffectFileLacksDrawsTheErrorMaterial) {
    LoadEffects(R"({"colors": [4278190335], "effects": [{"key": 3, "layered": {"layers": [{"op": 1, "texType": 0}]}}]})");
    CMdlInstance* instance = Make(832, MtlTestModel(1, 1));
    // The capture starts after the model is made, so the message has to come from adding the
    // effect.
    CTestLogCapture log;
    MdlEffectAdd(instance, 4);
    EXPECT_TRUE(log.Has(L"no effect found for 0x4"));
    EXPECT_EQ(IGrMaterialGet(MdlTexGetMaterial(MDL_MTL_ERROR)), Part(instance, 0).material);
}

// An entry with replacement 0 counts as no entry: the table keeps null for the material, and the
// part draws the error material. The logged 0x2bc is the material's archive id 700.
TEST_F(MdlMtlWorld, ABinaryMaterialWithoutReplacementRecordsNoEntry) {
    LoadEffects(R"({"materials": [700], "effects": [{"key": 6, "entries": [{"replacement": 0}]}]})");
    CMdlInstance* instance = Make(833, MtlTestModel(2, 1, true));
    CTestLogCapture log;
    MdlEffectAdd(instance, 6);
    EXPECT_TRUE(log.Has(L"binary material 0x2bc lacks effect entry for for 0x6")) << log.Lines().size();
    // Index 1 is the first binary material, because the table puts the single layered one before
    // it. It happens to be the number of the part that draws with it too.
    EXPECT_FALSE(instance->m_opaqueMtls->effects[1]);
    EXPECT_EQ(IGrMaterialGet(MdlTexGetMaterial(MDL_MTL_ERROR)), Part(instance, 1).material);
}

TEST_F(MdlMtlWorld, ABinaryMaterialTakesItsReplacementAndConstants) {
    // The constant triple 0, 3, 0 takes name 0, "mdlTint", and value vector 0, which is 1, 2, 3,
    // 4. The part must therefore end up with 3 in component 2.
    LoadEffects(R"({"materials": [700], "constNames": ["mdlTint"], "constValues": [[1, 2, 3, 4]],
      "effects": [{"key": 6, "entries": [{"replacement": 701, "textures": [[2, 0]], "consts": [[0, 3, 0]]}]}]})");
    CMdlInstance* instance = Make(834, MtlTestModel(2, 1, true));
    MdlEffectAdd(instance, 6);
    const AmetMtlEffect* entry = instance->m_opaqueMtls->effects[1];
    ASSERT_TRUE(entry);
    EXPECT_EQ(701u, entry->replacement);
    const GrSubmodel& part = Part(instance, 1);
    // An assertion that stops the test, since the next lines index the first parameter.
    ASSERT_EQ(1u, part.params.Count());
    EXPECT_EQ(GrMaterialConstGet("mdlTint"), uint32_t(uintptr_t(part.params[0].key)));
    EXPECT_EQ(3.0f, part.params[0].value[2]);
}

// The fixed constants of a binary material's effect entry reach every part drawn with it: a
// cloud's part, and the one part that lightning and streaks address after the cloths.
TEST_F(MdlMtlWorld, FixedConstantsReachCloudsLightningAndStreaksOfTheMaterial) {
    LoadEffects(R"({"materials": [700], "constNames": ["mdlTint"], "constValues": [[1, 2, 3, 4]],
      "effects": [{"key": 6, "entries": [{"replacement": 701, "textures": [[2, 0]], "consts": [[0, 3, 0]]}]}]})");
    CMdlInstance* instance = Make(835, R"({"textures": [{"id": 600}], "amats": [{"id": 700}],
      "geometry": {"layered": [{"render": 2, "blend": 0, "layers": [{"flags": 1, "ref": 0, "op": 0}]}],
        "binary": [{"amat": 0, "textures": [{"ref": 0}]}],
        "geosets": [{"material": 0, "positions": [[0,0,0],[10,0,0],[0,10,0]], "indices": [0,1,2]}],
        "clouds": {"clouds": [{"material": 1, "words": {"4": 1.0, "13": 1.0, "14": 1.0}}],
                   "emitters": [{"words": {"5": 0, "6": 0.001, "18": 1.0, "19": 1.0}}]},
        "lightning": {"systems": [{"sources": 1, "targets": 1,
                                   "words": {"1": 1, "2": 0.1, "3": 0.2, "5": 1, "7": 1.0, "8": 1.0, "9": 0.1}}],
                      "sourceWords": [{"2": 0.1, "5": 1}]},
        "streaks": {"systems": [{"transform": -1, "words": {"1": 1}}],
                    "streaks": [{"system": 0, "words": {"17": 1.0, "18": 0.1, "19": 1.0}}]}},
      "skeleton": {"sequences": [{"key": 5, "start": 0, "end": 10000}]}})");
    // Stops here if the model did not build, as the parts read below would not exist.
    ASSERT_TRUE(instance->m_state & MDL_STATE_BUILT);
    MdlEffectAdd(instance, 6);
    const uint32_t tint = GrMaterialConstGet("mdlTint");
    // Part 0 is the mesh on the layered material and must stay untouched. Part 1 belongs to the
    // cloud and part 2 is the one lightning and streaks share, both on binary material 1.
    const struct {
        uint32_t part;
        bool tinted;
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& c : cases) {
        const GrSubmodel& part = Part(instance, c.part);
        bool tinted = false;
        // All parameters are searched because a part may carry others besides the tint, and its
        // position among them is not part of the check.
        for (uint32_t i = 0; i < part.params.Count(); ++i)
            tinted |= uint32_t(uintptr_t(part.params[i].key)) == tint && part.params[i].value[2] == 3.0f;
        EXPECT_EQ(tinted, c.tinted) << "part " << c.part;
    }
}

// With "ArtRoot" unset the art folder is the content tools' own; a root is given a separator.
TEST(ModelEffectArtFolder, ComesFromArtRootOrIsTheToolsOwn) {
    const struct {
        const char* root;  // null: unset
        const wchar_t* folder;
    } cases[] = {{nullptr, L"C:\\art\\"}, {"D:\\content", L"D:\\content\\"}, {"D:\\content\\", L"D:\\content\\"}};
    for (const auto& c : cases) {
        // Setting an empty value removes the variable in the Windows runtime, which is how the
        // null case gets an unset one.
        _putenv_s("ArtRoot", c.root ? c.root : "");
        wchar_t folder[260];
        EXPECT_TRUE(ModelEffectGetArtFolder(folder, 260));
        EXPECT_EQ(std::wstring(folder), c.folder);
    }
    _putenv_s("ArtRoot", "");
}

// Each case damages one thing in a file that is otherwise valid. A refused file must leave no
// effect data at all and log exactly one line, so a loader that goes on after the first error
// fails here too.
TEST_F(MdlMtlWorld, ABadEffectFileLeavesTheTableEmpty) {
    std::string good = MtlTestAmet(R"({"colors": [1], "effects": [{"key": 3, "layered": {"layers": [{"texType": 0}]}}]})");
    // Overwrites the 32-bit word at `offset` in a copy, leaving `good` intact for the next case
    // and for the load at the end.
    auto at = [&](size_t offset, uint32_t value) {
        std::string bad = good;
        std::memcpy(&bad[offset], &value, 4);
        return bad;
    };
    struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"twelve bytes", good.substr(0, 12)},
        {"version 2", at(4, 2)},
        {"size check", at(8, uint32_t(good.size()))},
        {"effect count", at(16, 0x40000000)},
        {"rel outside", at(20, 0x7FFFFF00)},
        {"colour count", at(60, 0)},
        {"texture id 0", MtlTestAmet(R"({"textures": [0], "effects": [{"key": 3}]})")},
        {"texture id past the last", MtlTestAmet(R"({"textures": [4261478401], "effects": [{"key": 3}]})")},
        {"replacement past the last",
         MtlTestAmet(R"({"materials": [700], "effects": [{"key": 3, "entries": [{"replacement": 4261478401}]}]})")},
    };
    for (const auto& c : cases) {
        Put(MTL_TEST_EFFECT_FILE, 0, c.file);
        CTestLogCapture log;
        ModelEffectsLoad(MTL_TEST_EFFECT_FILE, nullptr);
        EXPECT_FALSE(ModelEffectArchiveTable()->effectData) << c.name;
        EXPECT_EQ(1u, log.Lines().size()) << c.name;
    }
    // Loading the undamaged file last shows that the refusals came from the damage, and that a
    // refusal does not prevent a later load.
    Put(MTL_TEST_EFFECT_FILE, 0, good);
    ModelEffectsLoad(MTL_TEST_EFFECT_FILE, nullptr);
    EXPECT_TRUE(ModelEffectArchiveTable()->effectData);
}

namespace {

// The valid effect files the mutation test starts from: one by id, one by name.
std::vector<std::string> AmetFuzzSamples() {
    // The bytes of the first sample matter beyond this list: the test of texture id 0 replays one
    // numbered mutation of it. Changing this sample means finding a new mutation for that test.
    return {
        MtlTestAmet(R"({"materials": [700, 701], "colors": [4278190335, 16711680], "textures": [600],
          "constNames": ["mdlTint", "mdlGlow"], "constValues": [[1, 2, 3, 4], [0, 0, 0, 1]],
          "effects": [{"key": 1}, {"key": 3, "layered": {"flags": 3, "layers": [{"op": 1, "texType": 0, "texIndex": 1},
                                                                                {"op": 9, "texType": 1}]},
                       "entries": [{"replacement": 702, "textures": [[1, 0], [2, 0]], "consts": [[1, 3, 1], [0, 4, 0]]},
                                   {}]},
                      {"key": 773, "layered": {"layers": [{"op": 2, "texType": 2, "slot": -2}]},
                       "entries": [{"replacement": 703, "consts": [[0, 4, 9]]}, {"replacement": 704}]}]})"),
        MtlTestAmet(R"({"idMode": false, "materials": ["a.amat"], "textures": ["t.dds"], "constNames": ["c"],
          "constValues": [[1, 1, 1, 1]],
          "effects": [{"key": 5, "layered": {"layers": [{"texType": 1}]},
                       "entries": [{"replacement": "b.amat", "textures": [[1, 0]], "consts": [[0, 3, 0]]}]}]})"),
    };
}

}  // namespace

// Mutated effect files are loaded and then used as instances use them: every effect key value of
// a file that loads is put on a model of layered and binary materials, drawn in each mode.
TEST_F(MdlMtlWorld, AmetFuzzLoadsAndBuildsWithMutatedEffectFiles) {
    const std::vector<std::string> samples = AmetFuzzSamples();
    // The model is stored once and is not mutated; just the effect file changes between rounds.
    // Its three parts cover both kinds of material.
    Put(840, 0, MdlTestWrite(MtlTestModel(3, 2, true)));
    TestFuzz(samples, 40, 40, [&](const uint8_t* data, size_t bytes) {
        Put(MTL_TEST_EFFECT_FILE, 0, std::string(reinterpret_cast<const char*>(data), bytes));
        ModelEffectsLoad(MTL_TEST_EFFECT_FILE, nullptr);
        const AmetHeader* h = ModelEffectArchiveTable()->effectData;
        // A refused file leaves a null header and skips the loop. At most four effects are tried
        // per file to bound the time of a round.
        for (uint32_t e = 0; h && e < h->effectCount && e < 4; ++e) {
            uint32_t value = AmetArray(&h->keyValues)[e];
            CMdlInstance* instance = Again(840);
            // Splits the key into its effect ids, lowest byte first, skipping empty slots: 773, or
            // 0x0305, adds 5 and then 3. A mutated key need not come back unchanged, since the
            // instance sorts the ids: 0x0503 also ends as 0x0305.
            for (uint32_t shift = 0; shift < 32; shift += 8) {
                if ((value >> shift) & 0xFF)
                    MdlEffectAdd(instance, (value >> shift) & 0xFF);
            }
            // Mode 0 comes last so that the change of alpha below works on real materials and not
            // on a debug view.
            for (uint32_t mode : {1u, 2u, 0u})
                MdlSetDrawMode(instance, mode);
            MdlSetAlpha(instance, 100, 0);
            Drop(instance);
        }
        // The cache compares key, textures and build flags but not the effect file. Flushing makes
        // the next mutation build its own tables instead of finding those of this one.
        MdlMtlTableFlushIdle();
    });
}

// A mutation of the id sample whose texture id became 0, which once reached the file-id name's assertion.
TEST_F(MdlMtlWorld, AMutatedEffectFileWithTextureIdZeroIsRefused) {
    // Both numbers select the mutation, so they are only meaningful together with the exact bytes
    // of sample 0.
    Put(MTL_TEST_EFFECT_FILE, 0, TestFuzzMutate(AmetFuzzSamples()[0], 40, 470));
    CTestLogCapture log;
    ModelEffectsLoad(MTL_TEST_EFFECT_FILE, nullptr);
    EXPECT_FALSE(ModelEffectArchiveTable()->effectData);
    EXPECT_EQ(1u, log.Lines().size());
}

// A DXT1 texture of 256 x 64 made by ImageMagick, its levels below the top recoloured for draw
// mode 1: red, green, then blue pairs, a three-colour block kept in its mode, level 6 (4 x 1) no
// whole block, seven levels in all.
TEST(MdlTexMipView, LevelsBelowTheTopTakeTheirColours) {
    LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 256x64 gradient:red-blue -define dds:compression=dxt1 "
                                                 "-define dds:mipmaps=8 dds:-");
    ASSERT_EQ(0, made.exitCode) << made.err;
    ImgLevels bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
    ASSERT_TRUE(GrImageLoad(uint32_t(made.out.size()), made.out.data(), &bits, nullptr, &format, &dims, &levels));
    ASSERT_EQ(GR_FORMAT_DXT1, format);
    ASSERT_GE(levels, 7u);
    std::vector<std::string> before;
    for (uint32_t l = 0; l < 7; ++l) {
        // DXT1 stores 4 x 4 pixels in 8 bytes, and a level smaller than a block still takes one.
        // Level 6 is 4 x 1 pixels, so it has max(1, 1) * max(1, 0) = 1 block. The copy is needed
        // because the levels are recoloured in place.
        uint32_t blocks = std::max(1u, (dims.x >> l) / 4) * std::max(1u, (dims.y >> l) / 4);
        before.emplace_back(reinterpret_cast<const char*>(bits[l]), 8 * size_t(blocks));
    }
    EXPECT_EQ(7u, MdlTexRecolorLevels(bits, format, dims, levels));
    // In each pair the first 16-bit colour is the larger number, as in 0xF800 over 0xF000. DXT1
    // reads that order as four-colour mode, and the reverse as three-colour mode.
    const uint16_t pairs[3][2] = {{0xF800, 0xF000}, {0x07E0, 0x07D0}, {0x001F, 0x001E}};
    for (uint32_t l = 0; l < 7; ++l) {
        // Counts blocks by area: level 5 is 8 x 2 pixels, 16 / 16 = 1, so just the first of its
        // two stored blocks is recoloured. Level 6 has 4 / 16 = 0 and stays as it was, like the
        // top level.
        uint32_t whole = ((dims.x >> l) * (dims.y >> l)) / 16;
        for (uint32_t b = 0; b < before[l].size() / 8; ++b) {
            uint16_t first, second, now[2];
            std::memcpy(&first, &before[l][8 * b], 2);
            std::memcpy(&second, &before[l][8 * b + 2], 2);
            std::memcpy(now, bits[l] + 8 * b, 4);
            if (l == 0 || b >= whole) {
                EXPECT_EQ(0, std::memcmp(now, &before[l][8 * b], 4)) << l << " " << b;
                continue;
            }
            // Level 1 is red, level 2 green, and level 3 and those below it blue.
            const uint16_t* pair = pairs[l < 3 ? l - 1 : 2];
            // A block keeps its mode by keeping the order of its two colours, so the pair is
            // swapped for a three-colour block. Otherwise the pixel indices, which must stay
            // unchanged, would take on another meaning.
            bool fourColours = first > second;
            EXPECT_EQ(fourColours ? pair[0] : pair[1], now[0]) << l << " " << b;
            EXPECT_EQ(fourColours ? pair[1] : pair[0], now[1]) << l << " " << b;
            EXPECT_EQ(0, std::memcmp(bits[l] + 8 * b + 4, &before[l][8 * b + 4], 4)) << l << " " << b;
        }
    }
    GrImageFree(bits);
}
