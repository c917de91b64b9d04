// Post-processing's drawing of postprocrender.h: the render targets, the pass meshes and models,
// and the frame's sequence of passes.
#include "engine/services/postproc/postprocrender.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/services/postproc/postproc.h"
#include "engine/services/postproc/postprocmat.h"

namespace {

const uint32_t CAP_RENDER_TARGET_TEXTURES = 0x80000;
const uint32_t CAP_ANY_TEXTURE_SIDE = 0x4000;
// Never defined by the back end: reads as clear, so it never turns post-processing off.
const uint32_t CAP_UNDEFINED = 0x200;
const uint32_t MIN_VIDEO_MEMORY = 0x2000000;
const uint32_t PASS_MATERIAL_FLAGS = 992;
// Counts vertices along a side, not cells: 40 vertices make 39 cells. The square of it must stay
// within 65536, since CreateGrid numbers vertices with 16-bit indices; 40 x 40 gives 1600.
const uint32_t GRID_SIDE = 40;
const float BLOOM_THRESHOLD = 0.001953125f;
const float PI = 3.14159265f;

// Draw modes of GrDeviceDraw for the scene, a pass and the overlay.
const uint32_t DRAW_SCENE = 0;
const uint32_t DRAW_PASS = 1;
const uint32_t DRAW_OVERLAY = 2;

// Each slot caches one model in s_render.passes, so passes with slots of their own do not displace
// each other's materials from frame to frame. SLOT_COMPOSITE is shared by the two bloom materials,
// the saturation and the tint, and swaps its material when the choice changes. Values must stay
// below POSTPROC_PASS_SLOTS.
enum EPassSlot : uint32_t {
    SLOT_COMPOSITE = 0,
    SLOT_WAVE = 1,
    SLOT_BLUR_HORIZONTAL = 2,
    SLOT_BLUR_VERTICAL = 3,
    SLOT_COPY = 6,
    SLOT_DOWNSAMPLE = 8,
    SLOT_MOTION_BLUR = 10,
};

// Indexes both CONSTANT_NAMES and RenderState::constants, so an entry added here needs its name at
// the same place in the table. CONSTANTS stays last, as the count.
enum EConstant {
    CONST_BLOOM_AMOUNT,
    CONST_BLUR_PARAMS,
    CONST_DISTORT_AFT,
    CONST_MOTION_BLUR,
    CONST_LEVELS,
    CONST_SATURATION,
    CONST_SCREEN_DIMS_INV,
    CONST_TINT_COLOR,
    CONST_TINT_COLOR_COMP,
    CONST_TRANSFER_AMOUNT,
    CONSTANTS
};
const char* const CONSTANT_NAMES[CONSTANTS] = {
    "BloomAmount",
    "BlurParams",
    "DistortAFT",
    "MotionBlur",
    "Levels",
    "PostProcSaturation",
    "ScreenDimsInv",
    "PostProcTintColor",
    "PostProcTintColorComp",
    "TransferAmount",
};

// The cached model of one pass slot, with the inputs it was built from. PostProcGetPassModel
// compares those inputs with the ones asked for to decide whether the model can be reused.
struct PassModel {
    HGrModel model = nullptr;
    // Compared by address, not by content, so changed data behind the same pointer would not be
    // noticed.
    const void* blob = nullptr;
    bool grid = false;
    // Kept for comparison only: PostProcShutdown closes the model but not these, because the
    // targets are closed through RenderState::targets.
    HGrTexture textures[2] = {nullptr, nullptr};
};

// All state kept between frames. The default values describe post-processing before its start, and
// PostProcShutdown returns to them by assigning a fresh object once the handles are closed.
struct RenderState {
    bool initialised = false;
    // Either zero or all ones; PostProcRender masks the frame's passes with it, so zero turns
    // every pass off.
    uint32_t supported = 0;
    HGrTexture targets[POSTPROC_TARGETS] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    // The device's count when the targets were last found usable. A different count makes
    // PostProcRenderTargetsReady validate them again even at an unchanged size.
    uint32_t resetCount = 0;
    // One bit per target index: bit 3, value 8, asks for target 3.
    uint32_t needed = 0;
    // Set when the targets could not be made, and then keeps PostProcRenderTargetsReady from
    // trying again each frame until PostProcInit or PostProcShutdown clears it.
    bool failed = false;
    // What UseTarget last set on the device, null for the back buffer. It must agree with the
    // device, or UseTarget would skip a change that is needed.
    HGrTexture activeTarget = nullptr;
    bool activeDepth = true;
    HGrGeoset quad = nullptr;
    HGrGeoset grid = nullptr;
    PassModel passes[POSTPROC_PASS_SLOTS];
    uint32_t constants[CONSTANTS] = {};
    // Made on the first frame that draws bloom without the passes, then reused with a new colour
    // each time.
    HGrModel brightnessQuad = nullptr;
};
RenderState s_render;

// Nulls the handle after closing it, so closing the same variable twice does nothing the second
// time.
void CloseHandle(HHandle* handle) {
    if (*handle)
        HandleClose(*handle);
    *handle = nullptr;
}

void FreeTargets() {
    for (HGrTexture& target : s_render.targets)
        CloseHandle(&target);
}

// Makes `target` current (null: the back buffer); the back buffer and the scene's target draw with
// the depth buffer, the passes without.
void UseTarget(HGrTexture target, bool depth) {
    // DrawPass asks for no depth even when its destination is target 0. Forcing it on for the back
    // buffer means the UseTarget(nullptr, true) at the end of a frame finds nothing left to change
    // after a composite.
    depth = depth || !target;
    if (target == s_render.activeTarget && depth == s_render.activeDepth)
        return;
    // The commands issued so far belong to the old target, so they are validated before the
    // switch.
    GrDeviceValidate(nullptr);
    GrDeviceSetRenderTarget(nullptr, target, depth);
    s_render.activeTarget = target;
    s_render.activeDepth = depth;
}

// Targets 1 and 2 get a quarter of each side, rounded down by the shift: 64 x 48 gives 16 x 12,
// and 6 x 4 gives 1 x 1.
Coord2u TargetDims(uint32_t index) {
    return index == 1 || index == 2 ? Coord2u{s_render.width >> 2, s_render.height >> 2}
                                    : Coord2u{s_render.width, s_render.height};
}

// Tries each existing target on the device and reports whether all of them validate, stopping at
// the first that does not. It sets targets directly rather than through UseTarget, so it must run
// while the back buffer is current.
bool ValidateTargets() {
    bool ok = true;
    for (uint32_t index : {3u, 4u, 1u, 2u}) {
        if (!s_render.targets[index])
            continue;
        GrDeviceValidate(nullptr);
        GrDeviceSetRenderTarget(nullptr, s_render.targets[index], false);
        if (!GrDeviceValidate(nullptr)) {
            ok = false;
            break;
        }
    }
    // Restores the back buffer with depth on success and failure alike, which is the state
    // activeTarget and activeDepth still record.
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    return ok;
}

// Brings every needed target to the current s_render.width and height, which the caller must have
// stored first, then validates them.
bool CreateTargets() {
    for (uint32_t index = 1; index < POSTPROC_TARGETS; ++index) {
        if (!(s_render.needed & 1u << index))
            continue;
        // A resize keeps the handle, so pass models cached with this texture still match in
        // PostProcGetPassModel.
        if (s_render.targets[index])
            GrTextureResizeTarget(s_render.targets[index], TargetDims(index), GR_FORMAT_XRGB8888);
        else
            s_render.targets[index] = GrTextureCreateTargetEx(TargetDims(index), GR_FORMAT_XRGB8888, false);
    }
    return ValidateTargets();
}

// A unit square of two triangles, 0-1-2 and 2-1-3, sharing the diagonal between vertices 1 and 2.
HGrGeoset CreateQuad() {
    const float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, indices, 0);
}

// The geoset takes both blocks over, so they are heap blocks of their own.
HGrGeoset CreateGrid() {
    const uint32_t cells = (GRID_SIDE - 1) * (GRID_SIDE - 1);
    float* vertices = static_cast<float*>(MemAlloc(sizeof(float) * 3 * GRID_SIDE * GRID_SIDE, 0, __FILE__, __LINE__));
    uint16_t* indices = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * 6 * cells, 0, __FILE__, __LINE__));
    for (uint32_t i = 0; i < GRID_SIDE; ++i) {
        for (uint32_t j = 0; j < GRID_SIDE; ++j) {
            float* vertex = vertices + 3 * (GRID_SIDE * i + j);
            // Dividing by 39 rather than 40 puts the last column at exactly 1, so the grid covers
            // the same unit square as the quad.
            vertex[0] = float(j) / (GRID_SIDE - 1);
            vertex[1] = float(i) / (GRID_SIDE - 1);
            vertex[2] = 0;
        }
    }
    uint16_t* cell = indices;
    for (uint32_t i = 0; i + 1 < GRID_SIDE; ++i) {
        for (uint32_t j = 0; j + 1 < GRID_SIDE; ++j, cell += 6) {
            // The cell's first corner, in rows of 40 vertices. Cell 0 gets the indices 0, 1, 40,
            // 40, 1, 41, the same winding as the quad. The loops stop one short of the last row
            // and column, which have no neighbour to join.
            const uint16_t k = uint16_t(GRID_SIDE * i + j);
            const uint16_t corners[6] = {k,
                                         uint16_t(k + 1),
                                         uint16_t(k + GRID_SIDE),
                                         uint16_t(k + GRID_SIDE),
                                         uint16_t(k + 1),
                                         uint16_t(k + GRID_SIDE + 1)};
            MemCopy(cell, corners, sizeof(corners));
        }
    }
    return GrGeosetCreate(GRID_SIDE * GRID_SIDE, GR_FVF_POSITION, vertices, 6 * cells, indices,
                          GR_GEOSET_TAKE_VERTICES | GR_GEOSET_TAKE_INDICES);
}

// Identity world, view and projection stored in the model with a view snapshot of them, the
// caller's transforms kept. With `orthoRect` the projection maps that rectangle onto the screen.
void SetIdentityTransforms(HGrModel model, const GrRect* orthoRect = nullptr) {
    for (int32_t transform : {GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW, GR_TRANSFORM_WORLD}) {
        GrTransformPush(transform);
        GrTransformIdentity(transform);
    }
    if (orthoRect)
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, *orthoRect, 1);
    // The model keeps these transforms, so it is drawn the same way whatever camera is current
    // later. They must be taken before the pops below bring the caller's back.
    GrModelSetTransform(model, 0);
    GrModelSetFrustum(model);
    for (int32_t transform : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION})
        GrTransformPop(transform, 1);
}

void SetConstant(EConstant constant, float x, float y, float z, float w) {
    const float value[4] = {x, y, z, w};
    GrDeviceSetConstant(nullptr, s_render.constants[constant], value);
}

void SetConstantAll(EConstant constant, float x) {
    SetConstant(constant, x, x, x, x);
}

// Draws one full-screen pass from target `source`, and `second` if given, into target `dest`.
// Index 0 is the back buffer, which has no texture: as `second` it means no second texture, as
// `dest` it draws to the screen. Constants the material reads must be set before the call.
void DrawPass(uint32_t slot, EPostProcMaterial material, uint32_t source, uint32_t second, uint32_t dest,
              bool grid = false) {
    const HGrTexture textures[2] = {s_render.targets[source], s_render.targets[second]};
    const PostProcPassMaterial& data = POSTPROC_PASS_MATERIALS[material];
    HGrModel model = PostProcGetPassModel(slot, data.bytes, data.data, second ? 2 : 1, textures, grid);
    UseTarget(s_render.targets[dest], false);
    GrDeviceDraw(nullptr, 1, &model, DRAW_PASS);
    GrDeviceValidate(nullptr);
}

void SetScreenDimsInv() {
    SetConstant(CONST_SCREEN_DIMS_INV, 1.0f / s_render.width, 1.0f / s_render.height, 0, 0);
}

// The previous frame (target 3), enlarged about the centre, blended over the new one.
void MotionBlur() {
    const PostProcOutputs& out = PostProcGetOutputs();
    float zoom = out.motion[1];
    SetScreenDimsInv();
    // The first two values are an offset and a scale that leave the centre in place: for zoom 1.5
    // they are 0.25 and 0.5, and 0.25 + 0.5 x 0.5 is 0.5 again. Zoom 1 gives 0 and 1, no
    // enlargement. The last value is the blend strength.
    SetConstant(CONST_MOTION_BLUR, (zoom - 1) * 0.5f, 2 - zoom, 0, out.motion[0]);
    DrawPass(SLOT_MOTION_BLUR, POSTPROC_MAT_MOTION_BLUR, POSTPROC_TARGET_SCENE, 0, 0);
}

// Shrinks the scene into target 1, then blurs back and forth between 1 and 2. Each round ends in
// target 1, which is where Composite reads the result.
void Blur() {
    SetScreenDimsInv();
    DrawPass(SLOT_DOWNSAMPLE, POSTPROC_MAT_DOWNSAMPLE, 3, 0, 1);
    Coord2u quarter = TargetDims(1);
    // The size of one texel of the quarter targets, not of the screen: 1/16 and 1/12 for a 64 x 48
    // back buffer.
    SetConstant(CONST_BLUR_PARAMS, 1.0f / quarter.x, 1.0f / quarter.y, 0, 1.0f);
    for (int round = 0; round < 2; ++round) {
        DrawPass(SLOT_BLUR_HORIZONTAL, POSTPROC_MAT_BLUR_HORIZONTAL, 1, 0, 2);
        DrawPass(SLOT_BLUR_VERTICAL, POSTPROC_MAT_BLUR_VERTICAL, 2, 0, 1);
    }
}

void SetColorConstants() {
    const PostProcOutputs& out = PostProcGetOutputs();
    SetConstantAll(CONST_SATURATION, PostProcPassConstant(out.color[1]));
    SetConstant(CONST_TINT_COLOR, out.tint[0], out.tint[1], out.tint[2], out.color[0]);
    // The complement of the tint with the same fourth value; a tint of 0.25 gives 0.75 here.
    SetConstant(CONST_TINT_COLOR_COMP, 1 - out.tint[0], 1 - out.tint[1], 1 - out.tint[2], out.color[0]);
}

// The composite of the scene (target 3) and the blurred bright parts (target 1) into the back buffer.
void Composite(uint32_t passes) {
    const PostProcOutputs& out = PostProcGetOutputs();
    SetConstantAll(CONST_BLOOM_AMOUNT, PostProcPassConstant(out.bloom));
    // A latched wave takes the whole composite: it sets the colour constants itself and returns,
    // so neither the bloom nor the colour materials below are drawn.
    if (out.latched & POSTPROC_LATCH_WAVE) {
        SetColorConstants();
        SetConstant(CONST_DISTORT_AFT, out.wave[0], out.wave[1] * PI, out.wave[2], 0);
        DrawPass(SLOT_WAVE, POSTPROC_MAT_WAVE, POSTPROC_TARGET_SCENE, 1, 0, true);
        return;
    }
    EPostProcMaterial material = out.bloomAddSmooth ? POSTPROC_MAT_SCREEN_BLOOM : POSTPROC_MAT_BLOOM;
    // The colour composite wins over screen-mode bloom: both cannot be drawn in one pass, and the
    // colour change is what the player would miss.
    if (passes & POSTPROC_PASS_COLOR) {
        material = out.color[0] <= 0 ? POSTPROC_MAT_SATURATION : POSTPROC_MAT_TINT;
        SetColorConstants();
    }
    DrawPass(SLOT_COMPOSITE, material, POSTPROC_TARGET_SCENE, 1, 0);
}

// Stands in for bloom when the passes cannot run, by appending a grey unit quad to the caller's
// scene. The quad stays owned by s_render and is closed by PostProcShutdown.
void AddBrightnessQuad(TArray<HGrModel>* scene) {
    const PostProcOutputs& out = PostProcGetOutputs();
    if (!s_render.brightnessQuad) {
        HGrTexture white = GrTextureCreateSolid(0xFFFFFFFF);
        const uint32_t op = 14;
        const uint32_t opWord = 26;
        HGrMaterial material = GrMaterialCreate(1, &white, &op, &opWord, nullptr, nullptr, PASS_MATERIAL_FLAGS, 15);
        s_render.brightnessQuad = GrBuildQuadModel(MathRect{0, 0, 1, 1}, 0, 0, material);
        // Maps the quad's 0 to 1 range onto the whole screen, independently of the scene's camera.
        const GrRect unitSquare = {0, 0, 1, 1};
        SetIdentityTransforms(s_render.brightnessQuad, &unitSquare);
        HandleClose(material);
        HandleClose(white);
    }
    float scale = out.bloomAddSmooth ? 0.125f : 0.25f;
    // Starts from mid grey, 128, and rises with bloom: 0.3 gives 0.3 x 0.25 x 255 + 128 = 147.125,
    // so 147, and 137 in screen mode. Bloom 8 would give 638 and is held at 255 below, so that it
    // cannot spill into the next byte.
    float level = MathFloor(out.bloom * scale * 255 + 128);
    uint32_t c = level >= 255 ? 255 : uint32_t(level);
    uint32_t color = c | c << 8 | c << 16 | c << 24;
    GrModelSetColor(s_render.brightnessQuad, &color);
    scene->Add(s_render.brightnessQuad);
}

}  // namespace

bool PostProcIsSupported() {
    uint32_t caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & ~CAP_UNDEFINED;
    return (caps & CAP_RENDER_TARGET_TEXTURES) && (caps & CAP_ANY_TEXTURE_SIDE) &&
           GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY) >= MIN_VIDEO_MEMORY;
}

// May be called again while running: the quad is kept, support is judged anew and an earlier
// failure to make the targets is forgotten.
void PostProcInit() {
    s_render.supported = 0;
    if (PostProcIsSupported()) {
        s_render.supported = ~0u;
        if (!s_render.quad)
            s_render.quad = CreateQuad();
        // Bits 1, 2 and 3, so targets 1, 2 and 3. They must be set before
        // PostProcRenderTargetsReady, which creates only the targets marked here.
        s_render.needed |= 2 | 4 | 8;
        s_render.failed = false;
        PostProcRenderTargetsReady();
        for (uint32_t i = 0; i < CONSTANTS; ++i)
            s_render.constants[i] = GrMaterialConstGet(CONSTANT_NAMES[i]);
    }
    // Set on an unsupported device too; `supported` alone decides whether passes are drawn.
    s_render.initialised = true;
}

void PostProcShutdown() {
    for (PassModel& pass : s_render.passes) {
        CloseHandle(&pass.model);
        pass = PassModel();
    }
    CloseHandle(&s_render.quad);
    CloseHandle(&s_render.grid);
    FreeTargets();
    PostProcResetBase();
    CloseHandle(&s_render.brightnessQuad);
    // Comes last, since it overwrites the handles: any not closed above would be lost.
    s_render = RenderState();
}

bool PostProcIsInitialised() {
    return s_render.initialised;
}

bool PostProcRenderTargetsReady() {
    // ValidateTargets changes the device's target behind UseTarget's back, so this may run only
    // with the back buffer current. PostProcRender leaves it so at the end of each frame.
    ASSERT_MSG(!s_render.activeTarget, "!s_activeRenderTarget");
    if (s_render.failed)
        return false;
    uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    uint32_t resetCount = GrDeviceGetFrameCount(nullptr);
    // A zero size stays unready on every call, not only on the one that saw it change.
    if (!width || !height) {
        // Storing the zero size makes the comparison below fail once the window has a real size
        // again, which leads to CreateTargets.
        s_render.width = width;
        s_render.height = height;
        return false;
    }
    if (width == s_render.width && height == s_render.height) {
        if (resetCount == s_render.resetCount)
            return true;
        // Same size but a new count: targets that still validate are kept, otherwise control falls
        // through to CreateTargets.
        if (ValidateTargets()) {
            s_render.resetCount = resetCount;
            return true;
        }
    }
    s_render.width = width;
    s_render.height = height;
    s_render.resetCount = resetCount;
    if (!CreateTargets()) {
        s_render.failed = true;
        FreeTargets();
        return false;
    }
    GrDevicePresent(nullptr);
    // Read again after the present, so that a change of the count during it is not taken for a
    // device reset on the next call.
    s_render.resetCount = GrDeviceGetFrameCount(nullptr);
    return true;
}

HGrTexture PostProcGetRenderTarget(uint32_t index) {
    return index < POSTPROC_TARGETS ? s_render.targets[index] : nullptr;
}

HGrModel PostProcGetPassModel(uint32_t slot, uint32_t blobSize, const void* blob, uint32_t textureCount,
                              const HGrTexture* textures, bool grid) {
    ASSERT_MSG(textureCount && textureCount <= 2, "texCount");
    ASSERT(slot < POSTPROC_PASS_SLOTS);
    PassModel& pass = s_render.passes[slot];
    HGrTexture second = textureCount > 1 ? textures[1] : nullptr;
    if (pass.model && pass.blob == blob && pass.grid == grid && pass.textures[0] == textures[0] &&
        pass.textures[1] == second)
        return pass.model;
    HGrMaterial material =
        GrMaterialCreateFromData(blobSize, blob, textureCount, textures, 0, nullptr, PASS_MATERIAL_FLAGS);
    // An existing model keeps its transforms and only gets the new material; a mesh and transforms
    // are set up on the slot's first use alone.
    if (pass.model) {
        GrModelSetMaterialAll(pass.model, material);
    } else {
        // The grid is made on first need, so a run without waves never allocates it.
        if (grid && !s_render.grid)
            s_render.grid = CreateGrid();
        HGrGeometry mesh = grid ? s_render.grid : s_render.quad;
        pass.model = GrModelCreate(1, &mesh, &material, nullptr, nullptr);
        SetIdentityTransforms(pass.model);
    }
    HandleClose(material);
    pass.blob = blob;
    pass.grid = grid;
    pass.textures[0] = textures[0];
    pass.textures[1] = second;
    return pass.model;
}

// Chooses between drawing the scene directly and drawing it through target 3. PostProcEffectUpdate
// must already have brought the outputs up to date for the frame.
void PostProcRender(TArray<HGrModel>* scene, const TArray<HGrModel>& overlay, bool clearColor, uint32_t color) {
    const PostProcOutputs& out = PostProcGetOutputs();
    // An overlay counts as a pass of its own, so it brings post-processing into play even when no
    // effect is active.
    uint32_t passes = out.passMask | (overlay.Count() ? POSTPROC_PASS_OVERLAY : 0);
    passes &= s_render.supported;
    uint32_t debugMode = GrDeviceGetDebugMode(nullptr);
    // The target check stands last because it may create textures and present; it runs only when
    // there are passes to draw and nothing else rules them out.
    if (!passes || debugMode > 1 || !GrDeviceGetMetric(nullptr, GR_METRIC_SHADER_LEVEL) ||
        !PostProcRenderTargetsReady())
        passes = 0;
    uint32_t clearFlags = GR_CLEAR_DEPTH | (clearColor ? GR_CLEAR_COLOR : 0);
    // The direct path never touches the targets and leaves `overlay` undrawn.
    if (!passes) {
        if (out.bloom > 0 && debugMode <= 1)
            AddBrightnessQuad(scene);
        GrDeviceClear(nullptr, clearFlags, &color);
        GrDeviceDraw(nullptr, scene->Count(), scene->Ptr(), DRAW_SCENE);
        GrDeviceValidate(nullptr);
        return;
    }
    // The scene goes straight into target 3 only without antialiasing and motion blur. Motion blur
    // still needs the previous frame from that texture, so the new scene must not overwrite it
    // first.
    if (!GrDeviceGetMetric(nullptr, GR_METRIC_ANTIALIAS) && !(passes & POSTPROC_PASS_MOTION_BLUR)) {
        UseTarget(s_render.targets[POSTPROC_TARGET_SCENE], true);
        GrDeviceClear(nullptr, clearFlags, &color);
        GrDeviceDraw(nullptr, scene->Count(), scene->Ptr(), DRAW_SCENE);
    } else {
        UseTarget(nullptr, true);
        GrDeviceClear(nullptr, clearFlags, &color);
        GrDeviceDraw(nullptr, scene->Count(), scene->Ptr(), DRAW_SCENE);
        if (passes & POSTPROC_PASS_MOTION_BLUR)
            MotionBlur();
        // The copy comes outside a sub-frame, after the scene's commands.
        GrDeviceValidate(nullptr);
        // After motion blur the copy includes the trail, so each frame feeds the next one.
        GrDeviceCopyToTexture(nullptr, s_render.targets[POSTPROC_TARGET_SCENE]);
    }
    if (passes & (POSTPROC_PASS_BLOOM | POSTPROC_PASS_COLOR)) {
        Blur();
        // Follows Blur, whose result in target 1 it combines with the scene.
        Composite(passes);
    } else if (passes & POSTPROC_PASS_OVERLAY) {
        SetScreenDimsInv();
        DrawPass(SLOT_COPY, POSTPROC_MAT_COPY, 3, 0, 0);
    }
    // Leaves the back buffer current with depth, as the overlay and the assertion in the next
    // PostProcRenderTargetsReady need.
    UseTarget(nullptr, true);
    if (overlay.Count()) {
        GrDeviceDraw(nullptr, overlay.Count(), const_cast<HGrModel*>(overlay.Ptr()), DRAW_OVERLAY);
        GrDeviceValidate(nullptr);
    }
}
