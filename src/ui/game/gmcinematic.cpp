// The cinematic effects layer of gmcinematic.h.
#include "ui/game/gmcinematic.h"

#include <algorithm>

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/cinematic/cinematiccli.h"
#include "client/cinematic/cinescript.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "ui/game/gmlabel.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlbtn.h"

namespace {

// The picture between the bars, and the bars' share of the screen height.
const float CINEMATIC_ASPECT = 1.85f;
// Shares for both bars together; GmCinematicGetBarHeight halves the sum for one bar.
const float CINEMATIC_BARS_MIN = 0.125f;
const float CINEMATIC_BARS_MAX = 0.5f;

const uint32_t SKIP_STYLE = 0x222100;
const uint32_t SKIP_CAPTION = 755;
const uint32_t SKIP_COUNT_STYLE = 0x101;
const uint32_t SKIP_COUNT_TEXT = 756;
const uint32_t CINEMATIC_BAR_STYLE = 0x100;
const uint32_t OVERLAY_STYLE = 0x80;
const uint32_t SUBTITLE_STYLE = 0x100;
const int32_t SUBTITLE_TEXT_STYLE = 11;
const uint32_t SUBTITLE_RICH_STYLE = 16;
const float SUBTITLE_WIDTH_SHARE = 0.8f;
// The overlay stands lowest, so that its black does not cover the opening title shown together
// with it, the bars or the controls.
const int32_t DEPTH_OVERLAY = -1;
const int32_t DEPTH_TITLE = 0;
const int32_t DEPTH_BARS = 1;
const int32_t DEPTH_CONTROLS = 2;

const uint32_t BLACK = 0xFF000000;
const uint32_t WHITE = 0xFFFFFFFF;
const uint32_t MATERIAL_FLAGS = 0x3E0;
const uint32_t OVERLAY_LAYER_FLAGS = 18;
// Blackness without blending, as the layer's own fades use it.
const uint32_t OVERLAY_OPERATION = 7;
const float END_FADE_SECONDS = 0.5f;

// The title of a fresh cut-scene.
const uint32_t OPENING_TITLE = 47340;
const uint32_t OPENING_SUBTITLE = 47341;
const float OPENING_TITLE_SECONDS = 5000;

// Ctrl+Shift+B toggles the bars for privileged players.
const uint32_t KEY_BARS = 66;
const uint32_t KEY_BARS_FLAGS = FRAME_KEY_OVERRIDE | FRAME_KEY_CTRL | FRAME_KEY_SHIFT;
// The modifiers as the key message reports them. They are compared for equality, so one more
// modifier held down, 7 instead of 6, does not toggle.
const uint32_t KEY_BARS_MODIFIERS = 6;
const uint32_t NOTIFY_SKIP_PRESSED = 6;
const uint32_t CINEMATIC_TIMER_SUBTITLE = 0;

// The layer subscribes to these at its creation, one for each case of OnUiMessage; a new case
// there needs its message here too.
const uint32_t UI_MESSAGES[] = {UI_MSG_CINEMATIC_SKIP_COUNT, UI_MSG_CINEMATIC_STARTED,     UI_MSG_CINEMATIC_TEXT,
                                UI_MSG_CINEMATIC_TITLE,      UI_MSG_CINEMATIC_BARS,        UI_MSG_CINEMATIC_ENDED,
                                UI_MSG_CINEMATIC_SKIP_DISABLED, UI_MSG_CINEMATIC_FADE_IN, UI_MSG_CINEMATIC_FADE_OUT,
                                UI_MSG_PLAYER_FLAGS_CHANGED};

// Holds no flags for what is on the screen. The code asks which children exist instead, so
// creating or destroying a child is itself the change of state.
struct Layer {
    uint32_t frameId;
    // The last start's data: 0 for a fresh script, else a running one announced again.
    uintptr_t startData;
};

uint32_t LayerChild(const Layer* layer, uint32_t code) {
    return FrameGetChild(layer->frameId, code);
}

void LayerDestroyChild(const Layer* layer, uint32_t code) {
    if (uint32_t child = LayerChild(layer, code))
        FrameDestroy(child);
}

void ShowMaterial(uint32_t image, HGrMaterial material) {
    CtlImgSetImage(image, material, {1, 1}, {1, 1}, {0, 0});
}

// The two bars are made and destroyed as a pair, so the bottom one alone tells whether they stand.
// Asking again for the present state changes nothing.
void SetBars(const Layer* layer, bool on) {
    const uint32_t bottom = LayerChild(layer, GM_CINEMATIC_CHILD_BAR_BOTTOM);
    const uint32_t top = LayerChild(layer, GM_CINEMATIC_CHILD_BAR_TOP);
    if (!on) {
        ASSERT_MSG(!bottom || top, "barTopFrameId");
        if (bottom) {
            FrameDestroy(bottom);
            FrameDestroy(top);
        }
        return;
    }
    if (bottom)
        return;
    ASSERT_MSG(!top, "!FrameGetChild(m_frameId, CHILD_IMAGE_BAR_TOP)");
    HGrMaterial black = GrMaterialCreateSolid(BLACK, MATERIAL_FLAGS, 0);
    for (uint32_t code : {GM_CINEMATIC_CHILD_BAR_BOTTOM, GM_CINEMATIC_CHILD_BAR_TOP}) {
        const uint32_t bar = FrameCreate(layer->frameId, CINEMATIC_BAR_STYLE, code, CtlImgProc, nullptr, nullptr);
        FrameSetDepth(bar, DEPTH_BARS);
        ShowMaterial(bar, black);
    }
    // Both images have been given the material by now, so the local handle can go.
    HandleClose(black);
}

void SetOverlay(const Layer* layer, uint32_t color, uint32_t operation, float seconds) {
    uint32_t overlay = LayerChild(layer, GM_CINEMATIC_CHILD_OVERLAY);
    if (!overlay) {
        overlay = FrameCreate(layer->frameId, OVERLAY_STYLE, GM_CINEMATIC_CHILD_OVERLAY, CtlImgProc, nullptr, nullptr);
        // Starts transparent, so that a timed fade does not show the full colour before its first
        // step.
        FrameSetOpacity(overlay, 0);
        FrameSetDepth(overlay, DEPTH_OVERLAY);
    }
    HGrTexture texture = GrTextureCreateSolid(color);
    const uint32_t layerFlags = OVERLAY_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &operation, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, 0);
    HandleClose(texture);
    ShowMaterial(overlay, material);
    if (material)
        HandleClose(material);
    // Zero or negative seconds skip this branch and make the overlay opaque at once.
    if (seconds > 0) {
        FrameFadeOpacity(overlay, 0, 1, seconds, 0);
        return;
    }
    FrameSetOpacity(overlay, 1);
    FrameFadeOpacity(overlay, 1, 1, seconds, FRAME_FADE_FROM_SOURCE);
}

// The overlay fades away and goes; the next fade-out makes a new one.
void FadeOverlayOut(const Layer* layer, float seconds) {
    if (uint32_t overlay = LayerChild(layer, GM_CINEMATIC_CHILD_OVERLAY))
        FrameFadeOpacity(overlay, 1, 0, seconds, FRAME_FADE_DESTROY);
}

// The timer goes with the text it belongs to; left running, it could take a later subtitle away
// before its time.
void RemoveSubtitle(const Layer* layer) {
    LayerDestroyChild(layer, GM_CINEMATIC_CHILD_SUBTITLE);
    FrameKillTimer(layer->frameId, CINEMATIC_TIMER_SUBTITLE);
}

void ShowTitle(const Layer* layer, const wchar_t* title, const wchar_t* subtitle, float seconds) {
    const uint32_t label = GmLabelCreate(layer->frameId, GM_CINEMATIC_CHILD_TITLE, {title, subtitle, 0, seconds, WHITE});
    FrameSetDepth(label, DEPTH_TITLE);
}

// Runs at creation and again when the player's flags change, since the privilege can come or go
// while the layer stands.
void RegisterKeys(const Layer* layer) {
    if (MissionCliIsPrivileged())
        FrameRegisterKey(layer->frameId, KEY_BARS, KEY_BARS_FLAGS);
}

void CinematicOnCreate(const FrameMsgHdr* hdr) {
    Layer* layer = GmPanelRecordCreate<Layer>(hdr);
    // The layer covers the whole view, so it keeps no mouse flags; the skip button is a frame of
    // its own and still takes presses.
    FrameSetMouseFlags(layer->frameId, 0, ~0u);
    RegisterKeys(layer);
    // The black stands before any message arrives. A later start with data 0 reuses this overlay,
    // and a fade-in removes it.
    if (FrameTestStyles(layer->frameId, GM_CINEMATIC_STYLE_OPENING))
        SetOverlay(layer, BLACK, OVERLAY_OPERATION, 0);
    for (uint32_t message : UI_MESSAGES)
        FrameSubscribe(layer->frameId, message);
}

// The cinematic client announces a running script again (data 1) while its controls stand: they
// stay, and only the start's data is new.
void OnStarted(Layer* layer, uintptr_t data) {
    // Each control is looked up by itself and kept with its state: a skip button disabled by an
    // earlier press stays disabled when the script is announced again.
    if (!LayerChild(layer, GM_CINEMATIC_CHILD_SKIP)) {
        const uint32_t skip = FrameCreate(layer->frameId, SKIP_STYLE, GM_CINEMATIC_CHILD_SKIP, UiCtlBtnProc,
                                          const_cast<wchar_t*>(TextEncode(SKIP_CAPTION)), nullptr);
        FrameSetDepth(skip, DEPTH_CONTROLS);
    }
    if (!LayerChild(layer, GM_CINEMATIC_CHILD_SKIP_COUNT)) {
        const uint32_t count =
            FrameCreate(layer->frameId, SKIP_COUNT_STYLE, GM_CINEMATIC_CHILD_SKIP_COUNT, CtlTextProc, nullptr, nullptr);
        FrameSetDepth(count, DEPTH_CONTROLS);
    }
    // Also brings back bars that the key or UI_MSG_CINEMATIC_BARS took away during the scene.
    SetBars(layer, true);
    if (data == 0) {
        SetOverlay(layer, BLACK, OVERLAY_OPERATION, 0);
        ShowTitle(layer, TextEncode(OPENING_TITLE), TextEncode(OPENING_SUBTITLE), OPENING_TITLE_SECONDS);
    }
    // The latest start decides what OnEnded does with the title. After starts 0 and 1 this holds
    // 1, so the title of the first start survives the end; after a single start 0 the end removes
    // it.
    layer->startData = data;
}

// An end without a start finds some controls missing: what stands goes all the same.
void OnEnded(const Layer* layer) {
    LayerDestroyChild(layer, GM_CINEMATIC_CHILD_SKIP);
    LayerDestroyChild(layer, GM_CINEMATIC_CHILD_SKIP_COUNT);
    SetBars(layer, false);
    RemoveSubtitle(layer);
    FadeOverlayOut(layer, END_FADE_SECONDS);
    if (layer->startData == 0)
        LayerDestroyChild(layer, GM_CINEMATIC_CHILD_TITLE);
}

void OnSkipCount(const Layer* layer, const uint32_t* counts) {
    const uint32_t count = LayerChild(layer, GM_CINEMATIC_CHILD_SKIP_COUNT);
    if (!count) {
        LogMsg(1, "GmCinematic: a skip count %u/%u without a cut-scene; ignored", counts[0], counts[1]);
        return;
    }
    // Counts of {0, 5} hide the line and {2, 5} show it. The text is set either way, so a hidden
    // line is up to date as well.
    FrameShow(count, counts[0] != 0);
    CtlTextSetCodedText(count, TextEncodeArgs(SKIP_COUNT_TEXT, TEXT_PARAM_NUM1, counts[0], TEXT_PARAM_NUM2, counts[1],
                                              TEXT_PARAM_END));
}

void OnSubtitle(const Layer* layer, const CineText& line) {
    RemoveSubtitle(layer);
    const uint32_t subtitle = FrameCreate(layer->frameId, SUBTITLE_STYLE, GM_CINEMATIC_CHILD_SUBTITLE, CtlTextMlProc,
                                          const_cast<wchar_t*>(line.text), nullptr);
    FrameSetDepth(subtitle, DEPTH_CONTROLS);
    FrameSetTextStyle(subtitle, SUBTITLE_TEXT_STYLE);
    CtlTextMlSetStyleFlags(subtitle, SUBTITLE_RICH_STYLE);
    // The timer belongs to the layer and not to the subtitle, so its message arrives at
    // GmCinematicProc. It takes seconds: 3000 ms become 3.
    FrameSetTimer(layer->frameId, CINEMATIC_TIMER_SUBTITLE, float(line.ms) / 1000);
}

void OnKeyDown(const Layer* layer, const FrameMsgKey& key) {
    // The privilege is asked again at the press and does not rest on the key's registration alone.
    if (key.key != KEY_BARS || key.modifiers != KEY_BARS_MODIFIERS || !MissionCliIsPrivileged())
        return;
    SetBars(layer, !LayerChild(layer, GM_CINEMATIC_CHILD_BAR_BOTTOM));
}

void CinematicOnNotify(const FrameNotifyRecord& notify) {
    if (notify.childCode != GM_CINEMATIC_CHILD_SKIP || notify.notifyId != NOTIFY_SKIP_PRESSED)
        return;
    // Disabled before the request goes out, so that one button asks once. The next scene gets a
    // new, enabled button because OnEnded destroys this one.
    FrameEnable(notify.childId, false);
    CinematicCliRequestSkip();
}

// A control measured within the bar's room, as (mw, mh).
Vec2 CinematicMeasure(uint32_t child, Vec2 room) {
    Vec2 size = {0, 0};
    // The size is applied here as well, so the callers have only the position left to set.
    FrameMeasure(&size, child, room);
    FrameSetSize(child, size);
    return size;
}

void CinematicOnLayout(const Layer* layer, const FrameMsgLayout& layout) {
    const float w = layout.clientWidth;
    const float h = layout.clientHeight;
    // Taken from the root's size, as in GmCinematicGetBars, so that the bars agree with the
    // margins given to panels. The controls are placed by it even while the bars are off.
    const float b = GmCinematicGetBarHeight(FrameGetRootSize());
    if (uint32_t bottom = LayerChild(layer, GM_CINEMATIC_CHILD_BAR_BOTTOM))
        FrameSetRect(bottom, {0, 0}, {w, b});
    // y grows upwards: the bottom bar starts at 0 and the top one at h - b.
    if (uint32_t top = LayerChild(layer, GM_CINEMATIC_CHILD_BAR_TOP))
        FrameSetRect(top, {0, h - b}, {w, b});
    if (uint32_t skip = LayerChild(layer, GM_CINEMATIC_CHILD_SKIP)) {
        const Vec2 size = CinematicMeasure(skip, {w, b});
        FrameSetPosition(skip, {w - size.x, 0});
    }
    if (uint32_t count = LayerChild(layer, GM_CINEMATIC_CHILD_SKIP_COUNT)) {
        const Vec2 size = CinematicMeasure(count, {w, b});
        // Centred in the top bar: with h = 768, b = 100 and a text 20 high, y is 768 - 50 - 10 =
        // 708, which leaves 40 above and below.
        FrameSetPosition(count, {(w - size.x) / 2, h - b / 2 - size.y / 2});
    }
    if (uint32_t subtitle = LayerChild(layer, GM_CINEMATIC_CHILD_SUBTITLE)) {
        // At w = 1000 the text is offered a width of 800; one that measures 600 starts at x = 200,
        // centred in the bottom bar.
        const Vec2 size = CinematicMeasure(subtitle, {SUBTITLE_WIDTH_SHARE * w, b});
        FrameSetPosition(subtitle, {(w - size.x) / 2, b / 2 - size.y / 2});
    }
}

void OnUiMessage(Layer* layer, uint32_t msgId, const void* data) {
    // `data` points to the payload where there is one, except for the start: there the pointer's
    // value is itself the number and must not be followed.
    switch (msgId) {
    case UI_MSG_CINEMATIC_SKIP_COUNT: OnSkipCount(layer, static_cast<const uint32_t*>(data)); break;
    case UI_MSG_CINEMATIC_STARTED: OnStarted(layer, reinterpret_cast<uintptr_t>(data)); break;
    case UI_MSG_CINEMATIC_TEXT: OnSubtitle(layer, *static_cast<const CineText*>(data)); break;
    case UI_MSG_CINEMATIC_TITLE: {
        const CineTitle& title = *static_cast<const CineTitle*>(data);
        ShowTitle(layer, title.first, title.second, float(title.ms) / 1000);
        break;
    }
    case UI_MSG_CINEMATIC_BARS: SetBars(layer, *static_cast<const uint32_t*>(data) != 0); break;
    case UI_MSG_CINEMATIC_ENDED: OnEnded(layer); break;
    case UI_MSG_CINEMATIC_SKIP_DISABLED:
        if (uint32_t skip = LayerChild(layer, GM_CINEMATIC_CHILD_SKIP))
            FrameEnable(skip, false);
        break;
    // The picture fades in by the overlay fading out, and the other way round for the fade-out
    // below.
    case UI_MSG_CINEMATIC_FADE_IN: FadeOverlayOut(layer, *static_cast<const float*>(data)); break;
    case UI_MSG_CINEMATIC_FADE_OUT: {
        const CineFadeOut& fade = *static_cast<const CineFadeOut*>(data);
        SetOverlay(layer, fade.color, fade.mode, fade.seconds);
        break;
    }
    case UI_MSG_PLAYER_FLAGS_CHANGED:
        // Unregistered first, so that a player who lost the privilege loses the key and one who
        // still has it gets it registered once.
        FrameUnregisterKeys(layer->frameId);
        RegisterKeys(layer);
        break;
    default: break;
    }
}

}  // namespace

float GmCinematicGetBarHeight(Vec2 screen) {
    const float h = screen.y;
    // On 1024 x 768 the picture takes 1024 / 1.85 = 553.51, which leaves 214.49, between the
    // limits 96 and 384, so 107.24 for each bar. On 1920 x 1080 only 42.16 is left, and the lower
    // limit of 135 gives 67.5 each.
    return std::max(CINEMATIC_BARS_MIN * h, std::min(CINEMATIC_BARS_MAX * h, h - screen.x / CINEMATIC_ASPECT)) / 2;
}

void GmCinematicGetBars(float bars[4]) {
    // Computed afresh from the screen's size, whether or not the bars are showing.
    const float b = GmCinematicGetBarHeight(FrameGetRootSize());
    bars[0] = 0;
    bars[1] = b;
    bars[2] = 0;
    bars[3] = b;
}

uint32_t GmCinematicProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled before the record is looked up, because CinematicOnCreate is what makes the record.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        CinematicOnCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    // The toolkit asks the class before its creation and tells it after its destruction.
    Layer* layer = GmPanelRecordGet<Layer>(hdr);
    if (!layer)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record ends here; `layer` must not be used after this call.
        GmPanelRecordDestroy<Layer>(hdr);
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_KEY_DOWN: OnKeyDown(layer, *static_cast<const FrameMsgKey*>(data)); return 0;
    case FRAME_MSG_NOTIFY:
        CinematicOnNotify(*static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_LAYOUT:
        CinematicOnLayout(layer, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = {measure.availWidth, measure.availHeight};
        return 0;
    }
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == CINEMATIC_TIMER_SUBTITLE)
            RemoveSubtitle(layer);
        return 0;
    default:
        // Ids below FRAME_MSG_EX are left to the default procedure; the rest go to OnUiMessage,
        // which ignores those it has no case for.
        if (hdr->msgId < FRAME_MSG_EX)
            return FrameDefProc(hdr, data, result);
        OnUiMessage(layer, hdr->msgId, data);
        return 0;
    }
}
