// Attachments of instances of model files written by the outside writer: the effect objects the
// build makes, cloud stepping, colour tracks, sound and spawn events, visibility switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/gr/grcloudint.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodelint.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdlinst_test.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

// One mesh on a bone carrying one action point (key 5); the pieces below add to it.
std::string AttachModel(const std::string& geometry, const std::string& skeleton, const std::string& files = "") {
    // The arguments are pieces of JSON text that begin with their own comma: `geometry` goes in
    // after the geosets, `files` after the textures and `skeleton` after the sequences. The single
    // sequence runs to 100000, which is one second at 100 time units per millisecond.
    return R"({"geometry": {"classFlags": 4096,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}])" +
           geometry + R"(}, "textures": ["t.tex"])" + files + R"(,
 "skeleton": {"actionPoints": [[5, 1, 2, 3, 0, 0]], "geoAnims": {"flags": 1, "nodes": [{"flags": 256}]},
   "sequences": [{"key": 1, "start": 0, "end": 100000}])" +
           skeleton + "}}";
}

// A cloud whose particles live a second, fed every millisecond by emitters of types 0 to 4 and 7.
const char* CLOUD = R"(, "clouds": {"clouds": [{"material": 0, "emitters": 6,
     "words": {"4": 1.0, "13": 1.0, "14": 1.0}}],
   "emitters": [{"words": {"5": 0, "6": 0.001, "18": 1.0, "19": 1.0}}, {"words": {"5": 1, "6": 0.001, "18": 1.0, "19": 1.0}},
                {"words": {"5": 2, "6": 0.001, "18": 1.0, "19": 1.0}}, {"words": {"5": 3, "6": 0.001, "18": 1.0, "19": 1.0}},
                {"words": {"5": 4, "6": 0.001, "18": 1.0, "19": 1.0}}, {"words": {"5": 7, "6": 0.001, "18": 1.0, "19": 1.0}}]})";
// The word numbers are those BuildLightning reads: 2 and 3 form the system's first range, and word
// 5 of the source is the last argument of GrLightningAddSource.
const char* LIGHTNING = R"(, "lightning": {"systems": [{"sources": 1, "targets": 1,
     "words": {"2": 0.1, "3": 0.2, "5": 1, "7": 1.0, "8": 1.0, "9": 0.1}}],
   "sourceWords": [{"2": 0.1, "5": 1}]})";
// System transform -1 is negative, so TransformOf puts the streaks on the index past the
// geometry's transforms. Words 17 to 19 are the three floats handed to GrStreakAddEmitter.
const char* STREAKS = R"(, "streaks": {"systems": [-1], "streaks": [{"system": 0, "words": {"17": 1.0, "18": 0.1, "19": 1.0}}]})";

class MdlAttachWorld : public MdlTestWorld {
protected:
    // The models go first, then the records nothing uses any more, and the base world last.
    void TearDown() override {
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
    HModel Create(uint32_t id) {
        const float origin[3] = {0, 0, 0};
        return ModelCreate(IdName(id).c_str(), origin, 0, nullptr);
    }
    static CMdlInstance* Of(HModel model) { return MdlInstanceGet(model); }
    // Looks at action point state 0 alone, which is enough because AttachModel gives one action
    // point. The child list can be null while nothing is linked.
    static uint32_t ChildCount(CMdlInstance* parent) {
        TArray<CMdlInstance*>* children = parent->m_actionPoints->states[0].children;
        return children ? children->Count() : 0;
    }
    // Matches any part of a line, so a test can look for "cloud 0 of" without knowing the display
    // name that Refuse puts behind it.
    static bool HasLine(const CTestLogCapture& log, const std::wstring& part) {
        for (const std::wstring& line : log.Lines()) {
            if (line.find(part) != std::wstring::npos)
                return true;
        }
        return false;
    }
};

// One mesh, one cloud, one lightning system and one streak system make 4 parts. With no cloth, the
// lightning starts at 1 + 1 + 0 = 2.
TEST_F(MdlAttachWorld, CloudsLightningAndStreaksFollowTheMeshesAsParts) {
    Put(601, 0, MdlTestWrite(AttachModel(std::string(CLOUD) + LIGHTNING + STREAKS, "")));
    HModel model = Create(601);
    ASSERT_TRUE(ModelIsBuilt(model));
    CMdlInstance* instance = Of(model);
    ASSERT_TRUE(instance->m_clouds && instance->m_lightnings && instance->m_streaks);
    EXPECT_EQ(4u, IGrModelGet(instance->m_grModel)->m_submodel.Count());
    EXPECT_EQ(2u, MdlFirstLightningPart(instance));
    // Emitter types 3 and 4 trade places; any type above 4 is a sphere.
    const CIGrCloud* cloud = IGrCloudGet(instance->m_clouds[0].cloud);
    const uint32_t shapes[] = {GR_CLOUD_EMIT_CIRCLE, GR_CLOUD_EMIT_LINE, GR_CLOUD_EMIT_MODEL,
                               GR_CLOUD_EMIT_SPHERE, GR_CLOUD_EMIT_RECT, GR_CLOUD_EMIT_SPHERE};
    ASSERT_EQ(6u, cloud->m_emitters.Count());
    for (uint32_t e = 0; e < 6; ++e)
        EXPECT_EQ(shapes[e], cloud->m_emitters[e]->shape) << e;
    HandleClose(model);
    // All attachments hang on the instance, and closing the one handle must leave none alive.
    EXPECT_EQ(0u, g_mdlLiveInstances);
}

// Covers both directions of MdlCloudBind through the public link calls: linking sets the parent's
// model on the emitter, unlinking sets null.
TEST_F(MdlAttachWorld, SurfaceEmittersOfALinkedChildEmitFromTheParentsMeshes) {
    Put(605, 0, MdlTestWrite(AttachModel("", "")));
    Put(606, 0, MdlTestWrite(AttachModel(CLOUD, "")));
    HModel parent = Create(605);
    HModel child = Create(606);
    const CIGrCloud* cloud = IGrCloudGet(Of(child)->m_clouds[0].cloud);
    // The 5 is the key of the action point in AttachModel, not its index.
    ModelLink(parent, 5, child, 0);
    // Only the emitter of type 2 emits from a surface.
    for (uint32_t e = 0; e < cloud->m_emitters.Count(); ++e)
        EXPECT_EQ(e == 2 ? IGrModelGet(Of(parent)->m_grModel) : nullptr, cloud->m_emitters[e]->model) << e;
    // The parent has one mesh, so the part list handed over is just {0}.
    EXPECT_EQ(1u, cloud->m_emitters[2]->submodels.Count());
    ModelUnlink(parent, 5, child);
    EXPECT_EQ(nullptr, cloud->m_emitters[2]->model);
    HandleClose(parent);
    HandleClose(child);
}

// A sheet of 2 x 1 quads hanging from its locked top row, on the model's own transform.
std::string ClothSheet(const std::string& extra) {
    // Six vertices in two rows make four triangles, and the three locks cover the first row, where
    // z is 0. `extra` comes last in the object: the refusal cases repeat "weight" or "rigidness"
    // there and count on the later value replacing the earlier one.
    return R"(, "cloths": [{"material": 0, "rigidness": 4, "weight": 2.0, "locks": 3,
     "vertices": [[0, 0, 0, 0, 0], [1, 0, 0, 0.5, 0], [2, 0, 0, 1, 0], [0, 0, 1, 0, 1], [1, 0, 1, 0.5, 1], [2, 0, 1, 1, 1]],
     "indices": [0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5])" +
           extra + "}]";
}

// Mesh, cloud, cloth and lightning make 4 parts, and the lightning moves to 1 + 1 + 1 = 3 because
// the cloth is appended before it.
TEST_F(MdlAttachWorld, ClothsFollowTheCloudsAsPartsAndSwitchLevelWithTheDetail) {
    Put(607, 0, MdlTestWrite(AttachModel(std::string(CLOUD) + ClothSheet("") + LIGHTNING, "")));
    HModel model = Create(607);
    ASSERT_TRUE(ModelIsBuilt(model));
    CMdlInstance* instance = Of(model);
    ASSERT_EQ(1u, instance->m_clothParts);
    EXPECT_EQ(4u, IGrModelGet(instance->m_grModel)->m_submodel.Count());
    EXPECT_EQ(3u, MdlFirstLightningPart(instance));
    // Replaces the level bits alone and keeps the rest of m_detail, where bit 0x100 shows which
    // cloth level is in use.
    instance->m_detail = (instance->m_detail & ~MDL_DETAIL_LEVELS) | 2;
    // The same step is run twice, first without and then with leave to switch: the changed detail
    // level alone must not set the bit.
    IMdlAnimCloth(instance, 1000, false);
    EXPECT_FALSE(instance->m_detail & 0x100);
    IMdlAnimCloth(instance, 1000, true);
    EXPECT_TRUE(instance->m_detail & 0x100);
    HandleClose(model);

    // The simulation divides by the weight and runs rigidness rounds: files giving neither are refused.
    uint32_t id = 608;
    // The rigidness is bounded on both sides: 4 in the sheet above builds, while 0 and 32 are
    // refused.
    for (const char* extra : {R"(, "weight": 0.0)", R"(, "rigidness": 0)", R"(, "rigidness": 32)"}) {
        Put(id, 0, MdlTestWrite(AttachModel(ClothSheet(extra), "")));
        // A new capture for each file, so that a line logged for the previous one cannot satisfy
        // this check.
        CTestLogCapture log;
        // A refused model still comes back as a handle, which has to be closed like any other.
        HModel refused = Create(id++);
        EXPECT_FALSE(ModelIsBuilt(refused)) << extra;
        EXPECT_TRUE(HasLine(log, L"cloth 0 of")) << extra;
        HandleClose(refused);
    }
}

// Word 4, the scale, is 1.0 and passes BuildClouds' own check. The range in words 13 and 14 is not
// given, so the refusal comes from GrCloudCreate.
TEST_F(MdlAttachWorld, AnEffectTheGraphicsCoreRefusesLeavesTheModelUnbuilt) {
    // A cloud whose particles would never live.
    Put(602, 0,
        MdlTestWrite(AttachModel(R"(, "clouds": {"clouds": [{"material": 0, "words": {"4": 1.0}}], "emitters": [0]})",
                                 "")));
    CTestLogCapture log;
    HModel model = Create(602);
    EXPECT_FALSE(ModelIsBuilt(model));
    // BuildClouds had allocated the array before the refusal, so a null here shows that the failed
    // build released it.
    EXPECT_FALSE(Of(model)->m_clouds);
    EXPECT_TRUE(HasLine(log, L"cloud 0 of"));
    HandleClose(model);
}

// Five milliseconds are 500 time units. The first 300 are only gathered in m_cloudTime; the second
// 300 bring it to 600, which is stepped as a whole and leaves 0.
TEST_F(MdlAttachWorld, CloudsStepOnceFiveMillisecondsHaveGathered) {
    Put(603, 0, MdlTestWrite(AttachModel(CLOUD, "")));
    HModel model = Create(603);
    CMdlInstance* instance = Of(model);
    ASSERT_TRUE(instance->m_clouds);
    const CIGrCloud* cloud = IGrCloudGet(instance->m_clouds[0].cloud);
    TArray<HGrModel> queue;
    IMdlAnimInstance(instance, 300, &queue, 0);
    EXPECT_EQ(300, instance->m_cloudTime);
    EXPECT_EQ(0u, cloud->m_particleArray.Count());
    IMdlAnimInstance(instance, 300, &queue, 0);
    EXPECT_EQ(0, instance->m_cloudTime);
    ASSERT_LT(0u, cloud->m_particleArray.Count());
    // The step covered 600 units, or 0.006 seconds, and no particle can be older than that. The
    // small addend allows for float rounding.
    for (const CloudParticle& p : cloud->m_particleArray)
        EXPECT_GE(0.006f + 1e-6f, p.age);
    EXPECT_TRUE(instance->m_state & MDL_STATE_CLOUDS_ACTIVE);
    // The particles live one second and have just been born, so nearly all of that second is left.
    EXPECT_LT(0.99f, ModelGetCloudTime(model, 0));
    HandleClose(model);
}

// A colour track {key, count, times, colours (blue, green, red, alpha)}.
std::vector<uint8_t> ColorTrack(const std::vector<std::pair<int32_t, uint32_t>>& keys) {
    // Takes 8 bytes of header and 8 per key. All times come before all colours, the layout
    // TrackRamp also reads, so two keys put the first colour at byte 16.
    std::vector<uint8_t> track(8 + 8 * keys.size());
    uint32_t header[2] = {1, uint32_t(keys.size())};
    std::memcpy(track.data(), header, sizeof(header));
    for (size_t k = 0; k < keys.size(); ++k) {
        std::memcpy(track.data() + 8 + 4 * k, &keys[k].first, 4);
        std::memcpy(track.data() + 8 + 4 * keys.size() + 4 * k, &keys[k].second, 4);
    }
    return track;
}

TEST(MdlAttachColor, FreeRunningTracksTakeTheClockModuloTheirSpanAndSyncedOnesThePrimaryTime) {
    CMdlInstance* instance = nullptr;
    HModel model = MdlTestInstance(MdlTestSkel({}), &instance);
    // Time 2000 lies half way between the keys: 20 and 40 give 30, 40 and 60 give 50, 60 and 80
    // give 70, all in hex. The alpha becomes 255 + 0.5 * (128 - 255) = 191.5, and the factor 0.5
    // takes it to 95.75, cut to 95.
    std::vector<uint8_t> track = ColorTrack({{1000, 0xFF204060u}, {3000, 0x80406080u}});
    MdlAnimTestSetClock(4500);
    instance->m_primary.time = 2000;
    // 4500 modulo 2000 is 500, before the first key: the first colour.
    EXPECT_EQ(500, IMdlAnimTrackTime(instance, track.data(), false));
    EXPECT_EQ(0xFF204060u, IMdlAnimColorTrack(track.data(), 500, 1.0f));
    // A synced track takes the primary slot's time as it is, without the modulo.
    EXPECT_EQ(2000, IMdlAnimTrackTime(instance, track.data(), true));
    // Half way; the alpha also scaled by the factor.
    EXPECT_EQ(uint32_t(int32_t(0.5f * (255 + 0.5f * (128 - 255)))) << 24 | 0x305070u,
              IMdlAnimColorTrack(track.data(), 2000, 0.5f));
    // With one key the span is 0. The track time must then be 0 rather than a remainder by zero,
    // and the colour is the same at any time.
    std::vector<uint8_t> single = ColorTrack({{1000, 0x11223344u}});
    EXPECT_EQ(0x11223344u, IMdlAnimColorTrack(single.data(), 99999, 1.0f));
    EXPECT_EQ(0, IMdlAnimTrackTime(instance, single.data(), false));
    // The clock is shared by all instances, so it is put back for the tests that follow.
    MdlAnimTestSetClock(0);
    HandleClose(model);
}

// Event ranges include their start and exclude their end. The first step covers [0, 5000) and
// misses the event at 5000; the second covers [5000, 5001) and fires it once.
TEST_F(MdlAttachWorld, ASoundEventAtTheEndOfTheRangeFiresOnTheNextAdvance) {
    Put(604, 0,
        MdlTestWrite(AttachModel(
            "", R"(, "sounds": {"effects": [[5000, 1, 0, 0, 100.0, 1, 2, 3]]})", R"(, "soundPaths": [{"id": 950}])")));
    HModel model = Create(604);
    CMdlInstance* instance = Of(model);
    // Values are kept sorted by key, one per key: setting 9, 3 and 9 again leaves two entries,
    // with key 3 first and key 9 holding the later value 4.
    ModelSetSoundValue(model, 9, 1);
    ModelSetSoundValue(model, 3, 2);
    ModelSetSoundValue(model, 9, 4);
    ASSERT_EQ(2u, instance->m_soundValues.Count());
    EXPECT_EQ(3u, instance->m_soundValues[0].key);
    EXPECT_EQ(4, instance->m_soundValues[1].value);
    IMdlAnimPlayStep(instance, 5000);
    EXPECT_EQ(0u, instance->m_playingSounds.Count());
    IMdlAnimPlayStep(instance, 1);
    ASSERT_EQ(1u, instance->m_playingSounds.Count());
    EXPECT_EQ(3.0f, instance->m_playingSounds[0].position[2]);
    EXPECT_TRUE(instance->m_state & MDL_STATE_SOUNDS_MOVE);
    // Without a sound device the sound has ended at once: the next update closes it.
    IMdlAnimSounds(instance);
    EXPECT_EQ(0u, instance->m_playingSounds.Count());
    EXPECT_FALSE(instance->m_state & MDL_STATE_SOUNDS_MOVE);
    HandleClose(model);
}

// The spawned file 612 has type id 5, which picks the action point with key 5. File 611 has its
// event at the largest 32-bit time, which the build spawns itself; file 613 has its events on the
// sequence and needs playing.
TEST_F(MdlAttachWorld, SpawnEventsLinkTheirModelsAtTheActionPointOfTheirType) {
    const std::string spawnFile = R"(, "spawnFiles": [{"id": 612}])";
    Put(611, 0, MdlTestWrite(AttachModel("", R"(, "spawns": [[2147483647, 0, 0]])", spawnFile)));
    Put(612, 0, MdlTestWrite(AttachModel("", R"(, "typeId": 5)")));
    Put(613, 0, MdlTestWrite(AttachModel("", R"(, "spawns": [[3000, 0, 0], [4000, 1, 0]])", spawnFile)));
    HModel atStart = Create(611);
    ASSERT_EQ(1u, ChildCount(Of(atStart)));
    CMdlInstance* child = (*Of(atStart)->m_actionPoints->states[0].children)[0];
    // A model spawned by the build is linked without the follower state, while one spawned by the
    // playing sequence below gets it.
    EXPECT_FALSE(child->m_state & MDL_STATE_FOLLOWER);

    HModel played = Create(613);
    // Creating the model must not spawn anything, since both events lie later on the sequence.
    EXPECT_EQ(0u, ChildCount(Of(played)));
    // One step over [0, 5000) passes both events, so the single child shows that exactly one of
    // them was taken.
    IMdlAnimPlayStep(Of(played), 5000);
    // The event at 4000 is skipped by its flag.
    ASSERT_EQ(1u, ChildCount(Of(played)));
    EXPECT_TRUE((*Of(played)->m_actionPoints->states[0].children)[0]->m_state & MDL_STATE_FOLLOWER);
    HandleClose(atStart);
    HandleClose(played);
    EXPECT_EQ(0u, g_mdlLiveInstances);
}

// The file's spawn list names its own id and its event belongs to the build. The inner spawn is
// logged and dropped, and the outer model is still built.
TEST_F(MdlAttachWorld, AFileSpawningItselfAtItsStartIsBuiltOnce) {
    Put(621, 0, MdlTestWrite(AttachModel("", R"(, "typeId": 5, "spawns": [[2147483647, 0, 0]])",
                                         R"(, "spawnFiles": [{"id": 621}])")));
    CTestLogCapture log;
    HModel model = Create(621);
    EXPECT_TRUE(ModelIsBuilt(model));
    EXPECT_EQ(0u, ChildCount(Of(model)));
    // Counting the instances also catches a second one that was created but never linked.
    EXPECT_EQ(1u, g_mdlLiveInstances);
    EXPECT_TRUE(HasLine(log, L"spawns itself"));
    HandleClose(model);
}

// In the geometry's pairs the first number is the kind of target, 3 for an action point and 0 for
// a part, and the second its index. Indices 99 and 40 lie beyond the single action point and the
// single part and must be skipped without stopping the others.
TEST_F(MdlAttachWorld, VisibilityTracksSwitchActionPointsAndPartsAndSkipIndicesBeyondThem) {
    Put(631, 0,
        MdlTestWrite(AttachModel(R"(, "visTracks": [[[3, 0], [0, 0], [3, 99], [0, 40]]])",
                                 R"(, "visTracks": [[31, 0, [0, 5000]]])")));
    HModel model = Create(631);
    CMdlInstance* instance = Of(model);
    CTestLogCapture log;
    // Before the second key the track is in its default state: off.
    IMdlAnimVisibility(instance);
    EXPECT_EQ(0u, instance->m_actionPoints->states[0].visible);
    EXPECT_FALSE(IGrModelGet(instance->m_grModel)->m_submodel[0].visible);
    // Track 0 owns bit 0, which is cleared when the track is off. Bits without a track stay set.
    EXPECT_EQ(0xFFFFFFFEu, instance->m_visibilityBits);
    EXPECT_TRUE(HasLine(log, L"part 40 of 1"));
    // Past the key at 5000 the track leaves its default state, so the targets and the bit are all
    // switched back on.
    instance->m_primary.time = 6000;
    IMdlAnimVisibility(instance);
    EXPECT_EQ(1u, instance->m_actionPoints->states[0].visible);
    EXPECT_TRUE(IGrModelGet(instance->m_grModel)->m_submodel[0].visible);
    EXPECT_EQ(0xFFFFFFFFu, instance->m_visibilityBits);
    HandleClose(model);
}

// Time 500 is half way between the keys at 0 and 1000, so the expected values are means: 0 and 2
// give 1, 8 and 16 give 12, 1 and 3 give 2.
TEST_F(MdlAttachWorld, BinaryMaterialConstantsFollowTheirTracksOnTheirParts) {
    // Constants of a vector, a scalar and a byte track, and one naming no track; mesh 0 draws
    // with binary material 0 (material index 1, after the layered one).
    Put(641, 0, MdlTestWrite(R"({"geometry": {"classFlags": 4096,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "binary": [{"render": 1, "amat": 0, "textures": [{"flags": 1, "ref": 0}],
               "consts": [{"flags": 1, "track": 21, "name": "cVector"}, {"flags": 3, "track": 22, "name": "cScalar"},
                          {"flags": 7, "track": 23, "name": "cByte"}, {"flags": 0, "track": 0, "name": "cNone"}]}],
   "geosets": [{"material": 1, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
 "textures": ["t.tex"], "amats": ["m.amat"],
 "skeleton": {"sequences": [{"key": 1, "start": 0, "end": 100000}],
   "vectorTracks": [[21, [[0, [0, 2, 4, 8]], [1000, [2, 4, 8, 16]]]]],
   "scalarTracks": [[22, [[0, 1.0], [1000, 3.0]]]], "byteTracks": [[23, [[0, 0], [1000, 255]]]]}})"));
    HModel model = Create(641);
    CMdlInstance* instance = Of(model);
    ASSERT_TRUE(instance->m_state & MDL_STATE_BINARY_MTLS);
    instance->m_primary.time = 500;
    IMdlAnimConstants(instance);
    const TArray<GrPartParam>& params = IGrModelGet(instance->m_grModel)->m_submodel[0].params;
    const MdlBinaryConst* consts = instance->m_geom->m_binaryMtls.consts;
    // Part parameters are keyed by the constant's id cast to a pointer, so the lookup has to make
    // the same cast. Null means the constant was never set on the part.
    auto valueOf = [&params](uint32_t constant) -> const float* {
        for (const GrPartParam& param : params) {
            if (param.key == reinterpret_cast<const void*>(uintptr_t(constant)))
                return param.value;
        }
        return nullptr;
    };
    const float* vector = valueOf(consts[0].constId);
    const float* scalar = valueOf(consts[1].constId);
    const float* byte = valueOf(consts[2].constId);
    const float* none = valueOf(consts[3].constId);
    // The constant without a track must be found as well: it is set to zero, not left out.
    ASSERT_TRUE(vector && scalar && byte && none);
    EXPECT_FLOAT_EQ(1.0f, vector[0]);
    EXPECT_FLOAT_EQ(12.0f, vector[3]);
    EXPECT_FLOAT_EQ(2.0f, scalar[0]);
    // A scalar is spread over all four components, so the last one is checked along with the
    // first.
    EXPECT_FLOAT_EQ(2.0f, scalar[3]);
    // Half way from 0 to 255 is 127.5; the byte is cut to 127 before it is divided by 255.
    EXPECT_FLOAT_EQ(127.0f / 255.0f, byte[1]);
    EXPECT_EQ(0.0f, none[2]);
    HandleClose(model);
}

// The light's keys are in seconds, while the primary time is in units of 100000 per second.
TEST_F(MdlAttachWorld, LightTracksSetColourIntensityAndRangeAtThePrimaryTime) {
    Put(671, 0, MdlTestWrite(AttachModel(R"(, "lights": 1, "lightAnims": [{"id": 1,
        "colors": [[0, [0, 0, 0]], [1.0, [200, 100, 50]]], "intensity": [[0, 0.0], [1.0, 2.0]],
        "far": [[0, 100.0], [1.0, 300.0]]}])",
                                         "")));
    HModel model = Create(671);
    CMdlInstance* instance = Of(model);
    ASSERT_TRUE(instance->m_lights && instance->m_lights[0]);
    // This is 0.5 seconds, half way between the keys: the intensity is 1.0 and the far distance
    // (100 + 300) / 2 = 200.
    instance->m_primary.time = 50000;
    IMdlAnimLights(instance);
    const CIGrLight* light = GrLightTestGet(instance->m_lights[0]);
    // Without this check the two ratios below would also hold for a light that stayed black.
    ASSERT_LT(0.0f, light->m_color[2]);
    // Colour bytes (100, 50, 25) half way, all scaled alike by the intensity.
    EXPECT_FLOAT_EQ(2 * light->m_color[1], light->m_color[0]);
    EXPECT_FLOAT_EQ(4 * light->m_color[2], light->m_color[0]);
    EXPECT_FLOAT_EQ(200.0f, light->GetFarDist());
    HandleClose(model);
}

// A follower whose sequence has ended may not be unlinked while particles of its clouds still
// live. The test first shows it staying, then stops the emission and waits for it to go.
TEST_F(MdlAttachWorld, AFollowerStaysLinkedWhileItsCloudsFinishAndGoesAfterwards) {
    Put(681, 0, MdlTestWrite(AttachModel("", "")));
    std::string child = AttachModel(CLOUD, "");
    // Shortens the child's sequence from 100000 to 10000. The 13 is the length of the text being
    // replaced and must change with it.
    child.replace(child.find(R"("end": 100000)"), 13, R"("end": 10000)");
    Put(682, 0, MdlTestWrite(child));
    HModel parent = Create(681), follower = Create(682);
    CMdlInstance* instance = Of(follower);
    ModelLink(parent, 5, follower, MODEL_LINK_FOLLOWER);
    HandleClose(follower);  // the link keeps it
    TArray<HGrModel> queue;
    // Ten frames of 5000 make 50000 units, five times the length of the child's sequence.
    for (int frame = 0; frame < 10; ++frame) {
        queue.Clear();
        IMdlAnimInstance(Of(parent), 5000, &queue, 0);
    }
    // Its sequence ended after two frames; its particles live on.
    ASSERT_EQ(1u, ChildCount(Of(parent)));
    EXPECT_TRUE(instance->m_state & MDL_STATE_CLOUDS_FINISHING);
    EXPECT_LT(0.0f, IMdlAnimCloudTime(instance, false));
    // Once the cloud no longer emits, its particles die within their second of life.
    instance->m_clouds[0].active = 0;
    // 120 frames of 1000 units are 1.2 seconds, more than the one second a particle lives. The
    // loop ends early once the child is gone.
    for (int frame = 0; frame < 120 && ChildCount(Of(parent)); ++frame) {
        queue.Clear();
        IMdlAnimInstance(Of(parent), 1000, &queue, 0);
    }
    EXPECT_EQ(0u, ChildCount(Of(parent)));
    HandleClose(parent);
    // The follower's handle was closed after linking, so dropping the link had to destroy it.
    EXPECT_EQ(0u, g_mdlLiveInstances);
}

}  // namespace
