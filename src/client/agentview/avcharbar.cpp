// Implements avcharbar.h.
#include "client/agentview/avcharbar.h"

#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"

namespace {

const uint32_t BAR_TEXTURE_FILE = 95099;
const uint32_t MARKER_TEXTURE_FILE = 104587;
const uint32_t BAR_TEXTURE_FLAGS = 0;
// The bar's first stage draws the fill from the first coordinate set, the second darkens or
// brightens it by the mode from the second set.
const uint32_t BAR_OPS[2] = {GR_TEXOP_LOAD, 7};
const uint32_t BAR_LAYER_FLAGS[2] = {0x42, 0x42};
const int32_t BAR_COORDINATE_SETS[2] = {0, 1};
// The marker's index list winds the opposite way to the bar's, and both materials use these flags,
// so disabled culling is what lets either be seen whichever way it winds.
const uint32_t BAR_MATERIAL_FLAGS = GR_MATERIAL_WAIT_TEXTURES | GR_MATERIAL_DISABLE_CULLING;
const uint32_t BAR_MATERIAL_SORT = GR_SORT_DEFAULT;
// The mask is 0x100 + 0x80 + 0x10 and so contains TARGET_BIT: a targeted character gets the
// selected bar together with the marker.
const uint32_t BAR_SELECT_BITS = 0x190;
const uint32_t TARGET_BIT = 0x80;

// Bar geometry in bar units and its texture layout in texels of a 256 x 128 picture of 32-texel rows.
const float BAR_LENGTH = 27.0f;
const float BAR_HALF_WIDTH = 1.5f;
const float TEXTURE_WIDTH = 256.0f;
const float TEXTURE_HEIGHT = 128.0f;
// 252 is 256 less a margin of 2 texels at both ends, as 28 is 32 less the same margins. The
// margins keep texture filtering from picking up the neighbouring rows.
const float TEXTURE_USED_WIDTH = 252.0f;
const float TEXTURE_MARGIN = 2.0f;
const float TEXTURE_ROW = 32.0f;
const float TEXTURE_ROW_USED = 28.0f;
// Rows 2 and 3 serve the first coordinate set, v 66/128 to 94/128 when filled and 98/128 to
// 126/128 when empty. Rows 0 and 1 serve the second set and are chosen by the mode.
const float ROW_FILLED = 2;
const float ROW_EMPTY = 3;
// Caps are a sixty-third of the bar, halved while the fill is narrower than both.
const float CAP = 1.0f / 63.0f;
const float FOLLOW_STEP = 0.005f;

const float BAR_RISE = 16.0f;
const float SELECTED_SCALE = 2.25f;
// The marker reaches 4 * 1.5 = 6 units below its centre, which sinks to 29 - 2.5 = 26.5, so its
// lowest edge is 20.5 above the top. The selected bar ends at 16 + 1.5 * 2.25 = 19.375, so the two
// do not overlap; check this when changing a rise or a scale.
const float MARKER_RISE = 29.0f;
const float MARKER_BOB = 2.5f;
const float MARKER_SCALE = 1.5f;
const float MARKER_SPIN_RATE = 8.0f;
const float TWO_PI = 6.28318530718f;

// Corner numbers are bit pairs, as Build writes them: bit 0 is the end of the quad, bit 1 its
// bottom edge.
const uint16_t QUAD_INDICES[6] = {0, 2, 1, 1, 2, 3};
const uint16_t MARKER_INDICES[6] = {0, 1, 2, 2, 1, 3};
const float MARKER_VERTICES[4][CHAR_BAR_VERTEX_FLOATS] = {
    {0, -4, 4, 0.5f, 0, 0, 0}, {0, 4, 4, 1, 0, 0.5f, 0}, {0, -4, -4, 0.5f, 1, 0, 1}, {0, 4, -4, 1, 1, 0.5f, 1}};

// Filled by AvCharBarStartup and emptied by AvCharBarShutdown, which own both handles. The one
// angle is read by every bar's Draw, so the markers bob in step.
struct BarShared {
    HGrMaterial material = nullptr;
    HGrModel marker = nullptr;
    float markerAngle = 0;
};

BarShared s_shared;

// Bar and marker share this layout, which has to agree with CHAR_BAR_VERTEX_FLOATS: three position
// floats and two texture coordinate pairs.
uint32_t VertexFormat() {
    return GrFvfMake(0, 2, 0, nullptr);
}

HGrTexture LoadBarTexture(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, BAR_TEXTURE_FLAGS);
}

// Places the world transform at `origin` scaled by `scale`: the first axis faces the camera,
// along runs to the camera's right (the bar fills from the left), across up.
void FaceCamera(const Vec2& f, const Vec3& origin, float scale) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, GrAxis{-f.x * scale, f.y * scale, 0, origin.x},
                            GrAxis{-f.y * scale, -f.x * scale, 0, origin.y}, GrAxis{0, 0, -scale, origin.z});
}

}  // namespace

CharHealthBar::CharHealthBar() {
    ASSERT_MSG(s_shared.material, "s_material");
    ASSERT_MSG(s_shared.marker, "s_modelPointer");
    m_geometry = GrDynasetCreate(VertexFormat(), 0);
    uint16_t* indices = GrDynasetLockIndices(m_geometry, CHAR_BAR_VERTICES / 4 * 6);
    // The indices are written once, as the bar keeps its four quads even when some have no length.
    // Quad 1, for example, gets 4, 6, 5, 5, 6, 7.
    for (uint32_t quad = 0; quad < CHAR_BAR_VERTICES / 4; ++quad) {
        for (uint32_t i = 0; i < 6; ++i)
            indices[quad * 6 + i] = uint16_t(quad * 4 + QUAD_INDICES[i]);
    }
    GrDynasetUnlockIndices(m_geometry);
    HGrGeometry geometry = m_geometry;
    m_bar = GrModelCreate(1, &geometry, &s_shared.material, nullptr, nullptr);
    m_marker = GrModelCreateFromModel(s_shared.marker);
    // Comes last because it locks the vertices of m_geometry; it gives a full, plain bar from the
    // members' initial values.
    Build();
}

CharHealthBar::~CharHealthBar() {
    HandleCloseSafe(m_marker);
    HandleCloseSafe(m_bar);
    HandleCloseSafe(m_geometry);
}

void CharHealthBar::SetColor(uint32_t argb) {
    GrModelSetColor(m_bar, &argb);
    GrModelSetColor(m_marker, &argb);
}

// The step is measured from the value last shown, not the last one passed in, so slow changes add
// up until they are drawn. Nothing is clamped here: the caller has to keep the gauge within 0..1.
void CharHealthBar::Follow(float gauge) {
    // The shown health comes from the server: a gauge that is no number leaves the bar as it is.
    if (!std::isfinite(gauge) || (std::fabs(gauge - m_value) < FOLLOW_STEP && !(gauge == 0 && m_value != 0)))
        return;
    m_value = gauge;
    Build();
}

// Rewrites all 16 vertices from m_value and m_mode, so it must run after either changes.
void CharHealthBar::Build() {
    float g = m_value;
    // A cap is 252 / 63 = 4 texels long. Below 2/63 (about 0.032) the two caps share the fill and
    // the middle vanishes: at 0.02 each is 0.01 long. At 0 the three filled quads have no length.
    float e = g < 2 * CAP ? g / 2 : CAP;
    // The right cap starts at g - e on the bar but at 1 - e in the texture, so the fill keeps its
    // end piece at any fraction: at 0.5 it samples texels 250 to 254.
    struct Quad {
        float start, textureStart, length, row;
    } quads[4] = {
        {0, 0, e, ROW_FILLED}, {e, e, g - 2 * e, ROW_FILLED}, {g - e, 1 - e, e, ROW_FILLED}, {g, g, 1 - g, ROW_EMPTY}};
    float v2 = (TEXTURE_ROW * float(m_mode) + TEXTURE_MARGIN) / TEXTURE_HEIGHT;
    for (uint32_t q = 0; q < 4; ++q) {
        const Quad& quad = quads[q];
        float u1 = (quad.textureStart * TEXTURE_USED_WIDTH + TEXTURE_MARGIN) / TEXTURE_WIDTH;
        // The second set follows the place on the bar rather than the texture start, so its
        // picture runs unbroken across the caps and the fraction.
        float u2 = (quad.start * TEXTURE_USED_WIDTH + TEXTURE_MARGIN) / TEXTURE_WIDTH;
        float width = quad.length * TEXTURE_USED_WIDTH / TEXTURE_WIDTH;
        float v1 = (TEXTURE_ROW * quad.row + TEXTURE_MARGIN) / TEXTURE_HEIGHT;
        float height = TEXTURE_ROW_USED / TEXTURE_HEIGHT;
        float along = quad.start * BAR_LENGTH - BAR_LENGTH / 2;
        float alongEnd = (quad.start + quad.length) * BAR_LENGTH - BAR_LENGTH / 2;
        for (uint32_t corner = 0; corner < 4; ++corner) {
            bool end = corner & 1, bottom = corner & 2;
            float* vertex = m_vertices[q * 4 + corner];
            vertex[0] = 0;
            vertex[1] = end ? alongEnd : along;
            vertex[2] = bottom ? -BAR_HALF_WIDTH : BAR_HALF_WIDTH;
            vertex[3] = u1 + (end ? width : 0);
            vertex[4] = v1 + (bottom ? height : 0);
            vertex[5] = u2 + (end ? width : 0);
            vertex[6] = v2 + (bottom ? height : 0);
        }
    }
    void* target = GrDynasetLockVertices(m_geometry, CHAR_BAR_VERTICES);
    std::memcpy(target, m_vertices, sizeof(m_vertices));
    // The bounds can stay fixed because fill and rest together cover the whole length at any
    // fraction.
    GrDynasetUnlockVertices(m_geometry, {0, -BAR_LENGTH / 2, -BAR_HALF_WIDTH}, {0, BAR_LENGTH / 2, BAR_HALF_WIDTH});
}

void CharHealthBar::Draw(const Vec3& top, const Vec2& forward, uint32_t selectBits, TArray<HGrModel>* models) {
    uint32_t mode = (selectBits & BAR_SELECT_BITS) ? CHAR_BAR_SELECTED : CHAR_BAR_PLAIN;
    if (mode != m_mode) {
        m_mode = mode;
        Build();
    }
    // FaceCamera overwrites the world transform, so the caller's is saved here and restored by the
    // pop at the end.
    GrTransformPush(GR_TRANSFORM_WORLD);
    FaceCamera(forward, {top.x, top.y, top.z - BAR_RISE}, mode == CHAR_BAR_SELECTED ? SELECTED_SCALE : 1.0f);
    GrModelSetTransform(m_bar, 0);
    // The list gets a handle of its own, which its receiver must close; the bar keeps m_bar for
    // later frames.
    models->Add(HandleDuplicate(m_bar));
    if (selectBits & TARGET_BIT) {
        // The rise swings between 26.5 and 31.5 units above the top.
        float rise = MARKER_RISE - MARKER_BOB * std::sin(s_shared.markerAngle);
        FaceCamera(forward, {top.x, top.y, top.z - rise}, MARKER_SCALE);
        GrModelSetTransform(m_marker, 0);
        models->Add(HandleDuplicate(m_marker));
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void AvCharBarStartup() {
    ASSERT_MSG(!s_shared.material, "!s_material");
    HGrTexture barTexture = LoadBarTexture(BAR_TEXTURE_FILE);
    const HGrTexture barTextures[2] = {barTexture, barTexture};
    s_shared.material = GrMaterialCreate(2, barTextures, BAR_OPS, BAR_LAYER_FLAGS, BAR_COORDINATE_SETS, nullptr,
                                         BAR_MATERIAL_FLAGS, BAR_MATERIAL_SORT);
    HandleClose(barTexture);
    HGrTexture markerTexture = LoadBarTexture(MARKER_TEXTURE_FILE);
    // With one layer, just the first entries of BAR_OPS and BAR_LAYER_FLAGS apply.
    HGrMaterial markerMaterial = GrMaterialCreate(1, &markerTexture, BAR_OPS, BAR_LAYER_FLAGS, nullptr, nullptr,
                                                  BAR_MATERIAL_FLAGS, BAR_MATERIAL_SORT);
    HandleClose(markerTexture);
    HGrGeometry quad = GrGeosetCreate(4, VertexFormat(), MARKER_VERTICES, 6, MARKER_INDICES, 0);
    s_shared.marker = GrModelCreate(1, &quad, &markerMaterial, nullptr, nullptr);
    HandleClose(quad);
    HandleClose(markerMaterial);
    s_shared.markerAngle = 0;
}

void AvCharBarShutdown() {
    ASSERT_MSG(s_shared.material, "s_material");
    ASSERT_MSG(s_shared.marker, "s_modelPointer");
    HandleClose(s_shared.marker);
    HandleClose(s_shared.material);
    // Clearing the handles lets AvCharBarStartup pass its assert again and makes a bar constructed
    // too late fail its own.
    s_shared = {};
}

void AvCharSpinMarker(float elapsed) {
    // The angle is a running sum, so a single NaN or infinity would spoil it for good.
    if (!std::isfinite(elapsed))
        return;
    s_shared.markerAngle = std::fmod(s_shared.markerAngle + MARKER_SPIN_RATE * elapsed, TWO_PI);
    // fmod keeps the sign of its first operand, so a negative elapsed time can leave a negative
    // angle; one turn more brings it back into range.
    if (s_shared.markerAngle < 0)
        s_shared.markerAngle += TWO_PI;
}

float AvCharMarkerAngle() {
    return s_shared.markerAngle;
}
