#include "ui/uiapi.h"

#include "base/rtl/log.h"
#include "base/rtl/product.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grsolid.h"
#include "net/gamelib/gc.h"
#include "param/param.h"
#include "pref/pref.h"

namespace {

const UiPrefMapping UI_IDENTITY_MAPPING[] = {{0, 0}};

// The rate of a display whose refresh is unknown.
const uint32_t UI_DEFAULT_FPS = 60;

// What the window shows while no screen draws over it.
const uint32_t UI_CLEAR_COLOR = 0xFF1E2A3A;
const uint32_t UI_CLEAR_TARGET_AND_DEPTH = 0x3;

// How long the game-server client gathers outgoing messages: the default of the mission client's
// setting "MsgQueueFlushMs", which the servers will be able to tune once the mission client exists.
const uint32_t UI_MSG_QUEUE_FLUSH_MS = 16;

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

HGrDevice s_device;
uint32_t s_rootId;
LogQueueReader* s_logReader;
ClientStartInfo* s_startInfo;
uint32_t s_frameRate;

// Gives the device display mode `mode` at the preferences' size; false when the back end refuses it.
bool SelectMode(uint32_t mode) {
    bool windowed = mode == GR_MODE_WINDOWED;
    uint32_t width = PrefGetValue(windowed ? PREF_VALUE_WINDOW_SIZE_X : PREF_VALUE_SCREEN_SIZE_X);
    uint32_t height = PrefGetValue(windowed ? PREF_VALUE_WINDOW_SIZE_Y : PREF_VALUE_SCREEN_SIZE_Y);
    GrDeviceSetModeMetric(s_device, mode, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(s_device, mode, GR_METRIC_HEIGHT, height);
    GrDeviceSetMode(s_device, mode);
    return GrDeviceApplySettings(s_device);
}

uint32_t RootProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_UPDATE: GcFlushOutgoing(UI_MSG_QUEUE_FLUSH_MS); break;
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

bool UiStartup(LogQueueReader* reader, ClientStartInfo* startInfo) {
    LogMsg(0, "UiStartup (interim)");
    s_logReader = reader;
    s_startInfo = startInfo;
    s_device = GrDeviceCreate(0, 0, nullptr);
    if (!s_device) {
        LogMsg(2, "Ui: no graphics device");
        EventContextQuit();
        return false;
    }
    GrDeviceSetTitle(s_device, ProductGetName());
    bool windowed = ParamGetFlag(PARAM_FLAG_WINDOWED) || PrefGetFlag(PREF_FLAG_WINDOWED);
    // A full screen the display refuses falls back to a window, before the toolkit takes a device
    // whose settings must hold.
    if ((windowed || !SelectMode(GR_MODE_FULLSCREEN)) && !SelectMode(GR_MODE_WINDOWED)) {
        LogMsg(2, "Ui: the graphics device refuses every display mode");
        HandleClose(s_device);
        s_device = nullptr;
        EventContextQuit();
        return false;
    }
    FrameInit(s_device);
    return true;
}

void UiShutdown() {
    LogMsg(0, "UiShutdown (interim)");
    FrameShutdown();
    s_rootId = 0;
    if (s_device)
        HandleClose(s_device);
    s_device = nullptr;
    s_logReader = nullptr;
    s_startInfo = nullptr;
}

void UiCreateRoot() {
    LogMsg(0, "UiCreateRoot (interim)");
    s_rootId = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, RootProc, nullptr, L"Screen");
    FrameSubscribe(s_rootId, FRAME_MSG_UPDATE);
    FrameSubscribe(s_rootId, FRAME_MSG_RENDER);
    uint32_t sample = FrameCreate(s_rootId, 0, 0, SampleProc, nullptr, L"Sample");
    Vec2 root = FrameGetRootSize();
    FrameSetRect(sample, Vec2{root.x * UI_SAMPLE_X1, root.y * UI_SAMPLE_Y1},
                 Vec2{root.x * (UI_SAMPLE_X2 - UI_SAMPLE_X1), root.y * (UI_SAMPLE_Y2 - UI_SAMPLE_Y1)});
}

void UiSetFrameRateCap(uint32_t cap) {
    uint32_t rate = cap ? cap : UI_DEFAULT_FPS;
    if (rate == s_frameRate)
        return;
    LogMsg(0, "UiSetFrameRateCap (interim) %u", cap);
    s_frameRate = rate;
    EventSetFrameRate(rate);
}

void UiGetPrefMappingTable(uint32_t pref, const UiPrefMapping** table, uint32_t* tableSize) {
    LogMsg(0, "UiGetPrefMappingTable (interim) %u", pref);
    *table = UI_IDENTITY_MAPPING;
    *tableSize = 1;
}
