// The cursors and the drag frame of frinput.h and frameint.h: six system cursors dressed with art
// files, a frame's own cursor shown while the mouse is over it, the counted show and hide, the
// device's hardware cursor or else a textured quad drawn over the interface, and the frame that
// follows the mouse during a drag.
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frmodel.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "engine/gr/img/imgmem.h"

struct FrameCursorRecord {
    FrameCursorHotspot hotspot = {0, 0};  // pixels from the image's top left corner
    HGrMaterial material = nullptr;       // made on the software cursor's first use
    HGrTexture m_texture = nullptr;       // 32 x 32
    bool dirty = true;                    // the device has not been given it since it changed
};

namespace {

const uint32_t CURSOR_TEXTURE_FLAGS = GR_TEXTURE_CURSOR | GR_TEXTURE_ENABLE_MODIFICATION;
const uint32_t CURSOR_CAPS_HARDWARE = 0x40;
const uint32_t CURSOR_TEXOP = 7;
const uint32_t CURSOR_MATERIAL_FLAGS = 0x3E0;
const uint32_t CURSOR_SORT_ORDER = 11;
const uint32_t CURSOR_MODEL_TRANSFORM = 2;
const uint32_t CURSOR_DRAW_FLAGS = 1;

// The built-in arrow, tip at the top left pixel: 'B' black outline, 'W' white fill, the rest and
// every row below transparent.
const char* const ARROW[] = {
    "B",
    "BB",
    "BWB",
    "BWWB",
    "BWWWB",
    "BWWWWB",
    "BWWWWWB",
    "BWWWWWWB",
    "BWWWWWWWB",
    "BWWWWWWWWB",
    "BWWWWWWWWWB",
    "BWWWWWWBBBBB",
    "BWWWBWWB",
    "BWWBBWWB",
    "BWB  BWWB",
    "BB   BWWB",
    "B     BWWB",
    "      BWWB",
    "       BWWB",
    "       BWWB",
    "        BB",
};
const uint32_t ARROW_ROWS = sizeof(ARROW) / sizeof(ARROW[0]);

// DXT1 indices of a block whose colour 0 is black and colour 1 white: with colour 0 not above
// colour 1 the block has three colours and index 3 is transparent.
const uint32_t DXT1_BLACK = 0;
const uint32_t DXT1_WHITE = 1;
const uint32_t DXT1_TRANSPARENT = 3;
const uint32_t DXT1_BLOCK_BYTES = 8;

struct CursorState {
    FrameCursorRecord sysArt[FRAME_CURSORS];
    FrameCursorRecord* activeArt = nullptr;
    Frame* activeFrame = nullptr;  // the frame whose part chose the shown cursor, or none
    uint32_t defaultCursor = 0;
    HGrModel swCursorModel = nullptr;
    int32_t shown = 0;  // the cursor shows while 0 or more
    Vec2 mouse = {0, 0};
    uint32_t dragFrame = 0;
    Vec2 dragHotspot = {0, 0};
    FrameArtCache art{int32_t(offsetof(FrameArtRecord, link))};
    uint32_t cursorCount = 0;
};

CursorState& CursorData() {
    static CursorState s_state;
    return s_state;
}

uint32_t ArrowIndex(uint32_t x, uint32_t y) {
    if (y >= ARROW_ROWS || x >= std::strlen(ARROW[y]))
        return DXT1_TRANSPARENT;
    switch (ARROW[y][x]) {
    case 'B': return DXT1_BLACK;
    case 'W': return DXT1_WHITE;
    default: return DXT1_TRANSPARENT;
    }
}

HGrTexture CreateArrow() {
    const Coord2u dims(GR_CURSOR_SIDE, GR_CURSOR_SIDE);
    ImgLevels image = ImgAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
    uint8_t* block = image[0];
    for (uint32_t by = 0; by < GR_CURSOR_SIDE; by += 4) {
        for (uint32_t bx = 0; bx < GR_CURSOR_SIDE; bx += 4) {
            uint32_t indices = 0;
            for (uint32_t y = 0; y < 4; ++y) {
                for (uint32_t x = 0; x < 4; ++x)
                    indices |= ArrowIndex(bx + x, by + y) << (2 * (y * 4 + x));
            }
            // Colour 0 = 0x0000 (black), colour 1 = 0xFFFF (white), then the indices, each
            // little-endian.
            const uint8_t bytes[DXT1_BLOCK_BYTES] = {
                0x00, 0x00, 0xFF, 0xFF, uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16),
                uint8_t(indices >> 24)};
            std::memcpy(block, bytes, sizeof(bytes));
            block += DXT1_BLOCK_BYTES;
        }
    }
    HGrTexture texture = GrTextureCreate(image, GR_FORMAT_DXT1, dims, 1, CURSOR_TEXTURE_FLAGS);
    MemFree(image);
    return texture;
}

HGrMaterial MaterialOf(FrameCursorRecord* record) {
    if (!record->material) {
        ASSERT_MSG(record->m_texture, "m_texture");
        if (!record->m_texture)
            return nullptr;
        uint32_t texOp = CURSOR_TEXOP;
        uint32_t layerFlags = 0;
        record->material = GrMaterialCreate(1, &record->m_texture, &texOp, &layerFlags, nullptr, nullptr,
                                            CURSOR_MATERIAL_FLAGS, CURSOR_SORT_ORDER);
    }
    return record->material;
}

float CursorSide() {
    return float(GR_CURSOR_SIDE) * FrameGetPixelSize();
}

// Puts the active record's hotspot, at the centre of its pixel, on the mouse point; the quad's y
// grows upward while the hotspot counts rows from the top.
void PlaceModel() {
    CursorState& state = CursorData();
    if (!state.swCursorModel || !state.activeArt)
        return;
    float s = CursorSide();
    float side = float(GR_CURSOR_SIDE);
    const FrameCursorHotspot& hotspot = state.activeArt->hotspot;
    GrVec3 offset = {state.mouse.x - (float(hotspot.x) / side + 1.0f / 64) * s,
                     state.mouse.y - (1 - float(hotspot.y) / side - 1.0f / 64) * s, 0};
    GrTransformIdentity(CURSOR_MODEL_TRANSFORM);
    GrTransformTranslate(CURSOR_MODEL_TRANSFORM, offset);
    GrModelSetTransform(state.swCursorModel, 0);
}

// Shows `record`: the software model takes it at once, the hardware cursor at the next frame.
void Activate(FrameCursorRecord* record, bool changed) {
    CursorState& state = CursorData();
    if (record == state.activeArt && !changed)
        return;
    state.activeArt = record;
    if (state.swCursorModel) {
        GrModelSetMaterial(state.swCursorModel, 0, MaterialOf(record));
        PlaceModel();
    } else {
        record->dirty = true;
    }
}

void MakeModel() {
    CursorState& state = CursorData();
    HandleCloseSafe(state.swCursorModel);
    float s = CursorSide();
    FrameCursorRecord* record = state.activeArt ? state.activeArt : &state.sysArt[state.defaultCursor];
    state.swCursorModel = FrameModelQuad(MathRect{0, 0, s, s}, Vec2{0, 0}, Vec2{1, 1}, MaterialOf(record));
    PlaceModel();
}

void FreeRecord(FrameCursorRecord* record) {
    HandleCloseSafe(record->material);
    HandleCloseSafe(record->m_texture);
    record->material = nullptr;
    record->m_texture = nullptr;
}

// Copies the pixels of `texture` into the record's own texture, or gives the record a second
// handle when it has none yet.
void CopyPixels(FrameCursorRecord* record, HGrTexture texture) {
    if (record->m_texture) {
        GrTextureCopy(record->m_texture, Coord2u(0, 0), texture, 0);
    } else {
        record->m_texture = GrTextureDuplicate(texture);
        HandleCloseSafe(record->material);
        record->material = nullptr;
    }
    record->dirty = true;
}

HGrTexture ArtTexture(const wchar_t* filename) {
    return FrameArtCacheFind(&CursorData().art, filename, CURSOR_TEXTURE_FLAGS);
}

void Start() {
    CursorState& state = CursorData();
    HGrTexture arrow = CreateArrow();
    for (uint32_t cursor = 0; cursor < FRAME_CURSORS; ++cursor) {
        FrameCursorRecord& record = state.sysArt[cursor];
        record.hotspot = {0, 0};
        record.m_texture = cursor == 0 ? arrow : GrTextureDuplicate(arrow);
        record.dirty = true;
    }
    // Without a device (the toolkit's own tests) no adapter is asked: that could load a back end
    // only to learn of a cursor nothing would show.
    uint32_t caps = 0;
    if (GrDeviceHasDefault())
        GrDeviceEnumAdapter(0, 0, 0, nullptr, &caps, nullptr);
    state.activeArt = nullptr;
    state.activeFrame = nullptr;
    if (!(caps & CURSOR_CAPS_HARDWARE))
        MakeModel();
    FrameSetDefaultCursor(state.defaultCursor);
}

void Stop() {
    CursorState& state = CursorData();
    HandleCloseSafe(state.swCursorModel);
    state.swCursorModel = nullptr;
    for (FrameCursorRecord& record : state.sysArt)
        FreeRecord(&record);
    state.activeArt = nullptr;
    state.activeFrame = nullptr;
    FrameArtCacheRelease(&state.art);
}

// The frame's record changed: when it is the shown one, it shows again at once.
void Changed(Frame* frame) {
    CursorState& state = CursorData();
    if (state.activeFrame == frame)
        IFrameCursorActivate(frame);
}

FrameCursorRecord* OwnRecord(Frame* frame) {
    if (!frame->cursor)
        frame->cursor = MemNewObject<FrameCursorRecord>(__FILE__, __LINE__);
    return frame->cursor;
}

}  // namespace

// --- The toolkit's side ---

void IFrameCursorInit(Frame* frame) {
    frame->cursor = nullptr;
    if (CursorData().cursorCount++ == 0)
        Start();
}

void IFrameCursorActivate(Frame* frame) {
    CursorState& state = CursorData();
    state.activeFrame = frame;
    FrameCursorRecord* record = &state.sysArt[state.defaultCursor];
    if (frame)
        record = frame->cursor ? frame->cursor : &state.sysArt[0];
    Activate(record, record->dirty);
}

void IFrameCursorMoved(Vec2 point) {
    CursorState& state = CursorData();
    state.mouse = point;
    PlaceModel();
    if (!FrameIsValid(state.dragFrame))
        return;
    FrameSetPosition(state.dragFrame, Vec2{point.x - state.dragHotspot.x, point.y - state.dragHotspot.y});
}

void IFrameCursorUpdateHardware() {
    CursorState& state = CursorData();
    FrameCursorRecord* record = state.activeArt;
    if (state.swCursorModel || state.shown < 0 || !record || !record->dirty)
        return;
    ASSERT_MSG(record->m_texture, "m_texture");
    GrPoint2u hotspot = {uint32_t(record->hotspot.x), uint32_t(record->hotspot.y)};
    GrDeviceSetCursor(nullptr, record->m_texture, &hotspot);
    record->dirty = false;
}

void IFrameCursorDrawSoftware() {
    CursorState& state = CursorData();
    if (!state.swCursorModel || state.shown < 0)
        return;
    IFrameApplyProjection(IFrameRoot(), false);
    GrModelSetFrustum(state.swCursorModel);
    GrDeviceDraw(nullptr, 1, &state.swCursorModel, CURSOR_DRAW_FLAGS);
}

void IFrameCursorWindowSized() {
    if (CursorData().swCursorModel)
        MakeModel();
}

void IFrameCursorTeardown(Frame* frame) {
    CursorState& state = CursorData();
    if (frame->cursor) {
        FreeRecord(frame->cursor);
        if (state.activeArt == frame->cursor)
            state.activeArt = nullptr;
        MemDeleteObject(frame->cursor);
        frame->cursor = nullptr;
    }
    if (state.activeFrame == frame)
        IFrameCursorActivate(nullptr);
    if (state.dragFrame == frame->msg.id)
        state.dragFrame = 0;
    ASSERT(state.cursorCount);
    if (--state.cursorCount == 0)
        Stop();
}

// --- Operations ---

void FrameShowCursor(bool show) {
    CursorState& state = CursorData();
    int32_t was = state.shown;
    state.shown += show ? 1 : -1;
    // A software cursor's drawing follows the counter by itself.
    if (state.swCursorModel)
        return;
    if (was == -1 && state.shown == 0 && state.activeArt)
        state.activeArt->dirty = true;
    // Without a device there is no cursor to take away.
    if (was == 0 && state.shown == -1 && GrDeviceHasDefault())
        GrDeviceSetCursor(nullptr, nullptr, nullptr);
}

bool FrameIsCursorShown() {
    return CursorData().shown >= 0;
}

void FrameSetCursor(uint32_t frameId, uint32_t cursor) {
    ASSERT(frameId);
    ASSERT_MSG(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
    if (cursor >= FRAME_CURSORS)
        return;
    Frame* frame = IFrameGet(frameId);
    FrameCursorRecord* record = OwnRecord(frame);
    const FrameCursorRecord& source = CursorData().sysArt[cursor];
    CopyPixels(record, source.m_texture);
    record->hotspot = source.hotspot;
    Changed(frame);
}

void FrameSetCursorArt(uint32_t frameId, const wchar_t* filename, FrameCursorHotspot hotspot) {
    ASSERT(frameId);
    ASSERT_MSG(filename, "filename");
    if (!filename)
        return;
    Frame* frame = IFrameGet(frameId);
    FrameCursorRecord* record = OwnRecord(frame);
    CopyPixels(record, ArtTexture(filename));
    record->hotspot = hotspot;
    Changed(frame);
}

void FrameSetCursorImage(uint32_t frameId, const wchar_t* filename) {
    ASSERT(frameId);
    ASSERT_MSG(filename, "filename");
    if (!filename)
        return;
    FrameSetCursorTexture(frameId, ArtTexture(filename));
}

void FrameSetCursorTexture(uint32_t frameId, HGrTexture texture) {
    ASSERT(frameId);
    ASSERT_MSG(texture, "texture");
    if (!texture)
        return;
    Frame* frame = IFrameGet(frameId);
    if (!frame->cursor)
        FrameSetCursor(frameId, 0);
    CopyPixels(frame->cursor, texture);
    Changed(frame);
}

void FrameSetSystemCursorArt(uint32_t cursor, const wchar_t* filename, FrameCursorHotspot hotspot) {
    ASSERT_MSG(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
    ASSERT_MSG(filename, "filename");
    if (cursor >= FRAME_CURSORS || !filename)
        return;
    CursorState& state = CursorData();
    FrameCursorRecord* record = &state.sysArt[cursor];
    CopyPixels(record, ArtTexture(filename));
    record->hotspot = hotspot;
    if (state.activeArt == record)
        Activate(record, true);
}

void FrameClearCursor(uint32_t frameId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    if (!frame->cursor)
        return;
    CursorState& state = CursorData();
    FreeRecord(frame->cursor);
    if (state.activeArt == frame->cursor)
        state.activeArt = nullptr;
    MemDeleteObject(frame->cursor);
    frame->cursor = nullptr;
    Changed(frame);
}

void FrameSetDefaultCursor(uint32_t cursor) {
    ASSERT_MSG(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
    if (cursor >= FRAME_CURSORS)
        return;
    CursorState& state = CursorData();
    state.defaultCursor = cursor;
    if (!state.activeFrame)
        IFrameCursorActivate(nullptr);
}

uint32_t FrameGetShownCursor(uint32_t* frameId) {
    CursorState& state = CursorData();
    if (frameId)
        *frameId = state.activeFrame ? state.activeFrame->msg.id : 0;
    for (uint32_t cursor = 0; cursor < FRAME_CURSORS; ++cursor) {
        if (state.activeArt == &state.sysArt[cursor])
            return cursor;
    }
    return FRAME_CURSORS;
}

HGrTexture FrameCursorTestTexture() {
    FrameCursorRecord* record = CursorData().activeArt;
    return record ? record->m_texture : nullptr;
}

HGrModel FrameCursorTestModel() {
    return CursorData().swCursorModel;
}

uint32_t FrameCursorTestArtCount() {
    const FrameArtCache& art = CursorData().art;
    uint32_t count = 0;
    for (const FrameArtRecord* record = art.Head(); record; record = art.Next(record))
        ++count;
    return count;
}

// --- The drag frame ---

uint32_t FrameDragBegin(uint32_t style, FrameProc proc, void* param, Vec2 size, Vec2 hotspot) {
    CursorState& state = CursorData();
    ASSERT_MSG(proc && !FrameIsValid(state.dragFrame), "frameProc && !s_dragFrame");
    uint32_t frameId = FrameCreate(0, style | FRAME_STYLE_POPUP, FRAME_CODE_DRAG, proc, param, nullptr);
    if (!FrameIsValid(frameId))
        return frameId;
    state.dragFrame = frameId;
    state.dragHotspot = hotspot;
    FrameSetMouseFlags(frameId, 0, ~0u);
    Vec2 mouse = IFrameMousePoint();
    FrameSetRectAnchored(frameId, Vec2{mouse.x - hotspot.x, mouse.y - hotspot.y}, size,
                         FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM);
    return frameId;
}

bool FrameDragEnd() {
    CursorState& state = CursorData();
    uint32_t frameId = state.dragFrame;
    if (!FrameIsValid(frameId))
        return false;
    state.dragFrame = 0;
    FrameClose(frameId);
    return !FrameIsValid(frameId);
}
