// Impostors: the angle sectors and image sizes, and on the recording back end the fade of the
// decision, the crossfade alphas, the images rendered into sheets and the sets kept while moving.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gr/ddi.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlimpostorint.h"
#include "engine/model/mdltest_test.h"

namespace {

// Sector numbers fall as the direction turns from +x toward +y: (1, 0) is 4, (1, 0.5) is 3, (0, 1)
// is 2, (-0.5, 1) is 1 and (-1, 0.5) is 0, after which (-1, -0.5) wraps round to 7. The table
// reaches all eight sectors, and pins the answer for a direction of no length at 5.
TEST(MdlImpostorSector, DirectionsFallInTheSectorsOfTheirCameras) {
    const struct {
        float x, y;
        uint32_t sector;
    } cases[] = {{1, 0, 4}, {1, 0.5f, 3}, {0, 1, 2}, {-1, -1, 6}, {0, 0, 5}, {-1, 0.5f, 0}, {-0.5f, 1, 1}, {0.5f, -1, 5},
                 {-1, -0.5f, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(c.sector, IMdlImpostorSector(c.x, c.y)) << c.x << ", " << c.y;
}

// Sizes follow the diameter as well as the height: at a height of 90, radius 45 (diameter 90)
// stays at 32 x 32 while radius 46 (diameter 92) goes to 64 x 64. A large model that is much
// smaller one way loses half the texels that way only, so diameter 100 by height 20 gives 64 x 32.
TEST(MdlImpostorSize, FlatAndTallModelsGetHalvedImages) {
    const struct {
        float radius, top, bottom;
        uint32_t width, height;
    } cases[] = {{50, 20, 0, 64, 32}, {10, 50, 0, 32, 32}, {20, 100, 0, 32, 64}, {45, 90, 0, 32, 32},
                 {46, 90, 0, 64, 64}};
    for (const auto& c : cases) {
        uint32_t width = 0, height = 0;
        IMdlImpostorTargetSize(c.radius, c.top, c.bottom, &width, &height);
        EXPECT_EQ(c.width, width) << c.radius << " " << c.top;
        EXPECT_EQ(c.height, height) << c.radius << " " << c.top;
    }
}

// Two meshes (enough elements to keep impostors allowed) under a skeleton that allows them, seen
// from beyond 1000 units.
const char* IMPOSTOR_MODEL = R"({"geometry": {"classFlags": 4096,
   "layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
   "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]},
               {"material": 0, "positions": [[0, 0, 0], [0, 0, -10], [0, 10, 0]], "indices": [0, 1, 2]}]},
 "textures": ["t.tex"],
 "skeleton": {"flags": 2, "distance": 1000.0, "cylinders": [[0, 20, 60, 0]],
   "sequences": [{"key": 1, "start": 0, "end": 100000}]}})";

// Gives every test a recording device with a mode set, the impostor sheets and the model file 661.
// Tests create their instances through Create and close them themselves.
class MdlImpostorWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        m_device = m_ddi.CreateDevice();
        GrDeviceSetModeMetric(m_device, 0, 19, 0x100000);
        GrDeviceSetMode(m_device, 0);
        // The sheets are made on the default device, so the device and its mode have to be there
        // first.
        ModelImpostorsStartup();
        Put(661, 0, MdlTestWrite(IMPOSTOR_MODEL));
    }
    void TearDown() override {
        // Models and sheets go while the device that made them is still open; the device is closed
        // only after its last frame has ended.
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        GrDeviceEndFrame(m_device);
        HandleClose(m_device);
        MdlTestWorld::TearDown();
    }
    HModel Create(const float position[3]) { return ModelCreate(IdName(661).c_str(), position, 0, nullptr); }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// A record starts with a fade of -1, so the first decision sets the level outright: full for a far
// viewer, 0 for a near one. Later decisions move it by the model time that has passed since the
// last one.
TEST_F(MdlImpostorWorld, TheFadeStartsOnTheViewersSideAndMovesByTheElapsedTime) {
    ASSERT_TRUE(IMdlImpostorAvailable());
    const float origin[3] = {0, 0, 0};
    HModel model = Create(origin);
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_TRUE(instance->m_impostorId);
    ASSERT_TRUE(instance->m_state & MDL_STATE_IMPOSTOR);
    const float farView[3] = {2000, 0, 0}, nearView[3] = {100, 0, 0};
    bool considered = false;
    // The squared distance 1e6 stands for 1000 units, which puts the viewer at 2000 beyond it and
    // the one at 100 within it.
    EXPECT_TRUE(IMdlImpostorDecide(instance->m_impostorId, farView, 1e6f, 1000, 0, &considered));
    EXPECT_TRUE(considered);
    EXPECT_EQ(MDL_IMPOSTOR_FADE, IMdlImpostorFade(instance->m_impostorId));
    // The image was rendered into a sheet rectangle and is what the billboard shows.
    EXPECT_TRUE(IMdlImpostorTestImage(instance->m_impostorId));
    // From clock 1000 to 51000 the near viewer takes 50000 off the full 150000, which leaves
    // 100000.
    IMdlImpostorDecide(instance->m_impostorId, nearView, 1e6f, 51000, 0, &considered);
    EXPECT_EQ(MDL_IMPOSTOR_FADE - 50000, IMdlImpostorFade(instance->m_impostorId));
    // Another 250000 pass with only 100000 left to fade, so the level has to stop at 0 and not
    // turn negative.
    IMdlImpostorDecide(instance->m_impostorId, nearView, 1e6f, 301000, 0, &considered);
    EXPECT_EQ(0, IMdlImpostorFade(instance->m_impostorId));
    HandleClose(model);

    // A new instance gets a new record, so its first look from nearby shows that the start depends
    // on the viewer's side and is not always full.
    HModel nearModel = Create(origin);
    IMdlImpostorDecide(MdlInstanceGet(nearModel)->m_impostorId, nearView, 1e6f, 5, 0, &considered);
    EXPECT_EQ(0, IMdlImpostorFade(MdlInstanceGet(nearModel)->m_impostorId));
    HandleClose(nearModel);
}

TEST_F(MdlImpostorWorld, HalfWayThroughTheFadeTheBillboardAndTheModelShareTheAlpha) {
    const float origin[3] = {0, 0, 0};
    HModel model = Create(origin);
    CMdlInstance* instance = MdlInstanceGet(model);
    // IMdlAnimImpostor leaves the billboard out until the instance's materials are ready, so the
    // test sets the bit by hand.
    instance->m_detail |= MDL_DETAIL_MATERIALS_READY;
    ModelViewSet(2000, 0, 0, -1, 0, 0);
    MdlAnimTestSetClock(1000);
    TArray<HGrModel> queue;
    EXPECT_TRUE(IMdlAnimImpostor(instance, &queue, 0));  // far from the first look: billboard only
    ASSERT_EQ(1u, queue.Count());
    // Setting lastUpdate to the current clock makes the elapsed time 0, so the next decision keeps
    // the half level written here.
    IMdlImpostorManager().Record(instance->m_impostorId).fade = MDL_IMPOSTOR_FADE / 2;
    IMdlImpostorManager().Record(instance->m_impostorId).lastUpdate = 1000;
    EXPECT_FALSE(IMdlAnimImpostor(instance, &queue, MODEL_ANIMATE_KEEP_DETAIL));
    // With a target alpha of 255 the billboard gets 255 * 75000 / 150000 = 127.5, cut to 127, and
    // the model gets the remaining 128. The two sum to 255, so rounding loses no opacity.
    EXPECT_EQ(127u, IMdlImpostorManager().Record(instance->m_impostorId).billboardAlpha);
    EXPECT_EQ(128u, instance->m_appliedAlpha);
    // The clock is put back so that the value set here does not outlast the test.
    MdlAnimTestSetClock(0);
    HandleClose(model);
}

// Target sets belong to a sector of facing, not to an exact direction or place. The new instance
// starts in sector 2; a move of 50 units with a slight turn stays there, and facing (1, 0) leads
// to sector 4, as in the table of the sector test.
TEST_F(MdlImpostorWorld, MovingWithinTheFacingSectorKeepsTheTargetSet) {
    const float origin[3] = {0, 0, 0};
    HModel model = Create(origin);
    CMdlInstance* instance = MdlInstanceGet(model);
    CImpostorManager& manager = IMdlImpostorManager();
    uint32_t set = manager.Record(instance->m_impostorId).targetId;
    EXPECT_EQ(2u, manager.m_sets[set].sector);
    const float moved[3] = {50, 0, 0}, slightly[3] = {0.1f, 0.995f, 0}, turned[3] = {1, 0, 0};
    const float up[3] = {0, 0, -1};
    ModelSetPosition(model, moved, slightly, up);
    EXPECT_EQ(set, manager.Record(instance->m_impostorId).targetId);
    // One instance must still count as one reference after the move; a higher count would keep the
    // set and its images alive once the instance is closed.
    EXPECT_EQ(1u, manager.m_sets[set].refCount);
    ModelSetPosition(model, moved, turned, up);
    EXPECT_EQ(4u, manager.m_sets[manager.Record(instance->m_impostorId).targetId].sector);
    HandleClose(model);
}

TEST_F(MdlImpostorWorld, AnImpostorDistanceThatPutsNoCameraBesideTheModelDrawsTheModel) {
    std::string file = IMPOSTOR_MODEL;
    file.replace(file.find("1000.0"), 6, "1e-41");
    Put(662, 0, MdlTestWrite(file));
    const float origin[3] = {0, 0, 0}, farView[3] = {2000, 0, 0};
    HModel model = ModelCreate(IdName(662).c_str(), origin, 0, nullptr);
    uint32_t id = MdlInstanceGet(model)->m_impostorId;
    ASSERT_TRUE(id);
    bool considered = false;
    // A squared distance of 0 puts the viewer at 2000 beyond it, so the refusal comes from the
    // missing billboard and not from the viewer's side. The impostor id itself is still valid and
    // is released with the model.
    EXPECT_FALSE(IMdlImpostorDecide(id, farView, 0.0f, 1000, 0, &considered));
    EXPECT_FALSE(IMdlImpostorTestBillboard(id));
    HandleClose(model);
}

// The view and projection the back end fetches for a part it is asked to draw (4 x 4, row vectors).
struct ImpostorDrawnCamera {
    float view[16];
    float projection[16];
};

// `point` (w = 1) times the 4 x 4 `m`, as the back end multiplies.
GrVec4 ImpostorTimes(const float m[16], const GrVec4& point) {
    // The point is a row on the left of the matrix, so the translation sits in elements 12 to 14.
    const float v[4] = {point.x, point.y, point.z, point.w};
    float out[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[j] += v[i] * m[4 * i + j];
    return {out[0], out[1], out[2], out[3]};
}

// Records, through a hook on the back end's batches, the view and projection that each part is
// drawn with, so that a test can check the camera of an impostor image by its numbers.
class MdlImpostorCamera : public MdlImpostorWorld {
protected:
    void SetUp() override {
        MdlImpostorWorld::SetUp();
        ModelSetPlainMaterials(true);
        m_ddi.m_hooks[DDI_CMD_DRAW_BATCH] = [this](uint32_t, const uint32_t* batch) {
            // Sizes in a batch are in bytes and the walk is in 32-bit words, hence the divisions
            // by 4. Word 3 holds the size of the whole batch, the commands begin at word 4, and
            // each starts with its own size followed by its code.
            for (uint32_t at = 4; at < batch[3] / 4; at += batch[at] / 4) {
                if (batch[at + 1] != DDI_CMD_DRAW_GEOSET && batch[at + 1] != DDI_CMD_DRAW_DYNASET)
                    continue;
                const auto* part = reinterpret_cast<const DdiCmdDrawPart*>(batch + at);
                ImpostorDrawnCamera drawn;
                float eye[3];
                m_ddi.m_callbacks->frustumGetMatrices(uint32_t(part->frustumId), drawn.view, drawn.projection, eye);
                m_drawn.push_back(drawn);
            }
        };
    }
    // The test leaves a world camera in the transform stacks and plain materials switched on; both
    // are undone here for the tests that follow.
    void TearDown() override {
        ModelSetPlainMaterials(false);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        MdlImpostorWorld::TearDown();
    }
    // Renders the image of a new instance seen from far off and returns what its parts were drawn
    // through, with the target that was rendered.
    std::vector<ImpostorDrawnCamera> RenderImage(ImpTarget* rendered, ImpTargetSet* set) {
        m_drawn.clear();
        const float origin[3] = {0, 0, 0}, farView[3] = {2000, 0, 0};
        HModel model = Create(origin);
        uint32_t id = MdlInstanceGet(model)->m_impostorId;
        bool considered = false;
        EXPECT_TRUE(IMdlImpostorDecide(id, farView, 1e6f, 1000, 0, &considered));
        // The frame is ended before m_drawn is read, so that batched draws have reached the hook.
        GrDeviceEndFrame(m_device);
        m_ddi.Take();
        CImpostorManager& manager = IMdlImpostorManager();
        *set = manager.m_sets[manager.Record(id).targetId];
        // One viewer asks for one angle, so a single target of the set has an image. Set and
        // target are copied because closing the model gives up its hold on the set; after that
        // only their numbers may be used, not their handles.
        for (const ImpTarget& target : set->targets) {
            if (target.image)
                *rendered = target;
        }
        HandleClose(model);
        return m_drawn;
    }

    std::vector<ImpostorDrawnCamera> m_drawn;
};

TEST_F(MdlImpostorCamera, TheImageIsRenderedThroughItsOwnCameraWhateverCameraIsCurrent) {
    ImpTarget target;
    ImpTargetSet set;
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    const std::vector<ImpostorDrawnCamera> alone = RenderImage(&target, &set);
    ASSERT_FALSE(alone.empty());
    // The world's camera, as the game has it current while it animates the models it draws.
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 8000.0f, 4 / 3.0f, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {300, -900, -400}, {0, 0, -50}, {0, 0, -1});
    // The first model is closed by now and its image with it, so this call renders anew under the
    // other camera. Equal part counts confirm that.
    const std::vector<ImpostorDrawnCamera> underCamera = RenderImage(&target, &set);
    ASSERT_EQ(alone.size(), underCamera.size());
    for (size_t d = 0; d < alone.size(); ++d) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(alone[d].view[i], underCamera[d].view[i], 1e-3f) << d << " view " << i;
            EXPECT_NEAR(alone[d].projection[i], underCamera[d].projection[i], 1e-5f) << d << " projection " << i;
        }
    }
    // The camera stands at the target's eye looking at the point 76 above the model's base, and
    // the set's window at the near distance fills the image.
    const ImpostorDrawnCamera& drawn = underCamera[0];
    GrVec4 eye = ImpostorTimes(drawn.view, {target.eye.x, target.eye.y, target.eye.z, 1});
    EXPECT_NEAR(0, std::fabs(eye.x) + std::fabs(eye.y) + std::fabs(eye.z), 1e-2f);
    GrVec4 aim = ImpostorTimes(drawn.view, {set.position.x, set.position.y, set.position.z - 76, 1});
    EXPECT_NEAR(0, aim.x, 1e-2f);
    EXPECT_NEAR(0, aim.y, 1e-2f);
    EXPECT_GT(aim.z, 0);
    const struct {
        // The lower window corner must land on clip (-1, -1) and the upper one on (1, 1); a wrong
        // scale from the near to the far plane would show here.
        float x, y, clipX, clipY;
    } corners[] = {{set.window[0], set.window[1], -1, -1}, {set.window[2], set.window[3], 1, 1}};
    for (const auto& c : corners) {
        GrVec4 clip = ImpostorTimes(drawn.projection, {c.x, c.y, set.nearDistance, 1});
        EXPECT_NEAR(c.clipX, clip.x / clip.w, 1e-3f) << c.x;
        EXPECT_NEAR(c.clipY, clip.y / clip.w, 1e-3f) << c.y;
    }
    // The model, inside its bounding cylinder, lies between the near and the far plane: the
    // centres of the cylinder's base and top, and a point on its rim farthest from the eye.
    const GrVec4 inside[] = {{0, 0, 0, 1}, {0, 0, -60, 1}, {-target.eye.x / 50, -target.eye.y / 50, -60, 1}};
    // The eye stands about 1000 * 0.966 = 966 out from the axis, so a fiftieth of that, negated,
    // lies 19.3 out on the far side, just inside the radius of 20.
    for (const GrVec4& point : inside) {
        GrVec4 clip = ImpostorTimes(drawn.projection, ImpostorTimes(drawn.view, point));
        EXPECT_GT(clip.z / clip.w, 0) << point.x << ", " << point.y << ", " << point.z;
        EXPECT_LT(clip.z / clip.w, 1) << point.x << ", " << point.y << ", " << point.z;
    }
}

TEST_F(MdlImpostorWorld, WhenTheSheetsAreFullARefreshMakesRoomForTheImagesInUse) {
    // Sheets of one 64 x 64 image each, and a model of 64 x 64 images: fourteen images in all.
    CImpostorManager& manager = IMdlImpostorManager();
    IMdlImpostorShutdown();
    // Startup makes the sheets with the size it finds in m_sheetSize, so the old ones are given
    // back first and the size is changed in between.
    manager.m_sheetSize = 64;
    IMdlImpostorStartup();
    std::string file = IMPOSTOR_MODEL;
    file.replace(file.find("[0, 20, 60, 0]"), 14, "[0, 50, 60, 0]");
    Put(663, 0, MdlTestWrite(file));
    const float origin[3] = {0, 0, 0}, up[3] = {0, 0, -1};
    // The facings fall in sectors 2 and 4, which gives the models separate sets and sixteen images
    // to ask for, two more than there is room for.
    const float facings[2][3] = {{0, 1, 0}, {1, 0, 0}};
    HModel models[2];
    uint32_t ids[2];
    for (int m = 0; m < 2; ++m) {
        models[m] = ModelCreate(IdName(663).c_str(), origin, 0, nullptr);
        ModelSetPosition(models[m], origin, facings[m], up);
        ids[m] = MdlInstanceGet(models[m])->m_impostorId;
    }
    ASSERT_NE(manager.Record(ids[0]).targetId, manager.Record(ids[1]).targetId);
    // A viewer far off in each of the eight directions.
    auto view = [](uint32_t angle, float out[3]) {
        // Steps of 45 degrees from 22.5 degrees keep each viewer away from the sector borders that
        // directions such as (1, 0) sit on.
        const float turn = 0.7853982f * float(angle) + 0.3926991f;
        out[0] = -5000.0f * std::cos(turn);
        out[1] = -5000.0f * std::sin(turn);
        out[2] = 0;
    };
    bool considered = false;
    int32_t clock = 1000;
    uint32_t drawn = 0;
    for (uint32_t m = 0; m < 2; ++m) {
        for (uint32_t a = 0; a < MODEL_IMPOSTOR_ANGLES; ++a) {
            float v[3];
            view(a, v);
            drawn += IMdlImpostorDecide(ids[m], v, 1e6f, clock, 0, &considered);
        }
    }
    EXPECT_EQ(14u, drawn);
    EXPECT_EQ(14u, manager.m_counts[IMP_COUNTER_TARGETS]);
    // Later only the second model is seen, from one side whose image did not fit.
    float v[3];
    view(7, v);
    clock += 100000;
    // The refused image is what asks for a refresh; the frame step then evicts images unused since
    // the first round, and the same question a moment later succeeds.
    EXPECT_FALSE(IMdlImpostorDecide(ids[1], v, 1e6f, clock, 0, &considered));
    IMdlImpostorFrame(clock);
    EXPECT_GE(13u, manager.m_counts[IMP_COUNTER_TARGETS]);
    EXPECT_TRUE(IMdlImpostorDecide(ids[1], v, 1e6f, clock + 1, 0, &considered));
    for (HModel model : models)
        HandleClose(model);
    // The small sheets are given back before the usual size returns, so that later tests start
    // with sheets of that size.
    IMdlImpostorShutdown();
    manager.m_sheetSize = IMP_SHEET_SIZE;
}

}  // namespace
