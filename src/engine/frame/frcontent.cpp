// Content layers, opacity, fades, the caret and modal backdrops of frcontent.h and frameint.h.
#include "engine/frame/frcontent.h"

#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcache.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"

// The darkening quad behind a modal frame. It belongs to the frame's content part, from
// BackdropCreate to BackdropDestroy.
struct FrameBackdrop {
    float elapsed = 0;
    // Null until the frame's layer 0 is first rebuilt.
    HGrModel model = nullptr;
    // Linked only while the quad fades in; StepBackdrops unlinks it at the end.
    TLink<FrameBackdrop> link;  // in the animation list
};

namespace {

const uint32_t FRAME_LAYER_CHUNK = 16;
const uint32_t FRAME_MODEL_CHUNK = 64;
// Also serves as "everything" for frames with fewer layers, since the loops over a mask stop at
// the layers that exist.
const uint32_t FRAME_ALL_LAYERS = 0xFFFFFFFF;
// Layers drawn in the parent's visible area; the others in the frame's clip rectangle.
const uint32_t FRAME_OUTER_LAYERS = 0x20F;

// Seconds the caret stays shown, and then hidden.
const float FRAME_CARET_BLINK = 0.5f;
// BackdropAlpha multiplies by 4, the inverse of this time; change both together.
const float FRAME_BACKDROP_FADE = 0.25f;
// Opacity of the finished backdrop: 0.2 * 255 gives alpha 51.
const float FRAME_BACKDROP_DARKNESS = 0.2f;
const uint32_t FRAME_BACKDROP_TEXOP = 7;
const uint32_t FRAME_BACKDROP_LAYER_FLAGS = 18;
const uint32_t FRAME_BACKDROP_MATERIAL_FLAGS = 0x3E0;
const uint32_t FRAME_BACKDROP_SORT = 10;
const uint32_t FRAME_OPAQUE_BLACK = 0xFF000000;
const uint32_t FRAME_SOLID_MATERIAL_FLAGS = 0x3E0;

// Invalidation kinds.
const uint32_t FRAME_INVALIDATE_CLIENT = 0;
// The two "moved" kinds renew only the transforms of the existing models; the other kinds have the
// models made again.
const uint32_t FRAME_INVALIDATE_MOVED = 1;
const uint32_t FRAME_INVALIDATE_WINDOW = 2;
const uint32_t FRAME_INVALIDATE_WINDOW_MOVED = 3;
const uint32_t FRAME_INVALIDATE_MASK = 4;

// Work that waits for IFrameContentPass, and what all frames share. The lists hold nodes inside
// the frames, so IFrameContentTeardown must unlink them before a frame goes.
struct ContentState {
    TList<FrameContentNode> rebuild{int32_t(offsetof(FrameContentNode, link))};
    // Uses the same node of a frame as `rebuild`, so a frame is in one of the two at most.
    TList<FrameContentNode> destroy{int32_t(offsetof(FrameContentNode, link))};
    TList<FrameContentNode> fades{int32_t(offsetof(FrameContentNode, link))};
    TList<FrameBackdrop> backdrops{int32_t(offsetof(FrameBackdrop, link))};
    // Non-zero only while Rebuild runs its messages; FrameContentAddModels accepts models for
    // these layers alone.
    uint32_t layerInvalid = 0;  // of the frame being rebuilt
    // Shared by all backdrops; it exists while `backdropCount` is above 0.
    HGrMaterial material = nullptr;
    uint32_t backdropCount = 0;
    // The frame that last gained focus, or null.
    Frame* caretFrame = nullptr;
    bool caretVisible = false;
    float caretTimer = 0;
};

ContentState& ContentData() {
    static ContentState s_state;
    return s_state;
}

// An opacity below about 0.002 rounds to 0, which ApplyOpacity treats as transparent.
uint8_t AlphaOf(float opacity) {
    return uint8_t(MathRoundToInt(MathMinF(MathMaxF(opacity, 0.0f), 1.0f) * 255));
}

// Multiplies the opacities from the frame upwards: 0.5 inside a parent of 0.5 gives 0.25. A frame
// on a screen layer counts itself but not its parents, just as ApplyOpacity does not pass opacity
// down to it.
float EffectiveOpacity(const Frame* frame) {
    float opacity = 1;
    for (; frame; frame = IFrameParent(frame)) {
        opacity *= frame->content.opacity;
        if (IFrameOnScreenLayer(frame))
            break;
    }
    return MathMinF(MathMaxF(opacity, 0.0f), 1.0f);
}

// The models of one layer. Without `grow` a missing layer answers null. Growing may move the layer
// array, so don't keep the pointer across another growth.
TArray<HGrModel>* Layer(Frame* frame, uint32_t layer, bool grow) {
    TArray<TArray<HGrModel>>& layers = frame->content.layers;
    if (layer >= layers.Count()) {
        if (!grow)
            return nullptr;
        uint32_t old = layers.Count();
        // Fills the gap as well: asking for layer 6 of an empty frame makes layers 0 to 6.
        layers.SetCount(layer + 1);
        for (uint32_t i = old; i <= layer; ++i)
            layers[i].SetChunk(FRAME_MODEL_CHUNK);
    }
    return &layers[layer];
}

// The layer owns its handles, so each is closed before the array is emptied.
void ClearLayer(TArray<HGrModel>* models) {
    for (uint32_t i = models->Count(); i-- > 0;)
        HandleClose((*models)[i]);
    models->SetCount(0);
}

// Clears the layers of `mask`; the compiled commands that name their models go first.
void ClearLayers(Frame* frame, uint32_t mask) {
    FrameCacheReset();
    TArray<TArray<HGrModel>>& layers = frame->content.layers;
    for (uint32_t layer = 0; layer < layers.Count() && layer < FRAME_CONTENT_LAYERS; ++layer) {
        if (mask & (1u << layer))
            ClearLayer(&layers[layer]);
    }
}

// Shows or hides models that exist already, without a rebuild; does nothing when the frame has no
// such layer.
void SetLayerVisible(Frame* frame, uint32_t layer, bool visible) {
    if (TArray<HGrModel>* models = Layer(frame, layer, false)) {
        for (HGrModel model : *models)
            GrModelSetVisible(model, visible ? 1 : 0);
    }
}

void Queue(Frame* frame) {
    ContentState& state = ContentData();
    // The node is also linked while the frame waits in the destroy list, so a frame about to go is
    // not queued for drawing again.
    if (!frame->content.rebuildNode.link.IsLinked())
        state.rebuild.Link(&frame->content.rebuildNode);
}

void InvalidateMask(Frame* frame, uint32_t mask) {
    // Requests add up until the next rebuild, which serves them together.
    frame->content.invalid |= mask;
    Queue(frame);
}

// Needed when a frame's visibility changes, because its descendants appear or disappear with it.
void InvalidateTree(Frame* frame) {
    InvalidateMask(frame, FRAME_ALL_LAYERS);
    FrameRelation* relation = &frame->relation;
    for (FrameRelation* child = IFrameRelative(relation, FRAME_REL_FIRST_CHILD, nullptr); child;
         child = IFrameRelative(relation, FRAME_REL_NEXT_SIBLING, child))
        InvalidateTree(child->frame);
}

// Gives the models of the layers in `mask` the frame's drawing transforms.
void ApplyTransforms(Frame* frame, uint32_t mask) {
    TArray<TArray<HGrModel>>& layers = frame->content.layers;
    // Two rounds, first the outer layers and then the inner ones, because each group needs its own
    // projection and only one can be set at a time.
    for (int outer = 1; outer >= 0; --outer) {
        bool projected = false;
        for (uint32_t layer = 0; layer < layers.Count() && layer < FRAME_CONTENT_LAYERS; ++layer) {
            // 0x20F has bits 0 to 3 and 9 set, so layer 9 is outer and layer 4 is not.
            bool isOuter = (FRAME_OUTER_LAYERS >> layer & 1) != 0;
            if (!(mask & (1u << layer)) || isOuter != bool(outer) || !layers[layer].Count())
                continue;
            // The projection is set at the first layer with models; a round that finds none leaves
            // the transforms alone.
            if (!projected) {
                IFrameApplyProjection(frame, outer != 0);
                projected = true;
            }
            GrModelsSetFrustum(layers[layer].Count(), layers[layer].Ptr());
        }
    }
}

void Invalidate(Frame* frame, uint32_t kind, uint32_t mask) {
    switch (kind) {
    case FRAME_INVALIDATE_CLIENT:
    case FRAME_INVALIDATE_WINDOW: InvalidateMask(frame, FRAME_ALL_LAYERS); break;
    case FRAME_INVALIDATE_MASK:
        ASSERT_MSG(mask, "layerFlags");
        InvalidateMask(frame, mask);
        break;
    case FRAME_INVALIDATE_MOVED:
    // Models are placed relative to the client origin, so a move needs new transforms but no new
    // models.
    case FRAME_INVALIDATE_WINDOW_MOVED: ApplyTransforms(frame, FRAME_ALL_LAYERS); break;
    default: ASSERT_FAIL("No valid case for switch variable 'element'"); break;
    }
}

uint8_t BackdropAlpha(float elapsed) {
    float c = MathMaxF(0.0f, (FRAME_BACKDROP_FADE - elapsed) * 4);
    return uint8_t(MathRoundToInt((FRAME_BACKDROP_DARKNESS - FRAME_BACKDROP_DARKNESS * c * c) * 255));
}

void BackdropCreate(Frame* frame) {
    ContentState& state = ContentData();
    // The first modal frame makes the shared material. The quad itself waits until Rebuild draws
    // layer 0.
    if (!state.backdropCount++) {
        ASSERT_MSG(!state.material, "!s_material");
        HGrTexture texture = GrTextureCreateSolidEx(FRAME_OPAQUE_BLACK, 0);
        uint32_t texOp = FRAME_BACKDROP_TEXOP;
        uint32_t layerFlags = FRAME_BACKDROP_LAYER_FLAGS;
        state.material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr,
                                          FRAME_BACKDROP_MATERIAL_FLAGS, FRAME_BACKDROP_SORT);
        HandleClose(texture);
    }
    frame->content.backdrop = MemNewObject<FrameBackdrop>(__FILE__, __LINE__);
}

void BackdropDestroy(Frame* frame) {
    ContentState& state = ContentData();
    FrameBackdrop* backdrop = frame->content.backdrop;
    if (!backdrop)
        return;
    if (backdrop->model) {
        // The compiled commands hold the model's handle, so they go before it is closed.
        FrameCacheReset();
        HandleClose(backdrop->model);
    }
    MemDeleteObject(backdrop);
    frame->content.backdrop = nullptr;
    ASSERT_MSG(state.material, "s_material");
    // The last backdrop takes the material with it, so the next BackdropCreate finds none and
    // makes a new one.
    if (!--state.backdropCount) {
        HandleCloseSafe(state.material);
        state.material = nullptr;
    }
}

// A new backdrop model over the whole screen, fading in from nothing.
void BackdropRebuild(FrameBackdrop* backdrop) {
    ContentState& state = ContentData();
    if (backdrop->model) {
        FrameCacheReset();
        HandleClose(backdrop->model);
    }
    Frame* root = IFrameRoot();
    const MathRect& window = root->rect.window;
    const MathRect& client = root->rect.client;
    // The root's window rectangle seen from its client origin, because the projection adds that
    // origin back.
    MathRect rect = {window.x1 - client.x1, window.y1 - client.y1, window.x2 - client.x1, window.y2 - client.y1};
    backdrop->model = FrameModelQuad(rect, Vec2{0, 0}, Vec2{1, 1}, state.material);
    ASSERT_MSG(backdrop->model, "m_model");
    // Each rebuild of layer 0 starts the fade again from alpha 0.
    backdrop->elapsed = 0;
    if (!backdrop->model)
        return;
    IFrameApplyProjection(root, false);
    // Relies on the projection set on the line before; the quad uses the root's, not the modal
    // frame's.
    GrModelsSetFrustum(1, &backdrop->model);
    GrModelSetAlpha(backdrop->model, BackdropAlpha(0));
    // After a finished fade the backdrop is out of the list and must be linked again; during one
    // it still is in it.
    if (!backdrop->link.IsLinked())
        state.backdrops.Link(backdrop);
}

// Applies the effective opacity `opacity` to the frame and its subtree; false when a handler
// destroyed the frame.
bool ApplyOpacity(Frame* frame, float opacity) {
    // Kept aside because after a handler has run `frame` may be gone, and only the id can still be
    // asked about.
    uint32_t frameId = frame->msg.id;
    uint8_t alpha = AlphaOf(opacity);
    // Flips the bit just when it disagrees with the new alpha, so a fade changes the state at its
    // ends and not at each step.
    if ((alpha == 0) != ((frame->state & FRAME_STATE_TRANSPARENT) != 0))
        IFrameModifyState(frame, 0, 0, FRAME_STATE_TRANSPARENT);
    // Such a frame gets the opacity by message and its models are left alone;
    // FrameContentAddModels makes the same exception.
    if (frame->state & FRAME_STATE_OWN_ALPHA) {
        IFrameSend(frame, FRAME_MSG_OPACITY, &opacity, nullptr);
        if (!IFrameAlive(frameId))
            return false;
    } else {
        for (TArray<HGrModel>& layer : frame->content.layers) {
            for (HGrModel model : layer)
                GrModelSetAlpha(model, alpha);
        }
    }
    // Handlers of message 33 may destroy any frame of the tree: the marker holds the walk's place.
    FrameRelation marker;
    for (Frame* child = IFrameMarkerStep(&frame->relation, &marker, FRAME_REL_FIRST_CHILD); child;
         child = IFrameMarkerStep(&frame->relation, &marker, FRAME_REL_NEXT_SIBLING)) {
        // A destroyed child does not end the walk; only the loss of this frame does. Frames on a
        // screen layer don't inherit opacity and are passed over.
        if (!IFrameOnScreenLayer(child) && !ApplyOpacity(child, child->content.opacity * opacity) &&
            !IFrameAlive(frameId))
            return false;
    }
    return true;
}

// Empties the invalid layers, then has the frame's message handlers fill them again through
// FrameContentAddModels.
void Rebuild(Frame* frame) {
    ContentState& state = ContentData();
    FrameContentPart& content = frame->content;
    uint32_t frameId = frame->msg.id;
    const MathRect& window = frame->rect.window;
    const MathRect& client = frame->rect.client;
    // The rectangles are relative to the client origin: a client area from (100, 50) to (300, 150)
    // is passed as (0, 0, 200, 100).
    FrameMsgDraw record = {content.invalid,
                           window.x2 - window.x1,
                           window.y2 - window.y1,
                           {0, 0, client.x2 - client.x1, client.y2 - client.y1},
                           {window.x1 - client.x1, window.y1 - client.y1, window.x2 - client.x1,
                            window.y2 - client.y1}};
    // A frame that can't be seen or has no area gives up all its models and is sent no draw
    // messages.
    if (!IFrameVisibleInEffect(frame) || window.x2 <= window.x1 || window.y2 <= window.y1) {
        ClearLayers(frame, FRAME_ALL_LAYERS);
        content.invalid = 0;
        return;
    }
    // Taken and reset before any message goes out, so whatever is left in `content.invalid`
    // afterwards was asked for by the handlers themselves.
    uint32_t mask = content.invalid;
    ClearLayers(frame, mask);
    // From here until it is reset, FrameContentAddModels lets models into these layers.
    state.layerInvalid = mask;
    content.invalid = 0;

    // Layer 0, the background, has a message of its own; the other layers are filled in answer to
    // FRAME_MSG_DRAWN.
    if (mask & 1) {
        if (content.backdrop)
            BackdropRebuild(content.backdrop);
        FrameMsgDrawLayer layer0 = {0, 0, record.window, 0, nullptr};
        IFrameSend(frame, FRAME_MSG_DRAW, &layer0, nullptr);
    }
    // The background's handler may have destroyed the frame, and `content` and `record` refer to
    // it from before.
    if (IFrameAlive(frameId))
        IFrameSend(frame, FRAME_MSG_DRAWN, &record, nullptr);
    if (IFrameAlive(frameId)) {
        // Comes after the messages because it works on the models they have just added.
        ApplyTransforms(frame, mask);
        // The frame invalidated itself while drawing. It is queued again, and the pass under way
        // will rebuild it once more, so drawing handlers should not invalidate their own frame.
        if (content.invalid)
            LogMsg(1, "Frame: Cyclical model invalidation detected (layers:%u)", unsigned(content.invalid));
    }
    state.layerInvalid = 0;
}

// Flips the caret's visibility each time more than half a second has gathered. The state flips
// without a caret frame too, but then no models change.
void StepCaret(float seconds) {
    ContentState& state = ContentData();
    state.caretTimer += seconds;
    if (state.caretTimer <= FRAME_CARET_BLINK)
        return;
    state.caretTimer = 0;
    state.caretVisible = !state.caretVisible;
    if (state.caretFrame)
        SetLayerVisible(state.caretFrame, FRAME_CONTENT_LAYER_CARET, state.caretVisible);
}

void StepFades(float seconds) {
    ContentState& state = ContentData();
    TList<FrameContentNode> pending(int32_t(offsetof(FrameContentNode, link)));
    // Moves the running fades to a local list. Each node goes back to the shared list before its
    // handlers run, so it is stepped once, and a fade started meanwhile waits for the next step.
    pending.Link(&state.fades, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    while (FrameContentNode* node = pending.Head()) {
        state.fades.Link(node);
        Frame* frame = node->frame;
        FrameContentPart* content = &frame->content;
        uint32_t frameId = frame->msg.id;
        content->fadeElapsed += seconds;
        float opacity = content->fadeTarget;
        // A fade without duration goes straight to its target.
        if (content->fadeDuration > 0) {
            // From 0 to 1 over 2 seconds, an elapsed 0.5 gives progress 0.25 and opacity 0.25.
            float progress = MathMinF(content->fadeElapsed / content->fadeDuration, 1.0f);
            opacity = content->fadeSource + progress * (content->fadeTarget - content->fadeSource);
        }
        content->opacity = opacity;
        // The handlers of the opacity message may have destroyed the frame, so `content` must not
        // be touched before this check.
        if (!ApplyOpacity(frame, EffectiveOpacity(frame)) || !IFrameAlive(frameId))
            continue;
        if (content->fadeElapsed < content->fadeDuration)
            continue;
        // Unlinked before the focus change, so a fade started by a focus handler links itself anew
        // and is kept.
        content->fadeNode.link.Unlink();
        if (content->fadeFlags & FRAME_FADE_FOCUS) {
            FrameSetFocus(frameId);
            if (!IFrameAlive(frameId))
                continue;
        }
        if (content->fadeFlags & FRAME_FADE_DESTROY) {
            // The destroy list uses the rebuild node, so a waiting rebuild is dropped.
            // IFrameContentPass destroys the frame on its next run, as its destroy loop comes
            // before the fades.
            content->rebuildNode.link.Unlink();
            state.destroy.Link(&content->rebuildNode);
        }
    }
}

void StepBackdrops(float seconds) {
    TList<FrameBackdrop>& backdrops = ContentData().backdrops;
    FrameBackdrop* backdrop = backdrops.Head();
    while (backdrop) {
        // Fetched first because the current backdrop may leave the list below.
        FrameBackdrop* next = backdrops.Next(backdrop);
        backdrop->elapsed += seconds;
        if (backdrop->model)
            GrModelSetAlpha(backdrop->model, BackdropAlpha(backdrop->elapsed));
        if (backdrop->elapsed >= FRAME_BACKDROP_FADE)
            backdrop->link.Unlink();
        backdrop = next;
    }
}

}  // namespace

FrameContentPart::FrameContentPart() : layers(FRAME_LAYER_CHUNK) {}

// Must run before anything queues the frame: the lists hold nodes, and the pass gets from a node
// to its frame by this pointer. A new frame starts queued for its first drawing.
void IFrameContentInit(Frame* frame) {
    frame->content.rebuildNode.frame = frame;
    frame->content.fadeNode.frame = frame;
    Queue(frame);
}

void IFrameContentAttach(Frame* frame) {
    if (frame->style & FRAME_STYLE_MODAL)
        BackdropCreate(frame);
}

// After this neither the work lists, the compiled commands nor the caret refer to the frame.
void IFrameContentTeardown(Frame* frame) {
    ContentState& state = ContentData();
    FrameContentPart& content = frame->content;
    ClearLayers(frame, FRAME_ALL_LAYERS);
    BackdropDestroy(frame);
    content.rebuildNode.link.Unlink();
    content.fadeNode.link.Unlink();
    if (state.caretFrame == frame)
        state.caretFrame = nullptr;
}

void IFrameContentOnState(Frame* frame, uint32_t before, uint32_t after) {
    ContentState& state = ContentData();
    if ((before ^ after) & FRAME_STATE_FOCUS) {
        bool gained = (after & FRAME_STATE_FOCUS) != 0;
        SetLayerVisible(frame, FRAME_CONTENT_LAYER_CARET, gained);
        // Restarts the blink, so the caret is shown for a full half second after focus changes.
        state.caretVisible = true;
        state.caretTimer = 0;
        // The loss clears the caret only if it is still this frame's, so it does no harm when
        // another frame gained focus first.
        if (gained)
            state.caretFrame = frame;
        else if (state.caretFrame == frame)
            state.caretFrame = nullptr;
    }
    // Frames not visible lose their models in Rebuild, so the subtree is queued when it can be
    // drawn again, and also when it can't, which releases the models.
    if (bool(before & FRAME_UNDRAWABLE) != bool(after & FRAME_UNDRAWABLE))
        InvalidateTree(frame);
}

// A resize rebuilds the models and sets their transforms on the way, so a move at the same time
// needs nothing more.
void IFrameContentOnRect(Frame* frame, bool resized, bool moved) {
    if (resized)
        Invalidate(frame, FRAME_INVALIDATE_WINDOW, 0);
    else if (moved)
        Invalidate(frame, FRAME_INVALIDATE_WINDOW_MOVED, 0);
}

// Rebuilds come first, so the frames are up to date before fades and caret change the models.
// OnFrame calls this ahead of IFrameCacheRender, which draws the result.
void IFrameContentPass(float seconds) {
    ContentState& state = ContentData();
    while (FrameContentNode* node = state.rebuild.Head()) {
        // Unlinked before the rebuild, so that a request made during it can queue the frame again;
        // the loop runs until no frame is waiting.
        node->link.Unlink();
        Rebuild(node->frame);
    }
    while (FrameContentNode* node = state.destroy.Head()) {
        // The node sits inside the frame, so it leaves the list before the frame is destroyed.
        node->link.Unlink();
        FrameDestroy(node->frame->msg.id);
    }
    StepCaret(seconds);
    StepFades(seconds);
    StepBackdrops(seconds);
}

// Called by Compile for rising layers; false tells it that no higher layer exists either. A
// backdrop is added even when the answer is false.
bool IFrameContentAppendLayer(Frame* frame, uint32_t layer, TArray<HGrModel>* models) {
    // The backdrop goes ahead of the frame's own background so that it lies beneath it.
    if (layer == 0 && frame->content.backdrop && frame->content.backdrop->model)
        models->Add(frame->content.backdrop->model);
    TArray<HGrModel>* own = Layer(frame, layer, false);
    if (!own)
        return false;
    models->AddRange(own->Ptr(), own->Count());
    return true;
}

// Sets transform 0 to map the drawing area onto the view and transform 1 to the frame's client
// origin. Both are shared state, so use them before the next call replaces them.
void IFrameApplyProjection(Frame* frame, bool outer) {
    MathRect area = outer ? IFrameParentVisibleArea(frame) : FrameRoundRectToPixels(frame->rect.clip);
    if (!outer) {
        // Rounded outward: the lower left edges down, the upper right ones up.
        float p = FrameGetPixelSize();
        area = {MathFloor(frame->rect.clip.x1 / p) * p, MathFloor(frame->rect.clip.y1 / p) * p, area.x2, area.y2};
    }
    GrTransformIdentity(0);
    GrTransformIdentity(1);
    float w = area.x2 - area.x1;
    float h = area.y2 - area.y1;
    // An empty area keeps the identity, which avoids dividing by zero.
    if (w > 0 && h > 0) {
        float z = GrTransformScreenToWorld(0, 0, 0).z;
        if (!(z > 0))
            z = 1;
        GrVec3 scale = {2 / w * z, 2 / h * z, z};
        // Maps the area to -1..1, times z. With x from 100 to 300 and z = 1 the scale is 0.01 and
        // the shift -2, so 100 lands on -1 and 300 on 1.
        GrVec3 translate = {-(area.x1 + area.x2) / 2 * scale.x, -(area.y1 + area.y2) / 2 * scale.y, 0};
        GrTransformScaleTranslate(0, scale, translate);
    }
    // Snapped to a whole pixel, so that models with rounded rectangles stay on the pixel grid when
    // the frame sits between pixels.
    Vec2 origin = FrameRoundPointToPixel(Vec2{frame->rect.client.x1, frame->rect.client.y1});
    GrTransformTranslate(1, GrVec3{origin.x, origin.y, 1});
}

// --- Public operations ---

void FrameContentAddModels(uint32_t frameId, uint32_t count, const HGrModel* models, uint32_t layer, bool own) {
    Frame* frame = IFrameChecked(frameId);
    ContentState& state = ContentData();
    ASSERT_MSG(count, "modelCount");
    ASSERT_MSG(models, "models");
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    // Models can be added only while Rebuild is drawing and only to layers it has just cleared;
    // otherwise they would pile up on the old ones.
    ASSERT_MSG(state.layerInvalid & (1u << layer), "s_layerInvalid & 1 << layer");
    if (!count || !models || layer >= FRAME_CONTENT_LAYERS || !(state.layerInvalid & (1u << layer)))
        return;
    TArray<HGrModel>* target = Layer(frame, layer, true);
    // Marks where the new models start, so the steps below leave earlier ones of the layer alone.
    uint32_t first = target->Count();
    // With `own` the layer takes over the caller's handles; without it the caller keeps them and
    // the layer holds duplicates.
    for (uint32_t i = 0; i < count; ++i)
        target->Add(own ? models[i] : HandleDuplicate(models[i]));
    if (!(frame->state & FRAME_STATE_OWN_ALPHA)) {
        // Models made in the middle of a fade must join at the current opacity; at 255 there is
        // nothing to set.
        uint8_t alpha = AlphaOf(EffectiveOpacity(frame));
        if (alpha != 255) {
            for (uint32_t i = first; i < target->Count(); ++i)
                GrModelSetAlpha((*target)[i], alpha);
        }
    }
    FrameCacheReset();
    // Caret models begin hidden unless this frame has the caret and the blink is in its visible
    // half; StepCaret shows them later.
    if (layer == FRAME_CONTENT_LAYER_CARET && !(state.caretFrame == frame && state.caretVisible)) {
        for (uint32_t i = first; i < target->Count(); ++i)
            GrModelSetVisible((*target)[i], 0);
    }
}

// Adds to the layer without emptying it, since Rebuild has done that already. A count of 0 is
// allowed and adds nothing; the caller keeps its handles.
void FrameContentSetModels(uint32_t frameId, uint32_t count, const HGrModel* models, uint32_t layer) {
    ASSERT_MSG(!count || models, "!modelCount || models");
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    if (count && models)
        FrameContentAddModels(frameId, count, models, layer, false);
}

// Queues the frame; the drawing happens in the next IFrameContentPass, not here.
void FrameInvalidate(uint32_t frameId) {
    Invalidate(IFrameChecked(frameId), FRAME_INVALIDATE_MASK, FRAME_ALL_LAYERS);
}

void FrameInvalidateLayers(uint32_t frameId, uint32_t mask) {
    ASSERT_MSG(mask, "flags");
    if (mask)
        Invalidate(IFrameChecked(frameId), FRAME_INVALIDATE_MASK, mask);
}

void FrameSetOpacity(uint32_t frameId, float opacity) {
    Frame* frame = IFrameChecked(frameId);
    ASSERT_MSG(opacity >= 0.0f, "opacity >= 0.0f");
    ASSERT_MSG(opacity <= 1.0f, "opacity <= 1.0f");
    opacity = MathMinF(MathMaxF(opacity, 0.0f), 1.0f);
    FrameContentPart& content = frame->content;
    if (content.opacity == opacity)
        return;
    // A running fade is moved to the point that matches the new opacity: from 0 to 1 over 2
    // seconds, setting 0.25 makes `fadeElapsed` 0.5, and the fade goes on from there. The
    // conditions keep the divisor from being 0.
    if (content.fadeNode.link.IsLinked() && content.fadeDuration > 0 && content.fadeSource != content.fadeTarget) {
        content.fadeElapsed =
            content.fadeDuration * (opacity - content.fadeSource) / (content.fadeTarget - content.fadeSource);
    }
    content.opacity = opacity;
    ApplyOpacity(frame, EffectiveOpacity(frame));
}

float FrameGetOpacity(uint32_t frameId) {
    return IFrameChecked(frameId)->content.opacity;
}

// Starts or replaces the frame's one fade. Nothing changes on screen until StepFades runs, which
// also carries out the focus and destroy flags at the end.
void FrameFadeOpacity(uint32_t frameId, float source, float target, float seconds, uint32_t flags) {
    Frame* frame = IFrameChecked(frameId);
    ASSERT_MSG(seconds >= 0.0f, "seconds >= 0.0f");
    ASSERT_MSG(source >= 0.0f, "sourceOpacity >= 0.0f");
    ASSERT_MSG(source <= 1.0f, "sourceOpacity <= 1.0f");
    ASSERT_MSG(target >= 0.0f, "targetOpacity >= 0.0f");
    ASSERT_MSG(target <= 1.0f, "targetOpacity <= 1.0f");
    FrameContentPart& content = frame->content;
    // Without this flag the fade picks up from the opacity the frame has now.
    if (flags & FRAME_FADE_FROM_SOURCE)
        content.opacity = source;
    content.fadeDuration = MathMaxF(seconds, 0.0f);
    content.fadeFlags = flags;
    content.fadeSource = source;
    content.fadeTarget = target;
    // Finds how far along the fade already is: from 1 to 0 over 2 seconds with the opacity at 0.5
    // gives 2 * -0.5 / -1 = 1, so one second remains. A fade without length or change counts as
    // finished and ends at the next step.
    if (content.fadeDuration > 0 && source != target)
        content.fadeElapsed = content.fadeDuration * (content.opacity - source) / (target - source);
    else
        content.fadeElapsed = content.fadeDuration;
    if (!content.fadeNode.link.IsLinked())
        ContentData().fades.Link(&content.fadeNode);
}

// --- Adding content ---

namespace {

// Places the model by an identity model transform and adds it to the layer, or hands it out.
void AddBuilt(uint32_t frameId, HGrModel model, uint32_t layer, HGrModel* out) {
    ASSERT_MSG(model, "model");
    if (!model)
        return;
    // Transform 2 is reset first, so the model does not pick up a placement left by earlier
    // drawing.
    GrTransformIdentity(2);
    GrModelSetTransform(model, 0);
    if (out) {
        *out = model;
        // The caller gets the handle itself and must close it; the layer holds a duplicate.
        FrameContentAddModels(frameId, 1, &model, layer, false);
        return;
    }
    FrameContentAddModels(frameId, 1, &model, layer, true);
}

// Asserts each rule separately, so a failure names its cause, then answers false for callers to
// give up: a valid layer, a file name, and power-of-two sizes at least as wide as high, such as
// 128 by 64 but not 64 by 128.
bool CheckArt(const wchar_t* artFile, FrameArtDims artDims, uint32_t layer) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    ASSERT_MSG(MathIsPow2(artDims.x), "MathIsPow2(artDims.x)");
    ASSERT_MSG(MathIsPow2(artDims.y), "MathIsPow2(artDims.y)");
    ASSERT_MSG(artDims.x >= artDims.y, "artDims.x >= artDims.y");
    ASSERT_MSG(artFile, "artFilename");
    return layer < FRAME_CONTENT_LAYERS && MathIsPow2(artDims.x) && MathIsPow2(artDims.y) &&
           artDims.x >= artDims.y && artFile;
}

}  // namespace

void FrameContentAddMaterial(uint32_t frameId, const MathRect& rect, HGrMaterial material, Vec2 texSize,
                             Vec2 texPos, uint32_t layer, HGrModel* out) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    if (layer >= FRAME_CONTENT_LAYERS)
        return;
    MathRect rounded = FrameRoundRectToPixels(rect);
    // FrameModelQuad takes two texture corners, while callers pass a corner and a size.
    Vec2 end = {texPos.x + texSize.x, texPos.y + texSize.y};
    AddBuilt(frameId, FrameModelQuad(rounded, texPos, end, material), layer, out);
}

void FrameContentAddImageListImage(uint32_t frameId, const MathRect& rect, HFrameImageList list, uint32_t index,
                                   uint32_t layer, HGrModel* out) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    ASSERT_MSG(list, "ptr");
    if (layer >= FRAME_CONTENT_LAYERS || !list)
        return;
    Vec2 texSize = {0, 0};
    Vec2 texPos = {0, 0};
    HGrMaterial material = FrameImageListGetImage(list, index, &texSize, &texPos);
    ASSERT_MSG(material, "material");
    if (!material)
        return;
    FrameContentAddMaterial(frameId, rect, material, texSize, texPos, layer, out);
    // The handle from the image list is this function's to close, once the quad is made.
    HandleClose(material);
}

void FrameContentAddQuad(const FrameContentQuad& quad) {
    ASSERT_MSG(FrameIsValid(quad.frameId), "frame");
    ASSERT_MSG(quad.layer < FRAME_CONTENT_LAYERS, "layer < FRAME_CONTENT_LAYERS");
    if (!FrameIsValid(quad.frameId) || quad.layer >= FRAME_CONTENT_LAYERS)
        return;
    // The texture corners are passed on as given, unlike in FrameContentAddMaterial, which adds a
    // size to a position.
    MathRect rounded = FrameRoundRectToPixels(quad.rect);
    AddBuilt(quad.frameId, FrameModelQuad(rounded, quad.tex1, quad.tex2, quad.material), quad.layer, quad.out);
}

void FrameContentAddArt(uint32_t frameId, const MathRect& rect, const wchar_t* artFile, FrameArtDims artDims,
                        Vec2 texPos, Vec2 texSize, uint32_t texOp, uint32_t layerFlags, uint32_t layer,
                        HGrModel* out) {
    // Cleared first, so the early returns leave the caller with null and not an old handle.
    if (out)
        *out = nullptr;
    if (!CheckArt(artFile, artDims, layer))
        return;
    MathRect rounded = FrameRoundRectToPixels(rect);
    // Rounding can empty a thin piece: with a pixel size of 1, edges at 10.2 and 10.8 both become
    // 11, and nothing is added.
    if (rounded.x2 <= rounded.x1 || rounded.y2 <= rounded.y1)
        return;
    HGrModel model = FrameModelArtPiece(rounded, artFile, artDims, texPos, texSize, texOp, layerFlags);
    ASSERT_MSG(model, "grModel");
    AddBuilt(frameId, model, layer, out);
}

void FrameContentAddArtGrid(uint32_t frameId, const MathRect& rect, const MathRect& borders, const wchar_t* artFile,
                            FrameArtDims artDims, uint32_t texOp, uint32_t layerFlags, uint32_t layer,
                            HGrModel* out) {
    if (out)
        *out = nullptr;
    if (!CheckArt(artFile, artDims, layer))
        return;
    MathRect rounded = FrameRoundRectToPixels(rect);
    AddBuilt(frameId, FrameModelArtBorder(rounded, borders, artFile, artDims, texOp, layerFlags), layer, out);
}

void FrameContentAddArtBorder(uint32_t frameId, const MathRect& rect, const wchar_t* artFile, FrameArtDims artDims,
                              uint32_t texOp, uint32_t layerFlags, uint32_t layer, HGrModel* out) {
    // The art is split into equal thirds: 64 by 64 gives borders of about 21.33 on each side.
    // FrameContentAddArtGrid takes other borders.
    float x = float(artDims.x) / 3;
    float y = float(artDims.y) / 3;
    FrameContentAddArtGrid(frameId, rect, MathRect{x, y, x, y}, artFile, artDims, texOp, layerFlags, layer, out);
}

void FrameContentAddText(uint32_t frameId, const wchar_t* text, const FrameTextLayout& layout,
                         FrameTextOutput* output, TArray<HGrModel>* models, uint32_t layer) {
    ASSERT_MSG(text, "text");
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    if (!text || layer >= FRAME_CONTENT_LAYERS)
        return;
    Frame* frame = IFrameChecked(frameId);
    TArray<HGrModel> made;
    // Runs before the check for models, so `output` is passed to the layout even when the text
    // yields nothing to draw.
    FrameTextLayoutModels(frame->textStyle, text, layout, output, &made);
    if (!made.Count())
        return;
    // Without `models` the layer takes the new handles; with it the layer gets duplicates and the
    // originals go to the caller's array below.
    FrameContentAddModels(frameId, made.Count(), made.Ptr(), layer, models == nullptr);
    if (models)
        models->AddRange(made.Ptr(), made.Count());
}

void FrameContentAddTextRecord(uint32_t frameId, const FrameTextRecord& record) {
    FrameContentAddText(frameId, record.text, record.layout, record.output, record.models, FRAME_CONTENT_LAYER_TEXT);
}

// Sends the frame the same message that Rebuild uses for the background, here for a layer,
// rectangle and two values of the caller's choice.
void FrameDraw(uint32_t frameId, uint32_t value1, uint32_t value2, const MathRect& rect, uint32_t layer,
               HGrModel* out) {
    Frame* frame = IFrameChecked(frameId);
    if (!frame)
        return;
    FrameMsgDrawLayer record = {value1, value2, rect, layer, out};
    IFrameSend(frame, FRAME_MSG_DRAW, &record, nullptr);
}

// Draws the asked layer as a plain quad of one colour.
void IFrameContentDrawDefault(uint32_t frameId, const void* data) {
    const FrameMsgDrawLayer& record = *static_cast<const FrameMsgDrawLayer*>(data);
    // Each layer's colour when nobody draws it: black ground, grey and white parts, faint shades.
    static const uint32_t s_layerColor[] = {0xFF000000, 0xFF202020, 0xFF808080, 0xFFFFFFFF, 0xFF808080,
                                            0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF, 0x20000000, 0x20000000};
    // The table must have an entry for each content layer, because the check that returns below
    // compares with FRAME_CONTENT_LAYERS and not with the table's size.
    ASSERT_MSG(record.layer < sizeof(s_layerColor) / sizeof(s_layerColor[0]), "add.layer < arrsize(s_layerColor)");
    ASSERT(record.layer < FRAME_CONTENT_LAYERS);
    if (record.layer >= FRAME_CONTENT_LAYERS)
        return;
    HGrMaterial material = GrMaterialCreateSolid(s_layerColor[record.layer], FRAME_SOLID_MATERIAL_FLAGS, 0);
    MathRect rounded = FrameRoundRectToPixels(record.rect);
    HGrModel model = FrameModelQuad(rounded, Vec2{0, 0}, Vec2{1, 1}, material);
    // Closed as soon as the quad is made; AddBuilt then places the quad and settles who owns it.
    HandleClose(material);
    AddBuilt(frameId, model, record.layer, record.outModel);
}
