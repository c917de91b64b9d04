// The root frame of uiapi.h. Interim: of the root's work it holds the Game frame, opens web pages,
// clears the window, runs the per-frame services in and out of the world (there is no in-game view
// to run them), keeps the window placement, the interface scale and the play-time reminder; it
// shows a sample quad and text until screens draw.
#include "ui/uiapi.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "base/rtl/file.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grsolid.h"
#include "ui/uigame.h"
#include "ui/uiroot.h"

namespace {

// What the window shows while no screen draws over it.
const uint32_t UI_CLEAR_COLOR = 0xFF1E2A3A;
const uint32_t UI_CLEAR_TARGET_AND_DEPTH = 0x3;

// The sample the root shows until screens exist: a solid quad and a line of text, drawn through the
// frame toolkit's models and the back end's draw batches. scripts/run checks them in its screenshot
// by these colours and fractions of the client area (x from the left, y from the bottom).
const uint32_t UI_SAMPLE_QUAD_COLOR = 0xFF40A060;
const uint32_t UI_SAMPLE_TEXT_COLOR = 0xFFF0D020;
const wchar_t UI_SAMPLE_TEXT[] = L"Kestravel draws";
const float UI_SAMPLE_X1 = 0.1f;  // the sample frame
const float UI_SAMPLE_X2 = 0.9f;
const float UI_SAMPLE_Y1 = 0.35f;
const float UI_SAMPLE_Y2 = 0.65f;
const float UI_SAMPLE_QUAD_WIDTH = 0.4f;  // of the sample frame, from its left edge
const float UI_SAMPLE_TEXT_LEFT = 0.5f;
const uint32_t UI_SAMPLE_QUAD_LAYER = 2;
const uint32_t UI_SOLID_MATERIAL_FLAGS = 0x3E0;
// The pointer shown on the gamepad's focus: its art, size and the pixel that points.
const uint32_t UI_POINTER_FILE = 134682;
const Vec2 UI_POINTER_SIZE = {32, 32};
const Vec2 UI_POINTER_HOTSPOT = {8, 0};

// A child code the root's own children do not use.
const uint32_t UI_ROOT_CHILD_SAMPLE = 9;

// The sample keeps its place in fractions of the screen, whatever size the window takes.
void PlaceSample(uint32_t rootId) {
    Vec2 root = FrameGetRootSize();
    FrameSetRect(FrameGetChild(rootId, UI_ROOT_CHILD_SAMPLE), Vec2{root.x * UI_SAMPLE_X1, root.y * UI_SAMPLE_Y1},
                 Vec2{root.x * (UI_SAMPLE_X2 - UI_SAMPLE_X1), root.y * (UI_SAMPLE_Y2 - UI_SAMPLE_Y1)});
}

uint32_t RootProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_SCREEN_SIZE:
        UiRootApplyUiScale();
        PlaceSample(hdr->frameId);
        break;
    case FRAME_MSG_UPDATE: UiRootOnFrame(static_cast<const FrameMsgUpdate*>(data)->raw); break;
    case FRAME_MSG_LAYOUT: UiRootStoreWindowState(); break;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == UI_ROOT_TIMER_REMINDER)
            UiRootOnReminderTimer(hdr->frameId);
        return 0;
    case UI_MSG_IN_WORLD_CHANGED: UiRootOnInWorldChanged(hdr->frameId, *static_cast<const UiMsgInWorld*>(data)); break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode == UI_ROOT_CHILD_URL_WARNING)
            UiRootOnUrlWarningNotify(hdr->frameId, notify);
        break;
    }
    case UI_MSG_OPEN_URL: UiRootOnOpenUrl(hdr->frameId, static_cast<const char*>(data)); return 0;
    case FRAME_MSG_RENDER: {
        uint32_t color = UI_CLEAR_COLOR;
        GrDeviceClear(nullptr, UI_CLEAR_TARGET_AND_DEPTH, &color);
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t SampleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_DRAWN)
        return FrameDefProc(hdr, data, result);
    const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
    const MathRect& client = draw.client;
    float width = client.x2 - client.x1;
    if (draw.invalidLayers & (1u << UI_SAMPLE_QUAD_LAYER)) {
        HGrMaterial material = GrMaterialCreateSolid(UI_SAMPLE_QUAD_COLOR, UI_SOLID_MATERIAL_FLAGS, 0);
        MathRect rect = client;
        rect.x2 = client.x1 + width * UI_SAMPLE_QUAD_WIDTH;
        FrameContentQuad quad = {hdr->frameId, rect, material, Vec2{0, 0}, Vec2{1, 1}, UI_SAMPLE_QUAD_LAYER, nullptr};
        FrameContentAddQuad(quad);
        HandleClose(material);
    }
    if (draw.invalidLayers & (1u << FRAME_CONTENT_LAYER_TEXT)) {
        FrameTextLayout layout = {};
        layout.limit = 0xFFFFFFFF;
        layout.rect = client;
        layout.rect.x1 = client.x1 + width * UI_SAMPLE_TEXT_LEFT;
        layout.style = 0;
        layout.color = UI_SAMPLE_TEXT_COLOR;
        FrameContentAddText(hdr->frameId, UI_SAMPLE_TEXT, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

void UiCreateRoot() {
    LogMsg(0, "UiCreateRoot (interim)");
    wchar_t pointer[FILE_ID_NAME_CHARS];
    FileMakeIdName(UI_POINTER_FILE, pointer);
    FrameSetGamepadHighlight(pointer, UI_POINTER_SIZE, UI_POINTER_HOTSPOT);
    uint32_t rootId = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, RootProc, nullptr, L"Screen");
    FrameSubscribe(rootId, FRAME_MSG_UPDATE);
    FrameSubscribe(rootId, FRAME_MSG_RENDER);
    FrameSubscribe(rootId, UI_MSG_OPEN_URL);
    FrameSubscribe(rootId, UI_MSG_IN_WORLD_CHANGED);
    FrameSetDepth(FrameCreate(rootId, 0, UI_ROOT_CHILD_GAME, UiGameProc, nullptr, L"Game"), -1);
    FrameSubscribe(rootId, FRAME_MSG_SCREEN_SIZE);
    FrameCreate(rootId, 0, UI_ROOT_CHILD_SAMPLE, SampleProc, nullptr, L"Sample");
    PlaceSample(rootId);
}
