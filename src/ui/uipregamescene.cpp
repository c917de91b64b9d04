// The pre-game scene of uipregamescene.h: set-up, camera framing, update and drawing.
#include "ui/uipregamescene.h"
#include "ui/uipregamesceneint.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/composite/composite.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtransform.h"
#include "engine/services/postproc/postproc.h"
#include "engine/services/postproc/postprocrender.h"
#include "param/param.h"
#include "sound/sound.h"

namespace {

// Indexed by the PREGAME_MODEL_ constants: PregameSceneBuild loads entry i into models[i], so the
// order here must match theirs.
const uint32_t SCENE_MODEL_FILES[PREGAME_MODELS] = {301007, 301072, 300852, 300851, 229360,
                                                     164377, 301069, 301016, 301026};
const uint32_t SCENE_MODEL_FLAGS = 0x22;
const uint32_t SCENE_BACKDROP_FLAGS = 0xA2;
// The landscape's action points where the characters stand.
const uint32_t SCENE_SPOT_KEY = 36543;

// Colours are red, green, blue; the lights take them blue first.
struct SceneLight {
    uint8_t rgb[3];
    float intensity;
};
const SceneLight SCENE_SUN = {{70, 73, 80}, 0.8f};
const SceneLight SCENE_SUN_SECOND = {{99, 77, 52}, 0.35f};
const float SCENE_SUN_ELEVATION = 0.27830899f;
const SceneLight SCENE_KEY = {{87, 146, 183}, 0.553554f};
const SceneLight SCENE_KEY_SECOND = {{139, 85, 43}, 0.503504f};
const GrVec3 SCENE_KEY_DIRECTION = {-0.263263f, -0.801802f, -0.177177f};
const SceneLight SCENE_FILL = {{70, 73, 80}, 0.6182184f};

// Used both for the device's haze and as the colour given to PostProcRender, so distant ground
// fades into the same colour as the sky.
const uint32_t SCENE_HAZE_COLOR = 0xFF111523;
const float SCENE_HAZE_START = 1190;
const float SCENE_HAZE_END = 13503;
const float SCENE_HAZE_BOTTOM = 4999;
const float SCENE_HAZE_TOP = 5000;
const float SCENE_BLOOM = 0.5f;
const int32_t SCENE_FOV_TYPE = 2;
const uint32_t SCENE_EFFECT_TARGET = 3;
const uint32_t SCENE_EFFECT_TEXTURE_SLOT = 5;
// Rich ground: the device's capability bits and its shader level.
const uint32_t SCENE_METRIC_CAPS = 19;
const uint32_t SCENE_METRIC_LEVEL = 9;
const uint32_t SCENE_CAPS_RICH_GROUND = 0x10000;

const float SCENE_LANDSCAPE_FOCUS[2] = {-50, 75};
const float SCENE_CHARACTER_FOCUS_OFFSET = 0;
// A provisional focus height, used only while the visible height is measured; PregameSceneFrame
// then replaces it.
const float SCENE_CHARACTER_FOCUS_HEIGHT = 35;
const float SCENE_DEFAULT_HEIGHT = 70;
const float SCENE_REFRAME_HEIGHT_CHANGE = 1.0f;
const float SCENE_SWAY_SCALE = 5.6f;

// Up is -z, so a greater height means a smaller z.
const GrVec3 SCENE_UP = {0, 0, -1};

// A unit vector from an azimuth of 1 radian and the elevation, about 16 degrees: roughly (0.52,
// 0.81, 0.27).
GrVec3 SunDirection() {
    float c = std::cos(SCENE_SUN_ELEVATION);
    return GrVec3{c * std::cos(1.0f), c * std::sin(1.0f), std::sin(SCENE_SUN_ELEVATION)};
}

// Swaps red and blue for the light calls: {70, 73, 80} becomes 80, 73, 70, 0.
void LightBytes(const SceneLight& light, uint8_t bytes[4]) {
    bytes[0] = light.rgb[2];
    bytes[1] = light.rgb[1];
    bytes[2] = light.rgb[0];
    bytes[3] = 0;
}

// Called when the light is created and again on each update, so a change made to this light
// elsewhere lasts until the next update at most.
void SetSun(HGrLight sun) {
    uint8_t bytes[4];
    LightBytes(SCENE_SUN_SECOND, bytes);
    GrLightSetDirection(sun, SunDirection(), 0);
    GrLightSetColorSecondary(sun, bytes, SCENE_SUN_SECOND.intensity);
    LightBytes(SCENE_SUN, bytes);
    GrLightSetColor(sun, bytes, SCENE_SUN.intensity);
}

// A null zone makes a light outside any zone, as for the sun; the key and fill lights pass the
// characters' zone.
HGrLight CreateLight(HGrLightZone zone, const SceneLight& light) {
    uint8_t bytes[4];
    LightBytes(light, bytes);
    return zone ? GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, bytes, light.intensity)
                : GrLightCreate(GR_LIGHT_DIRECTIONAL, bytes, light.intensity);
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Unit(const Vec3& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector of no length stays zero instead of dividing by zero; Flat relies on this for a
    // vertical facing.
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

// A facing without its vertical part; none when there is no horizontal part.
Vec3 Flat(const Vec3& v) {
    return Unit(Vec3{v.x, v.y, 0});
}

// Measuring and drawing both take the type from here, so the height that VisibleHeight finds
// belongs to the projection that is drawn.
int32_t FovType() {
    return ParamGetFlag(PARAM_FLAG_OLDFOV) ? 0 : SCENE_FOV_TYPE;
}

void Animate(HModel model, float seconds, TArray<HGrModel>* list) {
    if (model)
        ModelAnimate(model, seconds, list, 0);
}

bool RichGround() {
    return (GrDeviceGetMetric(nullptr, SCENE_METRIC_CAPS) & SCENE_CAPS_RICH_GROUND) &&
           GrDeviceGetMetric(nullptr, SCENE_METRIC_LEVEL) > 1;
}

// Looks at the spot at the target pose and answers the visible height there.
float VisibleHeight(CPregameScene* scene) {
    // The targets are used so that the framing fits where the camera will come to rest, not a
    // point on the way. The caller must have set the focus targets first. This overwrites the
    // frame's model camera and the view transform; PregameSceneDraw sets both again.
    UiPregamePose pose = UiPregameCameraPose(scene->camera, scene->spot, true);
    FrameSetModelCamera(scene->frame, scene->camera.fov.target, PREGAME_SCENE_FAR_PLANE, FovType());
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, pose.eye, GrVec3{scene->spot.x, scene->spot.y, pose.focus.z}, SCENE_UP);
    GrVec3 bottom = GrTransformScreenToWorld(0, -1, 0);
    GrVec3 top = GrTransformScreenToWorld(0, 1, 0);
    Vec3 toBottom = Unit(Sub(bottom, pose.eye));
    Vec3 toTop = Unit(Sub(top, pose.eye));
    // The rays through the bottom and top edges of the screen are both followed for the length r,
    // the bottom point's horizontal distance to the spot, and the difference in z is the height.
    // With r = 100, a bottom point at z -30 with slope 0.2 reaches -10 and a top point at -40 with
    // slope -0.3 reaches -70, so 60 units are visible.
    float r = std::hypot(bottom.x - scene->spot.x, bottom.y - scene->spot.y);
    return (bottom.z + r * toBottom.z) - (top.z + r * toTop.z);
}

void StoreHeights(CPregameScene* scene, UiCharModel* model) {
    float pair[2], height;
    UiCharModelGetHeights(model, pair, &height);
    // A model whose two reference heights are both 0 is framed as if it were 70 high; if just one
    // is 0, the heights are kept as reported.
    if (pair[0] == 0 && pair[1] == 0)
        pair[0] = pair[1] = height = SCENE_DEFAULT_HEIGHT;
    scene->camera.height = height;
    scene->camera.heightPair[0] = pair[0];
    scene->camera.heightPair[1] = pair[1];
}

}  // namespace

CPregameScene* PregameSceneCreate(uint32_t frame) {
    CPregameScene* scene = MemNewObject<CPregameScene>(__FILE__, __LINE__);
    scene->frame = frame;
    UiPregameCameraInit(&scene->camera);
    // A global setting, which PregameSceneDestroy puts back to 0.
    ModelSetMaterialMode(1);
    // The camera is still in the landscape preset, so this only sets the focus targets and returns
    // before it would measure or look for a character.
    PregameSceneFrame(scene, false);
    return scene;
}

void PregameSceneBuild(CPregameScene* scene) {
    ModelViewSet(0, 0, 0, 0, 1, 0);
    const float origin[3] = {0, 0, 0};
    for (uint32_t i = 0; i < PREGAME_MODELS; ++i) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(SCENE_MODEL_FILES[i], name);
        uint32_t flags = i == PREGAME_MODEL_BACKDROP ? SCENE_BACKDROP_FLAGS : SCENE_MODEL_FLAGS;
        scene->models[i] = ModelCreate(name, origin, flags, nullptr);
    }
    scene->sun = CreateLight(nullptr, SCENE_SUN);
    SetSun(scene->sun);
    // The key and fill lights belong to this zone, and PregameSceneUpdate puts the characters'
    // models into it.
    scene->lightZone = GrLightZoneCreate(0);
    uint8_t bytes[4];
    scene->keyLight = CreateLight(scene->lightZone, SCENE_KEY);
    LightBytes(SCENE_KEY_SECOND, bytes);
    GrLightSetColorSecondary(scene->keyLight, bytes, SCENE_KEY_SECOND.intensity);
    GrLightSetDirection(scene->keyLight, SCENE_KEY_DIRECTION, 0);
    scene->fillLight = CreateLight(scene->lightZone, SCENE_FILL);
    GrLightSetDirection(scene->fillLight, SunDirection(), 0);
    PostProcResetBase();
    PostProcSetBloom(SCENE_BLOOM, 1);
    // Poses the landscape once, at no elapsed time, before its action points are read. The list is
    // emptied at once, since PregameSceneUpdate puts whatever the list holds into the characters'
    // light zone.
    Animate(scene->models[PREGAME_MODEL_LANDSCAPE], 0, &scene->drawList);
    scene->drawList.SetCount(0);
    TArray<GrVec3> positions, directions;
    if (scene->models[PREGAME_MODEL_LANDSCAPE])
        ModelFindActionPoints(scene->models[PREGAME_MODEL_LANDSCAPE], SCENE_SPOT_KEY, &positions, &directions);
    // The first point found is the spot; without the model or a point, the origin and no facing
    // are used.
    scene->spot = positions.Count() ? positions[0] : Vec3{0, 0, 0};
    scene->spotFacing = directions.Count() ? Flat(directions[0]) : Vec3{0, 0, 0};
    if (HModel platform = scene->models[PREGAME_MODEL_PLATFORM]) {
        const float at[3] = {scene->spot.x, scene->spot.y, scene->spot.z};
        const float facing[3] = {scene->spotFacing.x, scene->spotFacing.y, scene->spotFacing.z};
        ModelSetPosition(platform, at, facing);
    }
}

void PregameSceneSetHaze() {
    GrDeviceSetHaze(nullptr, &SCENE_HAZE_COLOR, SCENE_HAZE_START, SCENE_HAZE_END);
    GrDeviceSetHazeHeight(nullptr, SCENE_HAZE_BOTTOM, SCENE_HAZE_TOP);
}

void PregameSceneDestroy(CPregameScene* scene) {
    ModelSetMaterialMode(0);
    for (PregameDeferred* deferred : scene->m_listDeferred)
        MemDeleteObject(deferred);
    scene->m_listDeferred.SetCount(0);
    for (HModel& model : scene->models) {
        HandleCloseSafe(model);
        model = nullptr;
    }
    HandleCloseSafe(scene->sun);
    HandleCloseSafe(scene->keyLight);
    HandleCloseSafe(scene->fillLight);
    HandleCloseSafe(scene->lightZone);
    for (uint32_t i = 0; i < scene->m_charSlots.Count(); ++i) {
        // Each slot holds its own reference to its model, given up here before the scene that
        // holds the slots is deleted.
        if (scene->m_charSlots[i].model)
            UiCharModelRelease(scene->m_charSlots[i].model);
    }
    MemDeleteObject(scene);
}

void PregameSceneSetPreset(CPregameScene* scene, uint32_t mode) {
    // The preset comes first: the framing branches on the new mode and measures with its target
    // distance and field of view.
    UiPregameCameraSetPreset(&scene->camera, mode);
    PregameSceneFrame(scene, true);
}

// Sets the focus targets for the current preset; the smoothers carry the values there. With
// `poll`, composites are brought up to date before the character's heights are read.
void PregameSceneFrame(CPregameScene* scene, bool poll) {
    UiPregameCamera& camera = scene->camera;
    if (camera.viewMode == UI_PREGAME_VIEW_LANDSCAPE) {
        camera.focus.target[0] = SCENE_LANDSCAPE_FOCUS[0];
        camera.focus.target[1] = SCENE_LANDSCAPE_FOCUS[1];
        return;
    }
    // VisibleHeight works from the focus targets, so they are set to fixed values first; otherwise
    // the result would depend on the previous framing.
    camera.focus.target[0] = SCENE_CHARACTER_FOCUS_OFFSET;
    camera.focus.target[1] = SCENE_CHARACTER_FOCUS_HEIGHT;
    float visible = VisibleHeight(scene);
    // With no character shown, the heights stored last stay in force.
    if (UiCharModel* model = IPregameSceneSlotModel(scene, IPregameSceneShownSlot(scene))) {
        if (poll)
            CompositeUpdate();
        StoreHeights(scene, model);
    }
    camera.focus.target[0] = 0;
    // For a character 70 high, a visible height of 60 gives a focus at 40 and one of 80 gives 35,
    // in the character preset.
    camera.focus.target[1] = UiPregameCameraHeightTarget(camera, visible);
}

void PregameSceneDrag(CPregameScene* scene, float dx, float dy, uint32_t held) {
    UiPregameCameraDrag(&scene->camera, dx, dy, held);
}

void PregameSceneWheel(CPregameScene* scene, int32_t delta) {
    UiPregameCameraWheel(&scene->camera, delta);
}

void PregameSceneUpdate(CPregameScene* scene, float seconds) {
    if (UiCharModel* shown = IPregameSceneSlotModel(scene, IPregameSceneShownSlot(scene))) {
        float pair[2], height;
        UiCharModelGetHeights(shown, pair, &height);
        // From a stored 70, a height of 70.8 is ignored and 71.5 frames anew. While a model
        // reports zeros, StoreHeights keeps putting 70 back, so the difference remains and the
        // framing is tried again on each update until real heights arrive.
        if (std::fabs(height - scene->camera.height) > SCENE_REFRAME_HEIGHT_CHANGE) {
            IPregameScenePlaceMarker(scene, shown);
            PregameSceneFrame(scene, true);
        }
    }
    if (scene->sun)
        SetSun(scene->sun);
    // Runs after the reframing, so the smoothers head for the new targets in this same frame.
    UiPregameCameraStep(&scene->camera, seconds);
    CompositeUpdate();
    ModelTick(seconds);
    PostProcSetBloom(SCENE_BLOOM, 1);
    PostProcEffectUpdate(seconds);
    // Every slot's model is updated, not just the shown one, and the models gathered are assigned
    // to the light zone.
    for (uint32_t i = 0; i < scene->m_charSlots.Count(); ++i) {
        if (UiCharModel* model = scene->m_charSlots[i].model)
            UiCharModelUpdate(model, seconds, &scene->drawList);
    }
    if (scene->drawList.Count())
        GrModelsSetLightZone(scene->drawList.Count(), scene->drawList.Ptr(), scene->lightZone);
    // PregameSceneDraw fills the same list; left full, it would draw the characters of all slots.
    scene->drawList.SetCount(0);
}

void PregameSceneDraw(CPregameScene* scene, float seconds) {
    scene->swayTime += seconds;
    float t = scene->swayTime;
    // Two sines of different rates turn the wind about; normalising keeps its strength near 5.6.
    // The phase keeps the vector from being zero at t = 0, when there would be no direction to
    // normalise.
    Vec3 sway = {std::sin(2.223f * t), std::sin(3.223f * t + 0.1243123f), 0};
    MathNormalizeFast3(&sway);
    const float wind[3] = {SCENE_SWAY_SCALE * sway.x, SCENE_SWAY_SCALE * sway.y, SCENE_SWAY_SCALE * sway.z};
    ModelSetWindVector(wind);

    UiPregamePose pose = UiPregameCameraPose(scene->camera, scene->spot, false);
    scene->eye = pose.eye;
    scene->focus = pose.focus;
    Vec3 facing = Unit(Sub(pose.focus, pose.eye));
    SndSetListener(SndVector{pose.eye.x, pose.eye.y, pose.eye.z}, SndVector{facing.x, facing.y, facing.z});
    GrDeviceValidate(nullptr);
    FrameSetModelCamera(scene->frame, scene->camera.fov.value, PREGAME_SCENE_FAR_PLANE, FovType());
    HGrTexture target = PostProcGetRenderTarget(SCENE_EFFECT_TARGET);
    // The effect model samples this render target, so the texture is bound again only when the
    // handle changes. Without a target the effect model is not animated or drawn below.
    if (target != scene->renderTarget) {
        scene->renderTarget = target;
        if (scene->models[PREGAME_MODEL_EFFECT])
            ModelSetTexture(scene->models[PREGAME_MODEL_EFFECT], SCENE_EFFECT_TEXTURE_SLOT, target);
    }
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, pose.eye, pose.focus, SCENE_UP);
    // The point at the middle of the screen and the ray from the eye through it, handed over
    // before the models are animated so that they work with this frame's view.
    GrVec3 viewPoint = GrTransformScreenToWorld(0, 0, 0);
    Vec3 viewRay = Unit(Sub(viewPoint, pose.eye));
    ModelViewSet(viewPoint.x, viewPoint.y, viewPoint.z, viewRay.x, viewRay.y, viewRay.z);

    Animate(scene->models[PREGAME_MODEL_LANDSCAPE], seconds, &scene->drawList);
    if (scene->renderTarget)
        Animate(scene->models[PREGAME_MODEL_EFFECT], seconds, &scene->effectList);
    Animate(scene->models[PREGAME_MODEL_SCENERY_1], seconds, &scene->drawList);
    Animate(scene->models[PREGAME_MODEL_SCENERY_2], seconds, &scene->drawList);
    Animate(scene->models[RichGround() ? PREGAME_MODEL_GROUND_RICH : PREGAME_MODEL_GROUND_PLAIN], seconds,
            &scene->drawList);
    // Drawing goes by the selected slot itself, whereas framing asks IPregameSceneShownSlot. The
    // platform and the marker appear only together with a character.
    if (UiCharModel* shown = IPregameSceneSlotModel(scene, scene->m_selectedSlot)) {
        Animate(scene->models[PREGAME_MODEL_PLATFORM], seconds, &scene->drawList);
        Animate(scene->models[PREGAME_MODEL_MARKER], seconds, &scene->drawList);
        UiCharModelAppendModels(shown, &scene->drawList);
    }
    // Must come before the view is changed for the backdrop, so that these models keep the real
    // camera's view.
    if (scene->drawList.Count())
        GrModelsSetFrustum(scene->drawList.Count(), scene->drawList.Ptr());
    if (scene->effectList.Count())
        GrModelsSetFrustum(scene->effectList.Count(), scene->effectList.Ptr());

    // The backdrop stays at the horizon: it is seen from straight above the origin. A look-at
    // multiplies onto the slot, so the view starts afresh.
    uint32_t first = scene->drawList.Count();
    Animate(scene->models[PREGAME_MODEL_BACKDROP], seconds, &scene->drawList);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // Moving both points by the eye's x and y keeps the direction: an eye at (10, 70, -45) with
    // focus (10, -30, -45) becomes a look from (0, 0, -45) to (0, -100, -45).
    GrTransformLookAt(GR_TRANSFORM_VIEW, GrVec3{0, 0, pose.eye.z},
                      GrVec3{pose.focus.x - pose.eye.x, pose.focus.y - pose.eye.y, pose.focus.z}, SCENE_UP);
    // Only the entries the backdrop added get this view: if 12 were listed before it, the call
    // starts at index 12.
    if (scene->drawList.Count() > first)
        GrModelsSetFrustum(scene->drawList.Count() - first, scene->drawList.Ptr() + first);

    // Without post-processing started the scene is drawn straight.
    PostProcRender(&scene->drawList, scene->effectList, true, SCENE_HAZE_COLOR);
    // Both lists persist between frames and are only appended to, so they must be emptied here or
    // this frame's models would be drawn again in the next.
    scene->drawList.SetCount(0);
    scene->effectList.SetCount(0);
}
