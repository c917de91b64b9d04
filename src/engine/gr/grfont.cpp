// Fonts of grfont.h (interim): fixed-cell measurement and one quad per text.
#include "engine/gr/grfont.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"

namespace {

const Coord2u GR_DEFAULT_FONT_DIMS = {18, 21};
const uint32_t GR_WIDE_CHAR_FIRST = 0x1100;
// Position and one texture-coordinate set.
const uint32_t GR_FONT_VERTEX_FVF = 0x101;
const uint32_t GR_FONT_WHITE = 0xFFFFFFFF;

uint32_t s_creations;

struct FontRange {
    uint32_t firstChar;
    uint32_t termChar;
    wchar_t* fileName;
};

class CFont : public CHandleObject {
public:
    ~CFont() override {
        for (FontRange& range : ranges)
            MemFree(range.fileName);
    }
    Coord2u dims = {0, 0};
    bool isDefault = false;
    TArray<FontRange> ranges;
};

CFont* Get(HGrFont font) {
    return static_cast<CFont*>(HandleGet(font, GR_FONT_KEY));
}

float CharWidth(wchar_t c, float height, uint32_t flags) {
    float width = c < GR_WIDE_CHAR_FIRST ? height / 2 : height;
    return (flags & GR_FONT_BOLD) ? width + 1 : width;
}

uint32_t Measure(const wchar_t* text, int32_t count, float maxWidth, float height, uint32_t flags, float* width) {
    uint32_t fit = 0;
    float sum = 0;
    for (; (count < 0 || fit < uint32_t(count)) && text[fit]; ++fit) {
        float next = sum + CharWidth(text[fit], height, flags);
        if (next > maxWidth)
            break;
        sum = next;
    }
    *width = sum;
    return fit;
}

}  // namespace

HGrFont GrFontCreate(uint32_t, const Coord2u& glyphDims) {
    CFont* font = MemNewObject<CFont>(__FILE__, __LINE__);
    font->dims = glyphDims;
    ++s_creations;
    return HandleCreate(font, "HGrFont", GR_FONT_KEY, nullptr, nullptr);
}

HGrFont GrFontCreateDefault() {
    HGrFont font = GrFontCreate(0, GR_DEFAULT_FONT_DIMS);
    Get(font)->isDefault = true;
    return font;
}

void GrFontAddRange(HGrFont font, uint32_t firstChar, uint32_t termChar, const wchar_t* fileName) {
    CFont* object = Get(font);
    if (!object || !fileName || termChar <= firstChar) {
        LogMsg(2, "GrFontAddRange: a bad range is ignored");
        return;
    }
    object->ranges.Add(FontRange{firstChar, termChar, StrDup(fileName)});
}

Coord2u GrFontGetDims(HGrFont font) {
    const CFont* object = Get(font);
    return object ? object->dims : Coord2u{0, 0};
}

void GrFontMeasure(HGrFont font, const wchar_t* text, int32_t count, float maxWidth, float height, uint32_t flags,
                   uint32_t* chars, float* width) {
    float sum = 0;
    uint32_t fit = Get(font) && text && height > 0 ? Measure(text, count, maxWidth, height, flags, &sum) : 0;
    if (chars)
        *chars = fit;
    if (width)
        *width = sum;
}

HGrModel GrFontBuildModel(HGrFont font, const wchar_t* text, int32_t count, float height, const float position[3],
                          const float clip[4], const uint32_t* color, uint32_t flags) {
    if (!Get(font) || !text || !position || !color || !(height > 0))
        return nullptr;
    float width = 0;
    Measure(text, count, 1e30f, height, flags, &width);
    float x1 = position[0], y1 = position[1], x2 = position[0] + width, y2 = position[1] + height;
    if (clip) {
        x1 = std::max(x1, clip[0]);
        y1 = std::max(y1, clip[1]);
        x2 = std::max(x1, std::min(x2, clip[2]));
        y2 = std::max(y1, std::min(y2, clip[3]));
    }
    const float z = position[2];
    const float vertices[] = {x1, y1, z, 0, 1, x2, y1, z, 1, 1, x2, y2, z, 1, 0, x1, y2, z, 0, 0};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FONT_VERTEX_FVF, vertices, 6, indices, 0);
    HGrTexture texture = GrTextureCreateSolidEx(GR_FONT_WHITE, 0);
    uint32_t texOp = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0, 0);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, color) : nullptr;
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    HandleCloseSafe(geoset);
    return model;
}

void GrFontEndFrame() {
}

void FontRampSweep(uint32_t) {
}

uint32_t GrFontTestCreations() {
    return s_creations;
}

bool GrFontTestIsDefault(HGrFont font) {
    const CFont* object = Get(font);
    return object && object->isDefault;
}

uint32_t GrFontTestRangeCount(HGrFont font) {
    const CFont* object = Get(font);
    return object ? object->ranges.Count() : 0;
}

void GrFontTestRangeAt(HGrFont font, uint32_t index, uint32_t* firstChar, uint32_t* termChar, const wchar_t** fileName) {
    const FontRange& range = Get(font)->ranges[index];
    *firstChar = range.firstChar;
    *termChar = range.termChar;
    *fileName = range.fileName;
}
