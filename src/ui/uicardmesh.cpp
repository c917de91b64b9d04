// The shared card frame of uicardmesh.h.
#include "ui/uicardmesh.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmem.h"
#include "ui/uicardart.h"

namespace {

// The corner pieces are L-shaped: an outer edge on OUTER, an inner edge on INNER, and the ends
// that join the next corner at JOIN, all measured from the centre along x and y.
const float MESH_OUTER = 0.1945f;
const float MESH_INNER = 0.17f;
const float MESH_JOIN = 0.0913f;
// The inner edge stands a little towards the camera, so that the frame reads as a bevel.
const float MESH_OUTER_Z = 0.0f;
const float MESH_INNER_Z = -0.015f;
// Keeps the texture coordinates between 0.0005 and 0.9995, just inside the art's edges.
const float MESH_TEX_MARGIN = 0.0005f;

const uint32_t MESH_FRAME_ART = 164307;
const uint32_t MESH_FRAME_TEXTURE_FLAGS = 0;
const uint32_t MESH_GLOW_TEXTURE_FLAGS = 16;
const uint32_t MESH_LAYER_OPS[2] = {0, 3};
const uint32_t MESH_LAYER_FLAGS[2] = {100, 3584};
const uint32_t MESH_MATERIAL_FLAGS = 384;
const uint32_t MESH_SORT = 1;

// The corner's signs along x and y.
const float CORNER_SIGN[UI_CARD_MESH_GROUPS][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

// The six vertices of one corner, in this order.
enum CornerVertex : uint16_t { OUTER_CORNER, OUTER_X, OUTER_Y, INNER_CORNER, INNER_X, INNER_Y, CORNER_VERTICES };

// The model that instances are made from. It exists from the first successful acquire until the
// last release.
HGrModel s_shared;
// Counts the acquires not yet released. Neither variable is locked, so acquire and release must
// not run at the same time on different threads.
uint32_t s_instances;

// Takes `x` and `y` as positive distances from the centre and mirrors them into the group's
// corner. The texture coordinate comes from the signed position, so each corner shows its own part
// of the art: the outer corner of group 0 gets 0.0005 for both `u` and `v`.
UiCardMeshVertex MakeVertex(uint32_t group, float x, float y, float z) {
    float sx = CORNER_SIGN[group][0];
    float sy = CORNER_SIGN[group][1];
    float span = 1 - 2 * MESH_TEX_MARGIN;
    UiCardMeshVertex vertex = {sx * x, sy * y, z, int32_t(group), 0, 0, -1, 0, 0};
    vertex.u = MESH_TEX_MARGIN + (vertex.x / MESH_OUTER * 0.5f + 0.5f) * span;
    vertex.v = MESH_TEX_MARGIN + (0.5f - vertex.y / MESH_OUTER * 0.5f) * span;
    return vertex;
}

// Vertices are stored six to a group, so INNER_X of group 2 is 2 * 6 + 4 = 16.
uint16_t At(uint32_t group, CornerVertex vertex) {
    return uint16_t(group * CORNER_VERTICES + vertex);
}

// Expects the corners in order round the quad, splits it along a to c and advances `count` by six.
// The caller must leave room in `indices`.
void AddQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t* indices, uint32_t* count) {
    const uint16_t quad[6] = {a, b, c, a, c, d};
    for (uint16_t index : quad)
        indices[(*count)++] = index;
}

HGrTexture GlowTexture() {
    const Coord2u dims(UI_CARD_GLOW_SIZE, UI_CARD_GLOW_SIZE);
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    // The cast views the level as a fixed array, so `dims` and the four-byte format must stay in
    // step with UI_CARD_GLOW_SIZE.
    UiCardGlowTexels(*reinterpret_cast<uint32_t(*)[UI_CARD_GLOW_SIZE * UI_CARD_GLOW_SIZE]>(image[0]));
    HGrTexture texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, dims, 1, MESH_GLOW_TEXTURE_FLAGS);
    // The image may be freed only after the texture has been created from it.
    MemFree(image);
    return texture;
}

HGrModel CreateShared() {
    UiCardMeshVertex vertices[UI_CARD_MESH_VERTICES];
    uint16_t indices[UI_CARD_MESH_INDICES];
    UiCardMeshGeometry(vertices, indices);
    const uint32_t oneEach[UI_CARD_MESH_GROUPS] = {1, 1, 1, 1};
    // Each group has one placement of its own, which lets the four corners move separately.
    const uint32_t placements[UI_CARD_MESH_GROUPS] = {0, 1, 2, 3};
    HGrGeoset geoset = GrGeosetCreateGrouped(UI_CARD_MESH_VERTICES, UI_CARD_MESH_FVF, vertices, UI_CARD_MESH_INDICES,
                                             indices, UI_CARD_MESH_GROUPS, oneEach, UI_CARD_MESH_GROUPS, placements, 0);
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(MESH_FRAME_ART, art);
    HGrTexture textures[2] = {GrTextureCreateFromFile(art, MESH_FRAME_TEXTURE_FLAGS), GlowTexture()};
    HGrMaterial material = GrMaterialCreate(2, textures, MESH_LAYER_OPS, MESH_LAYER_FLAGS, nullptr, nullptr,
                                            MESH_MATERIAL_FLAGS, MESH_SORT);
    // A missing geoset or material yields null, and the handles below are closed in either case.
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    HandleCloseSafe(textures[0]);
    HandleCloseSafe(textures[1]);
    return model;
}

}  // namespace

// Four corners of two quads give 48 indices and the four joining edges 24 more, 72 in all.
// Mirroring reverses the winding in groups 0 and 3 against 1 and 2, so culling by winding would
// drop part of the frame.
void UiCardMeshGeometry(UiCardMeshVertex (&vertices)[UI_CARD_MESH_VERTICES],
                        uint16_t (&indices)[UI_CARD_MESH_INDICES]) {
    uint32_t count = 0;
    for (uint32_t g = 0; g < UI_CARD_MESH_GROUPS; ++g) {
        UiCardMeshVertex* corner = &vertices[g * CORNER_VERTICES];
        corner[OUTER_CORNER] = MakeVertex(g, MESH_OUTER, MESH_OUTER, MESH_OUTER_Z);
        corner[OUTER_X] = MakeVertex(g, MESH_JOIN, MESH_OUTER, MESH_OUTER_Z);
        corner[OUTER_Y] = MakeVertex(g, MESH_OUTER, MESH_JOIN, MESH_OUTER_Z);
        corner[INNER_CORNER] = MakeVertex(g, MESH_INNER, MESH_INNER, MESH_INNER_Z);
        corner[INNER_X] = MakeVertex(g, MESH_JOIN, MESH_INNER, MESH_INNER_Z);
        corner[INNER_Y] = MakeVertex(g, MESH_INNER, MESH_JOIN, MESH_INNER_Z);
        // The L of the corner: its arm along x, then its arm along y.
        AddQuad(At(g, OUTER_X), At(g, OUTER_CORNER), At(g, INNER_CORNER), At(g, INNER_X), indices, &count);
        AddQuad(At(g, OUTER_CORNER), At(g, OUTER_Y), At(g, INNER_Y), At(g, INNER_CORNER), indices, &count);
    }
    // The four edges join neighbouring corners and stretch as the corners move apart.
    const uint32_t alongX[2][2] = {{0, 1}, {2, 3}};
    // The edges add no vertices: each quad borrows the join ends of two groups, here the top pair
    // and then the bottom one.
    for (const auto& pair : alongX)
        AddQuad(At(pair[0], OUTER_X), At(pair[1], OUTER_X), At(pair[1], INNER_X), At(pair[0], INNER_X), indices,
                &count);
    const uint32_t alongY[2][2] = {{0, 2}, {1, 3}};
    for (const auto& pair : alongY)
        AddQuad(At(pair[0], OUTER_Y), At(pair[1], OUTER_Y), At(pair[1], INNER_Y), At(pair[0], INNER_Y), indices,
                &count);
    ASSERT(count == UI_CARD_MESH_INDICES);
}

// Gives the point for one corner group, pulled in from the matching corner of `rect` by the inset.
// Group 0 yields x1 plus the inset and y2 minus it, following the signs the mesh was built with.
Vec3 UiCardMeshCorner(const MathRect& rect, uint32_t group) {
    ASSERT(group < UI_CARD_MESH_GROUPS);
    float x = CORNER_SIGN[group][0] < 0 ? rect.x1 + UI_CARD_MESH_CORNER_INSET : rect.x2 - UI_CARD_MESH_CORNER_INSET;
    float y = CORNER_SIGN[group][1] > 0 ? rect.y2 - UI_CARD_MESH_CORNER_INSET : rect.y1 + UI_CARD_MESH_CORNER_INSET;
    return Vec3{x, y, 0};
}

// Builds the shared model on first use. A failed build leaves it null and uncounted, so the next
// call tries again. Pass each instance to UiCardMeshRelease exactly once.
HGrModel UiCardMeshAcquire() {
    if (!s_shared)
        s_shared = CreateShared();
    if (!s_shared)
        return nullptr;
    ++s_instances;
    return GrModelCreateFromModel(s_shared);
}

void UiCardMeshRelease(HGrModel instance) {
    if (!instance)
        return;
    HandleClose(instance);
    ASSERT_MSG(s_instances, "s_cardCount");
    // Tests the count again so that a stray release cannot wrap it from 0 to 4294967295. With two
    // instances out, the first release leaves 1 and keeps the shared model; the second closes it,
    // and a later acquire builds a new one.
    if (s_instances && !--s_instances) {
        HandleClose(s_shared);
        s_shared = nullptr;
    }
}
