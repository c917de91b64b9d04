// The model numbers of atmodelnumber.h.
#include "ui/game/agenttext/atmodelnumber.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "engine/controls/ctltext.h"
#include "engine/gr/grgeoset.h"
#include "ui/game/agenttext/atmodelfloat.h"
#include "ui/uiicon.h"

namespace {

// Turns an amount into a model of textured quads that rises over an agent. On the create message
// the sign picks the spline, the digits become one geoset with a shared material, and a skill icon
// or a text line is added when asked for; Launch then places the result. Other messages go on to
// AtModelFloatProc. The nominal size grows as parts are added and must be final before Launch,
// which derives the frame's rectangle from it.
const uint32_t NUMBER_VERTEX_FORMAT = 257;
const float NUMBER_GLYPH_ADVANCE = 16;
const float NUMBER_GLYPH_SIDE = 32;
const float NUMBER_HEIGHT = 52;
const float NUMBER_ATLAS_CELL = 0.25f;
const uint32_t NUMBER_ATLAS_COLUMNS = 4;
const float NUMBER_ICON_GAP = 10;
const float NUMBER_ICON_SIDE = 32;
const float NUMBER_ICON_WIDTH = 42;
const uint32_t NUMBER_NO_IMAGE = 0xFFFFFFFF;
// Magnitudes from here up show only their lowest five digits.
const uint64_t NUMBER_FIVE_DIGITS = 10000;

const uint32_t NUMBER_TEXT_STYLE = 0x184200;
const uint32_t NUMBER_TEXT_FORMAT = 16;
const uint32_t NUMBER_TEXT_FRIENDLY = 0xFFFFFF00;
const uint32_t NUMBER_TEXT_HOSTILE = 0xFFFF8080;
const float NUMBER_TEXT_DROP = -20;

// Handed to GrGeosetCreate as raw vertices, so the fields and NUMBER_VERTEX_FORMAT must change
// together.
struct AtNumberVertex {
    float x, y, z;
    float u, v;
};

class CAtModelNumber : public CAtModelFloat {
public:
    using CAtModelFloat::CAtModelFloat;
    // Gives the icon's index back before the base destructor closes the model.
    ~CAtModelNumber() override {
        if (m_skillImage != NUMBER_NO_IMAGE)
            FrameImageListReleaseIndex(AtGetSkillIconList(), m_skillImage);
    }

    uint32_t m_skillId = 0;
    uint32_t m_skillImage = NUMBER_NO_IMAGE;
    uint32_t m_iconMode = 0;
};

// A source that is there and no enemy of the player.
bool AtNumberSourceIsFriendly(AgentId source) {
    // A zero or vanished source counts as not friendly, so its number looks the same as one from
    // an enemy.
    return source && AvValidate(source) && AvCharGetRelation(source) != CHAR_RELATION_HOSTILE;
}

// Two triangles over the quad `x0`..`x1`, 0..NUMBER_GLYPH_SIDE, textured from `texPos` over
// `texSize` with the texture's upper row at the quad's top edge.
void AtNumberAddQuad(float x0, float x1, Vec2 texPos, Vec2 texSize, AtNumberVertex* vertices, uint16_t* indices,
                     uint32_t quad) {
    const float u0 = texPos.x, u1 = texPos.x + texSize.x, vTop = texPos.y, vBottom = texPos.y + texSize.y;
    AtNumberVertex* corner = vertices + quad * 4;
    corner[0] = {x0, 0, 0, u0, vBottom};
    corner[1] = {x1, 0, 0, u1, vBottom};
    corner[2] = {x0, NUMBER_GLYPH_SIDE, 0, u0, vTop};
    corner[3] = {x1, NUMBER_GLYPH_SIDE, 0, u1, vTop};
    const uint16_t first = uint16_t(quad * 4);
    // Both triangles wind the same way. Quad 2 owns vertices 8 to 11 and gets the indices 8, 10, 9
    // and 9, 10, 11.
    const uint16_t triangles[6] = {first, uint16_t(first + 2), uint16_t(first + 1),
                                   uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)};
    std::copy(triangles, triangles + 6, indices + quad * 6);
}

HGrGeoset AtNumberGeoset(uint32_t quads, const AtNumberVertex* vertices, const uint16_t* indices) {
    return GrGeosetCreate(quads * 4, NUMBER_VERTEX_FORMAT, vertices, quads * 6, indices, 0);
}

// The skill's icon right of the digits, a part of its own with the icon list's material.
void AtNumberAddIcon(CAtModelNumber* number, float digitsRight, HGrGeoset* geoset, HGrMaterial* material) {
    HFrameImageList icons = AtGetSkillIconList();
    // A second icon would overwrite the first index, which the destructor could then no longer
    // release.
    ASSERT_MSG(number->m_skillImage == NUMBER_NO_IMAGE, "m_skillImage == -1");
    number->m_skillImage = FrameImageListAllocIndex(icons);
    UiIconSetSkill(icons, number->m_skillImage, number->m_skillId, 0);
    Vec2 texSize = {0, 0}, texPos = {0, 0};
    *material = FrameImageListGetImage(icons, number->m_skillImage, &texSize, &texPos);
    AtNumberVertex vertices[4];
    uint16_t indices[6];
    const float x0 = digitsRight + NUMBER_ICON_GAP;
    AtNumberAddQuad(x0, x0 + NUMBER_ICON_SIDE, texPos, texSize, vertices, indices, 0);
    *geoset = AtNumberGeoset(1, vertices, indices);
    // The gap and the icon's side together, 10 + 32.
    number->m_nominal.x += NUMBER_ICON_WIDTH;
}

void AtNumberAddTextLine(CAtModelNumber* number, const AtModelNumberInfo& info) {
    const uint32_t child = FrameCreate(number->m_frameId, NUMBER_TEXT_STYLE, AT_NUMBER_CHILD_TEXT, CtlTextProc,
                                       nullptr, nullptr);
    CtlTextSetColor(child, AtNumberSourceIsFriendly(info.source) ? NUMBER_TEXT_FRIENDLY : NUMBER_TEXT_HOSTILE);
    if (info.text)
        CtlTextSetCodedText(child, info.text);
    CtlTextSetTextStyle(child, NUMBER_TEXT_FORMAT);
    FrameSetTextStyle(child, int32_t(info.textStyle));
    Vec2 size = {0, 0};
    FrameMeasure(&size, child, Vec2{0, 0});
    // Centres the line on the nominal width, so it has to run before that width is raised: a text
    // 100 wide with a number 48 wide starts at -26, one 20 wide at 14.
    FrameSetPosition(child, Vec2{-(size.x - number->m_nominal.x) / 2, NUMBER_TEXT_DROP});
    number->m_nominal.x = std::max(number->m_nominal.x, size.x);
    number->m_nominal.y += size.y;
}

void AtNumberBuild(CAtModelNumber* number, const AtModelNumberInfo& info) {
    uint32_t glyphs[AT_NUMBER_GLYPHS_MAX];
    const uint32_t count = AtModelNumberGlyphs(info.number, glyphs);
    // For -25 there are three glyphs, so half is 24 and the quads start at -24, -8 and 8. A quad
    // is twice as wide as the advance, so neighbours overlap by 16 units.
    const float half = NUMBER_GLYPH_ADVANCE / 2 * float(count);
    number->m_nominal = {NUMBER_GLYPH_ADVANCE * float(count), NUMBER_HEIGHT};
    AtNumberVertex vertices[AT_NUMBER_GLYPHS_MAX * 4];
    uint16_t indices[AT_NUMBER_GLYPHS_MAX * 6];
    for (uint32_t i = 0; i < count; ++i) {
        const float x0 = -half + NUMBER_GLYPH_ADVANCE * float(i);
        // The atlas is read row by row, four cells to a row: glyph 10, the minus, sits in column 2
        // of row 2, at (0.5, 0.5).
        const Vec2 cell = {float(glyphs[i] % NUMBER_ATLAS_COLUMNS) * NUMBER_ATLAS_CELL,
                           float(glyphs[i] / NUMBER_ATLAS_COLUMNS) * NUMBER_ATLAS_CELL};
        AtNumberAddQuad(x0, x0 + NUMBER_GLYPH_SIDE, cell, {NUMBER_ATLAS_CELL, NUMBER_ATLAS_CELL}, vertices, indices, i);
    }
    HGrGeoset geosets[2] = {AtNumberGeoset(count, vertices, indices), nullptr};
    HGrMaterial materials[2] = {AtGetDigitMaterial(AtModelNumberMaterial(info)), nullptr};
    uint32_t parts = 1;
    if (info.skillId && info.iconMode == AT_NUMBER_ICON_SKILL && AtGetSkillIconList()) {
        AtNumberAddIcon(number, half, &geosets[1], &materials[1]);
        // The icon becomes a part when both its handles exist; otherwise the model is made from
        // the digits alone.
        parts += geosets[1] && materials[1] ? 1 : 0;
    }
    if (info.skillId && info.iconMode == AT_NUMBER_ICON_TEXT)
        AtNumberAddTextLine(number, info);
    if (geosets[0] && materials[0])
        number->m_model = GrModelCreate(parts, geosets, materials, nullptr, nullptr);
    for (HGrGeoset geoset : geosets)
        HandleCloseSafe(geoset);
    // materials[0] is borrowed from the shared digit materials and stays open; the icon's handle
    // was obtained for this build.
    HandleCloseSafe(materials[1]);
}

void AtNumberCreate(uint32_t frame, void** param, const AtModelNumberInfo& info) {
    ASSERT_MSG(!*param, "!*hdr.param");
    auto* number = MemNewObject<CAtModelNumber>(__FILE__, __LINE__, frame, AtCheckAgent(info.agent, "AtModelNumberCreate"),
                                                info.source, AtModelNumberSpline(info.number));
    *param = number;
    number->m_skillId = info.skillId;
    number->m_iconMode = info.iconMode;
    AtNumberBuild(number, info);
    // Needs the finished model and nominal size, so it comes last.
    number->Launch();
}

}  // namespace

uint32_t AtModelNumberGlyphs(int32_t number, uint32_t glyphs[AT_NUMBER_GLYPHS_MAX]) {
    // Zero is a single glyph without a sign.
    if (number == 0) {
        glyphs[0] = 0;
        return 1;
    }
    // The magnitude of the lowest int32_t does not fit 32 bits.
    uint64_t magnitude = number < 0 ? uint64_t(-int64_t(number)) : uint64_t(number);
    uint32_t digits = 1;
    for (uint64_t rest = magnitude / 10; rest && digits < 5; rest /= 10)
        ++digits;
    if (magnitude >= NUMBER_FIVE_DIGITS)
        digits = 5;
    // Slot 0 holds the sign and the digits fill in from the right, so at most six entries are
    // written. -25 gives minus, 2, 5; 123456 loses its leading 1 and gives plus, 2, 3, 4, 5, 6.
    glyphs[0] = number < 0 ? AT_GLYPH_MINUS : AT_GLYPH_PLUS;
    for (uint32_t i = digits; i > 0; --i, magnitude /= 10)
        glyphs[i] = uint32_t(magnitude % 10);
    return digits + 1;
}

uint32_t AtModelNumberMaterial(const AtModelNumberInfo& info) {
    // Kind 0 chooses by sign and source, and a number of 0 falls in with the losses, just as in
    // AtModelNumberSpline. Kinds other than 0 and 2 share the third style.
    if (info.kind == 0) {
        if (info.number > 0)
            return AT_DIGIT_MATERIAL_GAIN;
        return AtNumberSourceIsFriendly(info.source) ? AT_DIGIT_MATERIAL_LOSS : AT_DIGIT_MATERIAL_LOSS_UNKNOWN_SOURCE;
    }
    return info.kind == 2 ? AT_DIGIT_MATERIAL_SECOND_STYLE : AT_DIGIT_MATERIAL_THIRD_STYLE;
}

uint32_t AtModelNumberSpline(int32_t number) {
    return number > 0 ? AT_SPLINE_NUMBER_POSITIVE : AT_SPLINE_NUMBER_NOT_POSITIVE;
}

uint32_t AtModelNumberProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation must be taken here, because AtFloatProc further down would read the parameter as an
    // AtFloatInfo.
    if (hdr->msgId != FRAME_MSG_CREATE)
        return AtModelFloatProc(hdr, data, result);
    AtNumberCreate(hdr->frameId, hdr->param, **static_cast<const AtModelNumberInfo* const*>(data));
    return 0;
}
