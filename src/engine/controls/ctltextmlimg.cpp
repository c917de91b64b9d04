// The image tag of ctltextml.h.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlint.h"
#include "engine/controls/ctltextml.h"

namespace CtlTextMl {

namespace {

// Places one image of the markup and shrinks the text area around it. MarkupTagImage gets a
// material from Source, fills in the parameters the tag left out, works out the position and hands
// the result to the image callback. It owns the material handle and closes it on success and on
// failure, so the callback has it only for the call. When it returns false, area, offset and
// bounds are unchanged.
bool Positive(Vec2 v) {
    return v.x > 0 && v.y > 0;
}

// A new handle to the image's material, null (logged) when the tag names none.
HGrMaterial Source(const TagParams& params, const wchar_t* context, const HGrMaterial* images, uint32_t imageCount) {
    // An index takes precedence over a file ID, and a bad index fails without falling back to the
    // file.
    if (params.Has(PARAM_VALUE)) {
        if (params.value >= imageCount || !images[params.value]) {
            LogMarkup(
                L"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, but only %u image "
                L"filenames have been specified (max image index = %u). Context: \"%s\".",
                params.value, imageCount, imageCount ? imageCount - 1 : 0, context);
            return nullptr;
        }
        // A duplicate, so that the caller can close the handle whether it came from the list or
        // from a file.
        return HandleDuplicate(images[params.value]);
    }
    if (!params.Has(PARAM_FILE_ID)) {
        LogMarkup(
            L"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be "
            L"specified. Examples: \"img=3\" or \"img fileId=1337\". Context: \"%s\".",
            context);
        return nullptr;
    }
    if (!params.fileId || !FileExistsId(nullptr, params.fileId, 0)) {
        LogMarkup(
            L"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not exist in "
            L"this client's archive. Context: \"%s\".",
            params.fileId, context);
        return nullptr;
    }
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(params.fileId, name);
    return ImageMaterialCreate(name, CTL_IMAGE_TEX_FLAGS);
}

}  // namespace

bool MarkupTagImage(const wchar_t* tagText, const TagParams& tag, const TextMlStyle& style, float lineHeight,
                    MathRect* area, Vec2* offset, MathRect* bounds, const HGrMaterial* images, uint32_t imageCount,
                    ImageProc image, uintptr_t user) {
    ASSERT(area);
    ASSERT(offset);
    ASSERT(bounds);
    CContext cut(tagText);
    const wchar_t* context = cut.Text();
    if (tag.Has(PARAM_VIEW_SIZE) && !tag.Has(PARAM_ART_SIZE))
        LogMarkup(
            L"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a view size without also "
            L"specifying the artwork size. Context: \"%s\".",
            context);
    if (tag.Has(PARAM_VALUE) && tag.Has(PARAM_FILE_ID))
        LogMarkup(
            L"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both an image index and a "
            L"file ID. Only one will be used. Context: \"%s\".",
            context);
    HGrMaterial material = Source(tag, context, images, imageCount);
    if (!material)
        return false;
    TagParams params = tag;
    bool placed = false;
    if (!params.Has(PARAM_SIZE)) {
        LogMarkup(
            L"CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. Example: "
            L"\"size=(32,32)\" Context: \"%s\".",
            context);
    } else {
        if (!params.Has(PARAM_HALIGN))
            params.halign = HALIGN_LEFT;
        // With only a size of {32,32} given, artwork and view both become {32,32} at position
        // {0,0}, which shows the whole picture.
        if (!params.Has(PARAM_ART_SIZE))
            params.artSize = params.size;
        if (!params.Has(PARAM_VIEW_POS))
            params.viewPos = {0, 0};
        if (!params.Has(PARAM_VIEW_SIZE))
            params.viewSize = params.size;
        if (!params.Has(PARAM_CONSUME_V))
            params.consumeV = 0;
        placed = Positive(params.size) && Positive(params.artSize) && Positive(params.viewSize);
        if (!placed)
            LogMarkup(
                L"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than "
                L"zero. Context: \"%s\".",
                context);
    }
    // The material is already held at this point, so a failed placement has to close it.
    if (!placed) {
        HandleClose(material);
        return false;
    }
    Vec2 size = params.size;
    // Text already stands on the current line, so the image starts below it: offset {40,-20} with
    // line height 16 becomes {0,-36}.
    if (offset->x > 0) {
        offset->x = 0;
        offset->y -= lineHeight;
    }
    // The vertical axis points up and the offset counts down from the top. With area
    // {0,0,200,100}, offset {0,-20} and size {32,32}, the bottom is -20+100-32 = 48, and a left
    // image covers {0,48,32,80}.
    float y = offset->y + area->y2 - size.y;
    float x = area->x1;
    if (params.halign == HALIGN_CENTER)
        x = (area->x1 + area->x2) / 2 - size.x / 2;
    else if (params.halign == HALIGN_RIGHT)
        x = area->x2 - size.x;
    image(style, material, Vec2{x, y}, size, params.artSize, params.viewPos, params.viewSize, user);
    HandleClose(material);
    *bounds = {x, y, x + size.x, y + size.y};
    // No text flows beside a centred image, so the area collapses to a line at its new top, here
    // 68.
    if (params.halign == HALIGN_CENTER) {
        area->y2 -= size.y;
        area->y1 = area->y2;
        return true;
    }
    if (params.halign == HALIGN_RIGHT)
        area->x2 -= size.x;
    else
        area->x1 += size.x;
    // The remaining strip beside the image is as high as the image: {32,68,200,100} in the
    // example. This must be computed before the top is lowered below; with consumeV the top then
    // drops to 68 as well and leaves no height.
    area->y1 = area->y2 - size.y;
    if (params.consumeV)
        area->y2 -= size.y;
    return true;
}

}  // namespace CtlTextMl
