// What frames show: each frame keeps its models in FRAME_CONTENT_LAYERS layers. A frame does not
// draw every rendered frame: invalidated layers are cleared and the frame is asked, by messages 1
// and 8 in the next content pass, to add its models again; the render cache then draws the
// layers until they change. The same part keeps each frame's opacity and fades, blinks the text
// caret of the focused frame (layer 7) and darkens the screen behind modal frames. The controls
// add their content here. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frmodel.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmodel.h"

const uint32_t FRAME_CONTENT_LAYERS = 10;
const uint32_t FRAME_CONTENT_LAYER_CARET = 7;
// The non-client texts (title, hot-key text) are drawn on this layer.
const uint32_t FRAME_CONTENT_LAYER_NONCLIENT = 4;
// Text records are added to this layer.
const uint32_t FRAME_CONTENT_LAYER_TEXT = 6;

// Message 8: the frame's invalid layers are being rebuilt; data is a FrameMsgDraw.
struct FrameMsgDraw {
    uint32_t invalidLayers;
    float windowWidth;
    float windowHeight;
    MathRect client;  // relative to the client origin: (0, 0, client width, client height)
    MathRect window;  // relative to the client origin
};

// Message 1 (FRAME_MSG_DRAW): draw a layer; data is a FrameMsgDrawLayer.
struct FrameMsgDrawLayer {
    uint32_t value1;
    uint32_t value2;
    MathRect rect;
    uint32_t layer;
    HGrModel* outModel;  // null: add the model to the layer
};

// Message 33: a frame with its own alpha (FrameSetOwnAlpha) is told its effective opacity, a
// float at data.
const uint32_t FRAME_MSG_OPACITY = 33;

// Fade flags.
const uint32_t FRAME_FADE_DESTROY = 0x1;  // destroy the frame when the fade ends
const uint32_t FRAME_FADE_FOCUS = 0x2;    // give it the keyboard focus when the fade ends
const uint32_t FRAME_FADE_FROM_SOURCE = 0x4;

// --- Layers ---

// Adds `count` models to `layer` of the frame, which must be being rebuilt (during its messages 1
// and 8); with `own` the layer takes the handles over, else it keeps second ones. The models take
// the frame's effective opacity unless it has its own alpha.
void FrameContentAddModels(uint32_t frameId, uint32_t count, const HGrModel* models, uint32_t layer, bool own);

// Adds the models to a layer that is being rebuilt, keeping second handles.
void FrameContentSetModels(uint32_t frameId, uint32_t count, const HGrModel* models, uint32_t layer);

// Marks every layer, respectively the layers of `mask` (not 0), for rebuilding in the next pass.
void FrameInvalidate(uint32_t frameId);
void FrameInvalidateLayers(uint32_t frameId, uint32_t mask);

// --- Adding content: rectangles are rounded up to pixels; the layer owns the model unless `out`
// is given, which then receives it ---

// A quad of `material` from texture position `texPos` to `texPos` + `texSize`.
void FrameContentAddMaterial(uint32_t frameId, const MathRect& rect, HGrMaterial material, Vec2 texSize,
                             Vec2 texPos, uint32_t layer, HGrModel* out);
// A quad of image `index` of `list` at the image's texture position and size; "ptr" when the
// list does not resolve, "material" when the image has none.
void FrameContentAddImageListImage(uint32_t frameId, const MathRect& rect, HFrameImageList list, uint32_t index,
                                   uint32_t layer, HGrModel* out);
// What FrameContentAddQuad adds: a quad of `material` with texture coordinate `tex1` at the
// rectangle's upper left and `tex2` at its lower right corner (as FrameModelQuad).
struct FrameContentQuad {
    uint32_t frameId;
    MathRect rect;
    HGrMaterial material;
    Vec2 tex1;
    Vec2 tex2;
    uint32_t layer;
    HGrModel* out;
};
void FrameContentAddQuad(const FrameContentQuad& quad);
// A piece of interface art (dims powers of two, width at least height) at the texel rectangle
// `texPos`, `texSize`; an empty rectangle adds nothing and stores null in `out`.
void FrameContentAddArt(uint32_t frameId, const MathRect& rect, const wchar_t* artFile, FrameArtDims artDims,
                        Vec2 texPos, Vec2 texSize, uint32_t texOp, uint32_t layerFlags, uint32_t layer,
                        HGrModel* out);
// Interface art cut into a 3 x 3 grid by `borders` framing the rectangle; the border form cuts it
// in thirds.
void FrameContentAddArtGrid(uint32_t frameId, const MathRect& rect, const MathRect& borders, const wchar_t* artFile,
                            FrameArtDims artDims, uint32_t texOp, uint32_t layerFlags, uint32_t layer,
                            HGrModel* out);
void FrameContentAddArtBorder(uint32_t frameId, const MathRect& rect, const wchar_t* artFile, FrameArtDims artDims,
                              uint32_t texOp, uint32_t layerFlags, uint32_t layer, HGrModel* out);
// Lays the text out with the frame's text style and adds its line models to `layer`; with `models`
// the caller receives them instead.
void FrameContentAddText(uint32_t frameId, const wchar_t* text, const FrameTextLayout& layout,
                         FrameTextOutput* output, TArray<HGrModel>* models, uint32_t layer);
// One text to add with FrameContentAddTextRecord: the text and the arguments of
// FrameContentAddText but the layer.
struct FrameTextRecord {
    const wchar_t* text;
    FrameTextLayout layout;
    FrameTextOutput* output;
    TArray<HGrModel>* models;
};
// FrameContentAddText of the record on FRAME_CONTENT_LAYER_TEXT.
void FrameContentAddTextRecord(uint32_t frameId, const FrameTextRecord& record);

// Asks the frame to draw `layer` with message 1, passing the values, the rectangle and `out`.
// The toolkit's base class answers with a quad of the layer's default colour over the rectangle.
void FrameDraw(uint32_t frameId, uint32_t value1, uint32_t value2, const MathRect& rect, uint32_t layer,
               HGrModel* out);

// --- Opacity and fades ---

// Sets the frame's own opacity (0 to 1); 0 makes it fully transparent, which takes it out of the
// drawing. During a fade the fade continues from there.
void FrameSetOpacity(uint32_t frameId, float opacity);
float FrameGetOpacity(uint32_t frameId);

// Fades the opacity from `source` to `target` (0 to 1) over `seconds` (0 or more); FRAME_FADE_*
// flags.
void FrameFadeOpacity(uint32_t frameId, float source, float target, float seconds, uint32_t flags);
