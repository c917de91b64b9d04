// Rendered shadows on a device that renders into textures: only the shadows nearest the focus get
// a group texture, changing through a fade out and in of a quarter second each; the focus agent's
// shadow takes one at once; a mode change cancels what runs and starts again from blobs; large
// models keep blobs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avshadow.h"
#include "client/agentview/avview_test.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/model/mdltest_test.h"

namespace {

// The tests drive the shadow module by hand on a test render device and read its state back
// through the AvShadowTest calls. A proximity pass is what starts ordinary changes, and the
// fixture's frame step carries them on, so a test has to run the pass first and then enough
// seconds of frames. The fixture keeps every shadow it adds together with its position, because
// each update passes the position in again. A group or index of -1 means that the shadow holds no
// texture.
const uint32_t SHADOW_TEST_SMALL_ID = 0x5B41;
const uint32_t SHADOW_TEST_WIDE_ID = 0x5B42;

// Owns the device and the shadows listed in m_shadows. A test that calls AvShadowCreate itself
// must close those handles itself.
class AvShadowGroupTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        m_device = m_ddi.CreateDevice();
        // Mode 0 gets its metric before it is selected on the next line.
        GrDeviceSetModeMetric(m_device, 0, 19, 0x80000);
        GrDeviceSetMode(m_device, 0);
    }
    // Undoes the setup in reverse: shadows go while the device still exists, the mode returns to 0
    // for the next test, and the base class goes last.
    void TearDown() override {
        for (Placed& placed : m_shadows)
            HandleClose(placed.shadow);
        AvShadowSetMode(0);
        GrDeviceEndFrame(m_device);
        HandleClose(m_device);
        m_ddi.Take();
        AvTest::TearDown();
    }

    // The position is the fixture's own copy, and the shadow hears of a change to it only when the
    // next Frame passes it on.
    struct Placed {
        HShadow shadow;
        Vec3 position;
    };

    // The handle belongs to m_shadows from here on, so a test that closes one early must also
    // remove its entry or TearDown closes it twice. `first` marks the focus agent's shadow.
    HShadow Add(float x, bool first = false, HModel model = nullptr) {
        Vec3 position = {x, 0, 0};
        HShadow shadow = AvShadowCreate(model, position, first);
        m_shadows.push_back({shadow, position});
        return shadow;
    }
    void Move(HShadow shadow, float x) {
        for (Placed& placed : m_shadows) {
            if (placed.shadow == shadow)
                placed.position.x = x;
        }
    }
    // One frame of `seconds`: every shadow updates, then the transitions may finish.
    void Frame(float seconds) {
        for (Placed& placed : m_shadows)
            AvShadowUpdate(placed.shadow, nullptr, placed.position, 0, seconds, 1, 0);
        // Finishing comes after all the updates, so that a texture given up by one faded shadow
        // can pass to another within the same frame.
        AvShadowFinishTransitions();
        m_ddi.Take();
    }
    // Entries follow the order of the Add calls, which the expected lists below rely on.
    std::vector<int32_t> Groups() const {
        std::vector<int32_t> groups;
        for (const Placed& placed : m_shadows)
            groups.push_back(AvShadowTestGroup(placed.shadow));
        return groups;
    }
    // Only the first cylinder takes the given radius and height; the other two stay at 20 and 60.
    // A failed ASSERT here leaves this helper but not the calling test, so callers check the model
    // they create afterwards.
    static void PutModel(uint32_t id, float radius, float height) {
        std::string json = R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1,
            "layers": [{"flags": 1, "ref": 0}]}], "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0],
            [0, 10, 0]], "indices": [0, 1, 2]}]}, "textures": ["t.tex"], "skeleton": {"cylinders": [[0, )" +
                           std::to_string(radius) + ", " + std::to_string(height) + R"(, 0], [0, 20, 60, 0],
            [0, 20, 60, 0]], "sequences": [{"key": 1}]}})";
        std::string model = MdlTestWrite(json);
        HFile file = FileOpenArchiveId(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, model.data(), uint32_t(model.size())));
        HandleClose(file);
    }
    // The caller owns the returned handle and closes it.
    static HModel MakeModel(uint32_t id) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(id, name);
        const float origin[3] = {0, 0, 0};
        return ModelCreate(name, origin, 0, nullptr);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    std::vector<Placed> m_shadows;
};

}  // namespace

TEST_F(AvShadowGroupTest, TheNearestShadowTakesTheOneTextureThroughAFadeOutAndIn) {
    AvShadowSetMode(2);
    HShadow near = Add(100), middle = Add(200), far = Add(300);
    // Created shadows leave the textures to the proximity pass.
    EXPECT_EQ((std::vector<int32_t>{-1, -1, -1}), Groups());
    AvShadowUpdateProximity(0);
    EXPECT_TRUE(AvShadowTestInTransition(near));
    EXPECT_FALSE(AvShadowTestInTransition(middle));
    EXPECT_FALSE(AvShadowTestInTransition(far));
    // While one runs, no other starts.
    AvShadowUpdateProximity(0);
    // Half of the quarter-second fade out: alpha falls from 1 to 0.5 and the blob is still in use.
    Frame(0.125f);
    EXPECT_FLOAT_EQ(0.5f, AvShadowTestAlpha(near));
    EXPECT_EQ(-1, AvShadowTestGroup(near));
    // The second eighth completes the fade out, and only now does the shadow switch to the
    // texture. Two more eighths bring alpha back through 0.5 to 1.
    Frame(0.125f);
    EXPECT_EQ((std::vector<int32_t>{0, -1, -1}), Groups());
    EXPECT_EQ(0, AvShadowTestIndex(near));
    Frame(0.125f);
    EXPECT_FLOAT_EQ(0.5f, AvShadowTestAlpha(near));
    Frame(0.125f);
    EXPECT_FLOAT_EQ(1.0f, AvShadowTestAlpha(near));

    // The far one comes nearest: both change, the texture passing from one to the other.
    Move(far, 10);
    // A frame of no length hands over the new position without advancing any fade.
    Frame(0);
    AvShadowUpdateProximity(0);
    EXPECT_TRUE(AvShadowTestInTransition(near));
    EXPECT_TRUE(AvShadowTestInTransition(far));
    EXPECT_FALSE(AvShadowTestInTransition(middle));
    Frame(0.25f);
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 0}), Groups());
    EXPECT_EQ(0, AvShadowTestIndex(far));
    EXPECT_EQ(-1, AvShadowTestIndex(near));
    // The texture already sits with the nearest shadow, at 10 against 100, so another pass finds
    // nothing to change.
    AvShadowUpdateProximity(0);
    EXPECT_FALSE(AvShadowTestInTransition(near));
}

TEST_F(AvShadowGroupTest, TheFocusShadowTakesATextureAtOnceAndCancelsRunningChanges) {
    AvShadowSetMode(3);
    Add(100);
    Add(200);
    AvShadowUpdateProximity(0);
    // After 0.1 of 0.25 seconds both fades are still running when the focus shadow arrives.
    Frame(0.1f);
    HShadow focus = Add(900, true);
    // Nine textures: every shadow has one, each its own.
    std::vector<int32_t> groups = Groups();
    // The cancelled changes are completed, not dropped: the first two hold textures after only 0.1
    // seconds.
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), groups);
    std::set<int32_t> indices;
    for (const Placed& placed : m_shadows) {
        EXPECT_FALSE(AvShadowTestInTransition(placed.shadow));
        // A set drops duplicates, so three entries without -1 prove three different textures.
        indices.insert(AvShadowTestIndex(placed.shadow));
    }
    EXPECT_EQ(3u, indices.size());
    EXPECT_EQ(0u, indices.count(-1));
    // In mode 2 a new focus shadow, though farthest, takes the one texture.
    AvShadowSetMode(2);
    EXPECT_EQ((std::vector<int32_t>{-1, -1, -1}), Groups());
    HandleClose(focus);
    // Removes the closed handle from the list, which also makes the next shadow the third entry
    // again.
    m_shadows.pop_back();
    Add(950, true);
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 0}), Groups());
}

TEST_F(AvShadowGroupTest, AModeChangeDuringChangesPutsEveryShadowBackOnTheBlob) {
    AvShadowSetMode(4);
    for (float x : {100.0f, 200.0f, 300.0f})
        Add(x);
    AvShadowUpdateProximity(0);
    Frame(0.25f);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), Groups());
    // No frame follows before the mode change, so the module has not yet been given this position.
    Move(m_shadows[0].shadow, 5000);
    Add(50, true);
    AvShadowSetMode(3);
    for (const Placed& placed : m_shadows) {
        EXPECT_EQ(-1, AvShadowTestGroup(placed.shadow));
        EXPECT_EQ(-1, AvShadowTestIndex(placed.shadow));
        EXPECT_FALSE(AvShadowTestInTransition(placed.shadow));
    }
    // The new groups are whole: all four shadows get their textures.
    AvShadowUpdateProximity(0);
    // A quarter second ends the fade out, which is when the textures are handed over.
    Frame(0.25f);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), Groups());
    // Back to blobs only: nothing more to hand out.
    AvShadowSetMode(1);
    EXPECT_EQ((std::vector<int32_t>{-1, -1, -1, -1}), Groups());
    AvShadowUpdateProximity(0);
    for (const Placed& placed : m_shadows)
        EXPECT_FALSE(AvShadowTestInTransition(placed.shadow));
}

TEST_F(AvShadowGroupTest, ALargeModelKeepsItsBlob) {
    PutModel(SHADOW_TEST_SMALL_ID, 20, 60);
    // Only the radius differs from the small model, so the radius alone decides the outcome.
    PutModel(SHADOW_TEST_WIDE_ID, 160, 60);
    HModel small = MakeModel(SHADOW_TEST_SMALL_ID);
    HModel wide = MakeModel(SHADOW_TEST_WIDE_ID);
    ASSERT_TRUE(small && wide);
    AvShadowSetMode(3);
    // Both are added as focus shadows, which would otherwise take a texture at once, and mode 3
    // has enough for both. The blob is therefore due to the model's size.
    HShadow wideShadow = Add(10, true, wide);
    HShadow smallShadow = Add(20, true, small);
    EXPECT_EQ(-1, AvShadowTestGroup(wideShadow));
    EXPECT_EQ(0, AvShadowTestGroup(smallShadow));
    AvShadowUpdateProximity(0);
    EXPECT_FALSE(AvShadowTestInTransition(wideShadow));
    HandleClose(small);
    HandleClose(wide);
}

TEST_F(AvShadowGroupTest, TheSunIsKeptBetweenFortyAndEightyFiveDegrees) {
    // The test map's sun stands at 45 degrees.
    EXPECT_NEAR(std::sqrt(0.5f), AvShadowTestSunSine(), 1e-6f);
    const float degree = 0.017453292f;
    struct Case {
        float angle, elevation;
    } cases[] = {{90 * degree, 85 * degree}, {10 * degree, 40 * degree}, {60 * degree, 60 * degree},
                 {-1, 40 * degree}, {std::nanf(""), 40 * degree}, {INFINITY, 85 * degree}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.elevation, AvShadowSunElevation(c.angle), 1e-6f) << c.angle;
}

TEST_F(AvShadowGroupTest, AShadowWithATextureDrawsItsModelAndABlobDoesNot) {
    PutModel(SHADOW_TEST_SMALL_ID, 20, 60);
    HModel model = MakeModel(SHADOW_TEST_SMALL_ID);
    ASSERT_TRUE(model);
    AvShadowSetMode(2);
    HShadow textured = AvShadowCreate(model, {10, 0, 0}, true);
    HShadow blob = AvShadowCreate(model, {20, 0, 0}, false);
    // Drops what creation recorded, so the next Take shows the update's work alone.
    m_ddi.Take();
    EXPECT_FALSE(AvShadowUpdate(blob, model, {20, 0, 0}, 0, 0.1f, 1, 0));
    EXPECT_TRUE(m_ddi.Take().empty());
    EXPECT_TRUE(AvShadowUpdate(textured, model, {10, 0, 0}, 0, 0.1f, 1, 0));
    EXPECT_FALSE(m_ddi.Take().empty());
    // Faded out by the distance it draws nothing.
    EXPECT_FALSE(AvShadowUpdate(textured, model, {10, 0, 0}, 0, 0.1f, 1, 1500));
    HandleClose(blob);
    HandleClose(textured);
    HandleClose(model);
}

TEST_F(AvShadowGroupTest, ACharacterCastsAShadowWithinTheLimitUnlessHiddenOrSeated) {
    CreateArgs args;
    args.agent = 31;
    args.x = 50;
    args.y = 50;
    Create(args);
    AvCharCreate(31, 0);
    CCharView* view = AvCharFind(31);
    ASSERT_NE(nullptr, view);
    PutModel(SHADOW_TEST_SMALL_ID, 20, 60);
    HModel model = MakeModel(SHADOW_TEST_SMALL_ID);
    view->SetModel(model);
    HandleClose(model);
    const Vec3 at = view->m_position;
    TArray<HGrModel> models;
    // The rows run in order on one view, so they also cover the changes between them: the fifth
    // brings the shadow back after a hidden row, and the last takes an existing one away.
    struct Case {
        float distance;
        bool hidden;
        uint32_t status;
        bool shadow;
    } cases[] = {{500, false, 0, true},   {1499, false, 0, true}, {1500, false, 0, false}, {500, true, 0, false},
                 {500, false, 0, true},   {500, false, 0x1000, false}};
    for (const Case& c : cases) {
        AvSetCamera({at.x, at.y - c.distance, at.z}, at);
        view->m_dataVisible.status = c.status;
        view->UpdateShadow(c.hidden, 0.1f, 1, &models);
        EXPECT_EQ(c.shadow, view->m_shadow != nullptr) << c.distance << " " << c.hidden << " " << c.status;
        // UpdateShadow hands out handles that the caller must close before emptying the array.
        for (HGrModel drawn : models)
            HandleClose(drawn);
        models.SetCount(0);
    }
    view->m_dataVisible.status = 0;
}

TEST_F(AvShadowGroupTest, AShadowAtNoNumberSortsLast) {
    AvShadowSetMode(2);
    // Not-a-number compares false with everything, so a bare less-than on distances would give no
    // valid sort order. It is added first, so that merely keeping the order of creation would fail
    // the test.
    HShadow lost = Add(std::nanf(""));
    HShadow near = Add(300);
    Add(std::numeric_limits<float>::infinity());
    AvShadowUpdateProximity(0);
    EXPECT_TRUE(AvShadowTestInTransition(near));
    EXPECT_FALSE(AvShadowTestInTransition(lost));
}
