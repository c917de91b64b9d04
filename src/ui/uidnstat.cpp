// The status icon of uidnstat.h.
#include "ui/uidnstat.h"

#include <limits>

#include "base/os/win32/exe/exelookup.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/download/dnapi.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexture.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/uictltip.h"

namespace {

// Three latency images of 16 x 16 on a 64 x 16 page, by level.
const uint32_t DNSTAT_LATENCY_ART = 277147;
const uint32_t DNSTAT_ACTIVITY_ART = 8976;
const float DNSTAT_SIZE = 16;

const uint32_t DNSTAT_LATENCY_GOOD_BELOW_MS = 250;
const uint32_t DNSTAT_LATENCY_FAIR_BELOW_MS = 750;
const uint32_t DNSTAT_LEVEL_GOOD = 0;
const uint32_t DNSTAT_LEVEL_FAIR = 1;
const uint32_t DNSTAT_LEVEL_POOR = 2;

// The activity image stays this long after the last progress.
const float DNSTAT_QUIET_SECONDS = 3;
const uint32_t DNSTAT_TIMER = 0;
const float DNSTAT_TIMER_SECONDS = 1;

const TextId DNSTAT_TEXT_FRAME_RATE = 47357;
const TextId DNSTAT_TEXT_LATENCY = 47339;
const TextId DNSTAT_TEXT_SERVER = 47338;
const uint32_t DNSTAT_SERVER_CHARS = 32;
const TextId DNSTAT_TEXT_KILOBYTES = 47336;
const TextId DNSTAT_TEXT_MEGABYTES = 47337;
// The figures are paragraphs: two line breaks before each after the first.
const TextId DNSTAT_TEXT_LINE_BREAK = 2;

const uint32_t DNSTAT_MOUSE_SET = 0x10;
const uint32_t DNSTAT_MOUSE_CLEAR = 0x28;
const uint32_t DNSTAT_ACTIVITY_STYLE = 0x100;
const uint32_t DNSTAT_ACTIVITY_CHILD = 0;
const uint32_t DNSTAT_TOOLTIP_ANCHOR = 3;
const uint32_t DNSTAT_TOOLTIP_ALIGN = 12;

// One icon's state, held in its frame's slot from create to destroy. The latency and byte figures
// are the last ones read, so the tooltip can be rebuilt from them at any moment.
struct DnStat {
    uint32_t frameId;
    uint32_t average;
    uint32_t downloaded;
    uint32_t last;
    bool activityShown;
    // The level last drawn or asked to be drawn; UpdateTooltip compares against it to decide on a
    // redraw.
    uint32_t level;
    // Seconds since the byte count last changed or tracking began; infinite until the first of
    // these.
    float quietSeconds;
};

HFrameImageList s_statImages;
bool s_enabled = true;
// True between DownloadTrackBegin and DownloadTrackEnd. Like `s_enabled` it belongs to the file
// and not to one icon.
bool s_tracking;

// Both the hiding of the image and the switch turning off come here; the flag makes the second
// call do nothing, so each begin gets one end.
void EndTracking() {
    if (!s_tracking)
        return;
    DownloadTrackEnd();
    s_tracking = false;
}

uint32_t Downloaded() {
    uint32_t bytes = 0;
    DownloadGetBytes(&bytes);
    return bytes;
}

void BeginParagraph(TArray<wchar_t>* text) {
    TextAppendTo(text, DNSTAT_TEXT_LINE_BREAK);
    TextAppendTo(text, DNSTAT_TEXT_LINE_BREAK);
}

// Gathers the current figures into a new tooltip and, on the way, brings the latency level up to
// date. Creation, the one-second timer and download progress all end here.
void UpdateTooltip(DnStat* stat) {
    uint32_t framesPerSecond = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_LAST_SECOND);
    uint32_t level = UiDnStatLatencyLevel(stat->last, stat->average);
    // The icon's picture depends on the level alone, so new figures within the same level need no
    // redraw.
    if (level != stat->level) {
        stat->level = level;
        FrameInvalidate(stat->frameId);
    }
    ExeSockAddr address = {};
    MissionCliGetServerAddr(&address);
    wchar_t server[DNSTAT_SERVER_CHARS];
    // The record's first byte is zero until the mission client knows a game server.
    bool known = reinterpret_cast<const uint8_t*>(&address)[0] != 0;
    // The buffer is filled only for a known server; otherwise null is passed below in its place,
    // and the text leaves the address out.
    if (known)
        ExeAddrToString(&address, server, DNSTAT_SERVER_CHARS, EXE_ADDR_FORMAT_WITH_PORT);
    const wchar_t* text =
        UiDnStatTooltipText(framesPerSecond, stat->last, stat->average, known ? server : nullptr, stat->downloaded);
    // The size is in bytes and includes the terminator: nine characters count as ten units.
    FrameSetTooltip(stat->frameId, 0, UiTipProc, text, uint32_t((StrLen(text) + 1) * sizeof(wchar_t)));
    FrameUpdateTooltip(stat->frameId, DNSTAT_TOOLTIP_ANCHOR, DNSTAT_TOOLTIP_ALIGN, Vec2{0, 0});
}

// Builds texture, material and image child in that order, each from the one before, and closes its
// own handles once they have been handed on. Without a texture no material is made and the image
// gets null.
void CreateActivityImage(uint32_t frameId) {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(DNSTAT_ACTIVITY_ART, art);
    HGrTexture texture = GrTextureCreateFromFile(art, 16);
    uint32_t texOp = 7;
    uint32_t layerFlags = 0x180;
    HGrMaterial material =
        texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, 992, 0) : nullptr;
    HandleCloseSafe(texture);
    uint32_t image = FrameCreate(frameId, DNSTAT_ACTIVITY_STYLE, DNSTAT_ACTIVITY_CHILD, CtlImgProc, nullptr, nullptr);
    CtlImgSetImage(image, material, Vec2{DNSTAT_SIZE, DNSTAT_SIZE}, Vec2{1, 1}, Vec2{0, 0});
    HandleCloseSafe(material);
    // Starts hidden; DnStatOnTime shows it at the first sign of a download.
    FrameShow(image, false);
}

void DnStatCreate(const FrameMsgHdr* hdr) {
    DnStat* stat = MemNewObject<DnStat>(__FILE__, __LINE__);
    *hdr->param = stat;
    stat->frameId = hdr->frameId;
    stat->level = UI_DNSTAT_LEVEL_NONE;
    // Keeps the quiet-time test false before the first download, since adding elapsed time to
    // infinity leaves it infinite.
    stat->quietSeconds = std::numeric_limits<float>::infinity();
    FrameSetMouseFlags(hdr->frameId, DNSTAT_MOUSE_SET, DNSTAT_MOUSE_CLEAR);
    // Bytes that arrived before the icon existed are the starting point, so they do not count as
    // progress.
    stat->downloaded = Downloaded();
    FrameSubscribe(hdr->frameId, FRAME_MSG_TIME);
    CreateActivityImage(hdr->frameId);
    FrameSetTimer(hdr->frameId, DNSTAT_TIMER, DNSTAT_TIMER_SECONDS);
    // Last, because it reads the frame id, level and byte count set above.
    UpdateTooltip(stat);
}

// Decides at each time message whether the activity image shows. `show` stays false while the
// indicator is off, so switching it off hides the image by the same path as a finished download.
void DnStatOnTime(DnStat* stat, float elapsed) {
    stat->quietSeconds += elapsed;
    bool show = false;
    bool changed = false;
    if (s_enabled) {
        bool busy = DownloadIsBusy();
        // The first busy moment starts the tracking and restarts the quiet time; from then on the
        // byte count is polled until the image is hidden.
        if (!s_tracking && busy) {
            stat->quietSeconds = 0;
            s_tracking = true;
            DownloadTrackBegin(false, false);
        }
        if (s_tracking) {
            uint32_t downloaded = Downloaded();
            changed = downloaded != stat->downloaded;
            // Any one reason is enough. After the last change, 2.9 quiet seconds still show the
            // image and 3.1 hide it, unless a download is still busy.
            show = changed || stat->quietSeconds <= DNSTAT_QUIET_SECONDS || busy;
            if (changed) {
                stat->quietSeconds = 0;
                stat->downloaded = downloaded;
            }
        }
    }
    // Acts only when the state flips. Hiding also ends the tracking, so the next busy moment
    // begins a new one.
    if (show != stat->activityShown) {
        stat->activityShown = show;
        FrameShow(FrameGetChild(stat->frameId, DNSTAT_ACTIVITY_CHILD), show);
        if (!show)
            EndTracking();
    }
    // The tooltip is rebuilt at once on progress; otherwise it waits for the one-second timer.
    if (changed)
        UpdateTooltip(stat);
}

// Sets the next timer itself, which keeps the refresh going, and reads the latency before the
// tooltip uses it.
void DnStatOnTimer(DnStat* stat) {
    FrameSetTimer(stat->frameId, DNSTAT_TIMER, DNSTAT_TIMER_SECONDS);
    GcGetPing(&stat->last, &stat->average);
    UpdateTooltip(stat);
}

}  // namespace

// The average matters only for telling whether there is a sample at all; the last sample picks the
// level. So 0 with an average of 800 is good, and 250 with an average of 100 is fair.
uint32_t UiDnStatLatencyLevel(uint32_t lastMs, uint32_t averageMs) {
    if (!lastMs && !averageMs)
        return UI_DNSTAT_LEVEL_NONE;
    if (lastMs < DNSTAT_LATENCY_GOOD_BELOW_MS)
        return DNSTAT_LEVEL_GOOD;
    return lastMs < DNSTAT_LATENCY_FAIR_BELOW_MS ? DNSTAT_LEVEL_FAIR : DNSTAT_LEVEL_POOR;
}

// Builds the text in a static buffer that the next call overwrites, so a caller that needs it
// longer must copy it. The first encode starts the text anew and the others append to it.
const wchar_t* UiDnStatTooltipText(uint32_t framesPerSecond, uint32_t lastMs, uint32_t averageMs, const wchar_t* server,
                                   uint32_t downloaded) {
    static TArray<wchar_t> s_text;
    TextEncodeArgsTo(&s_text, DNSTAT_TEXT_FRAME_RATE, TEXT_PARAM_NUM1, framesPerSecond, TEXT_PARAM_END);
    if (lastMs || averageMs) {
        BeginParagraph(&s_text);
        TextAppendArgsTo(&s_text, DNSTAT_TEXT_LATENCY, TEXT_PARAM_NUM1, lastMs, TEXT_PARAM_NUM2, averageMs,
                         TEXT_PARAM_END);
    }
    if (server) {
        BeginParagraph(&s_text);
        TextAppendArgsTo(&s_text, DNSTAT_TEXT_SERVER, TEXT_PARAM_STR1, server, TEXT_PARAM_END);
    }
    if (!downloaded)
        return s_text.Ptr();
    BeginParagraph(&s_text);
    // A kilobyte is 1024 bytes but a megabyte here is 1000 of those. 1536000 bytes give 1500
    // kilobytes, shown as 1 and 1500 / 100 % 10 = 5, that is 1.5; further digits are cut, not
    // rounded.
    uint32_t kilobytes = downloaded >> 10;
    if (kilobytes < 1000)
        TextAppendArgsTo(&s_text, DNSTAT_TEXT_KILOBYTES, TEXT_PARAM_NUM1, kilobytes, TEXT_PARAM_END);
    else
        TextAppendArgsTo(&s_text, DNSTAT_TEXT_MEGABYTES, TEXT_PARAM_NUM1, kilobytes / 1000, TEXT_PARAM_NUM2,
                         kilobytes / 100 % 10, TEXT_PARAM_END);
    return s_text.Ptr();
}

// Ends the tracking at once but leaves the image alone; the next time message hides it.
void UiDnStatSetEnabled(bool enabled) {
    s_enabled = enabled;
    if (!enabled)
        EndTracking();
}

// Cases that break go on to the default procedure after their own work; measuring calls it first
// and returns directly.
uint32_t UiDnStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Class messages come without a frame's slot.
    DnStat* stat = hdr->param ? static_cast<DnStat*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(DNSTAT_LATENCY_ART, art);
        // One list for the class, shared by its icons and released at class shutdown.
        s_statImages = FrameImageListCreate(17, 7, 0, Coord2u(16, 16), Coord2u(64, 16), art, 3);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_statImages);
        s_statImages = nullptr;
        break;
    case FRAME_MSG_DRAWN:
        // Levels 0 to 2 are indices into the image list; the value for no sample lies just past
        // them and draws nothing.
        if (stat->level < UI_DNSTAT_LEVEL_NONE && s_statImages)
            FrameContentAddImageListImage(hdr->frameId, static_cast<const FrameMsgDraw*>(data)->window, s_statImages,
                                          stat->level, 0, nullptr);
        break;
    case FRAME_MSG_CREATE:
        DnStatCreate(hdr);
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(stat);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        MathRect rect = {0, 0, layout.clientWidth, layout.clientHeight};
        FrameMarginsPlace(FrameGetChild(hdr->frameId, DNSTAT_ACTIVITY_CHILD), FRAME_PLACE_CENTER, &rect, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        // The default runs first so that the fixed size written afterwards is the one that stands.
        uint32_t answer = FrameDefProc(hdr, data, result);
        *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{DNSTAT_SIZE, DNSTAT_SIZE};
        return answer;
    }
    case FRAME_MSG_TIMER:
        DnStatOnTimer(stat);
        break;
    case FRAME_MSG_TIME:
        DnStatOnTime(stat, static_cast<const FrameMsgTime*>(data)->raw);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
