// The performance display of gmperf.h.
#include "ui/game/gmperf.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grperf.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"
#include "sound/sound.h"
#include "ui/game/gmpanelrecord.h"

namespace {

const uint32_t PERF_TEXT = 1115;
const uint32_t PERF_LAYER = FRAME_CONTENT_LAYER_TEXT;
const uint32_t PERF_TEXT_FLAGS = 16;
const uint32_t TIMER_UPDATE = 0;
const float UPDATE_SECONDS = 1;
// The graphics core's counters the line shows, and the periods they are read over.
const uint32_t COUNTER_FRAMES = 12;
const uint32_t COUNTER_FRAMES_PERIOD = 2;
const uint32_t COUNTER_RENDER = 4;
const uint32_t COUNTER_RENDER_PERIOD = 3;
const uint32_t MSG_COUNTER_RECEIVED = 0;
const uint32_t MSG_COUNTER_SENT = 1;

const uint32_t SOUND_SERIES = 5;
const wchar_t* const SOUND_SERIES_NAMES[SOUND_SERIES] = {L"Sounds", L"Streams", L"Scripts", L"Memory", L"Cache Misses"};
const uint32_t SOUND_SERIES_COLORS[SOUND_SERIES] = {0xFF00FF00, 0xFFFFFF40, 0xFF8080FF, 0xFFFF0000, 0xFFFF00FF};
const uint32_t SOUND_STAT_CACHE_BYTES = 3;
// A float, so that the cache size keeps its fraction: 1572864 bytes are drawn as 1.5.
const float MEGABYTE = 1048576;
const uint32_t SOUND_GRAPH_RANGE[2] = {0, 100};

// Keeps both forms of the line: the coded one to decode again when the language changes, the
// decoded one to draw from whenever the layer is invalid.
struct Perf {
    uint32_t frameId;
    TArray<wchar_t> coded;
    TArray<wchar_t> decoded;
};

// Every perf panel, the first holding the timer that refreshes them all; the graph lives with them.
TArray<Perf*> s_perfs;
HGrPerfGraph s_soundGraph;

// Encodes the line once and hands each panel its own copy to decode. The decoded text arrives
// later as FRAME_MSG_TEXT_DECODED, so a panel goes on drawing its old line until then.
void Update() {
    // The busier direction is shown, not the sum: 300 sent and 1200 received give 1200.
    const uint32_t rate = std::max(MsgPerfGetRate(MSG_COUNTER_SENT), MsgPerfGetRate(MSG_COUNTER_RECEIVED));
    const wchar_t* line = TextEncodeArgs(PERF_TEXT, TEXT_PARAM_NUM1, GrPerfGetCounter(COUNTER_FRAMES, COUNTER_FRAMES_PERIOD),
                                         TEXT_PARAM_NUM2, GrPerfGetCounter(COUNTER_RENDER, COUNTER_RENDER_PERIOD),
                                         TEXT_PARAM_NUM3, rate, TEXT_PARAM_END);
    for (uint32_t i = 0; i < s_perfs.Count(); ++i) {
        Perf* perf = s_perfs[i];
        // The extra element copies the terminator, which the decoder needs as it gets only a
        // pointer.
        perf->coded.Set(line, uint32_t(StrLen(line) + 1));
        FrameDecodeText(perf->frameId, perf->coded.Ptr(), 0);
    }
    // Each update asks for the next one. The first element is there because Update runs only from
    // the timer message of a panel that still has its record.
    FrameSetTimer(s_perfs[0]->frameId, TIMER_UPDATE, UPDATE_SECONDS);
}

void PerfOnCreate(const FrameMsgHdr* hdr) {
    Perf* perf = GmPanelRecordCreate<Perf>(hdr);
    FrameSetMouseFlags(perf->frameId, 0, ~0u);
    FrameSubscribe(perf->frameId, FRAME_MSG_RENDER);
    s_perfs.Add(perf);
    // Only the first panel creates the graph and starts the timer. A later one gets its line with
    // the next shared update, up to a second away.
    if (s_perfs.Count() > 1)
        return;
    s_soundGraph = GrPerfGraphCreate(L"Sounds", SOUND_SERIES, SOUND_SERIES_NAMES, SOUND_SERIES_COLORS,
                                     SOUND_GRAPH_RANGE, 0, nullptr);
    // No delay for the first update, so the line does not stay empty for a second.
    FrameSetTimer(perf->frameId, TIMER_UPDATE, 0);
}

// The timer goes with the first panel: the next one takes it over.
void PerfOnDestroy(const FrameMsgHdr* hdr, Perf* perf) {
    Perf** found = std::find(s_perfs.Ptr(), s_perfs.Ptr() + s_perfs.Count(), perf);
    // Every panel with a record was added on creation, so a missing one means the list is broken,
    // and the index below would point past its end.
    ASSERT_MSG(found != s_perfs.Ptr() + s_perfs.Count(), "link");
    const uint32_t index = uint32_t(found - s_perfs.Ptr());
    // Keeps the order, so the panel after a removed first one moves to index 0, where Update
    // expects the timer's holder. The pointer must leave the list before the record is freed, or
    // Update would reach a dead panel.
    s_perfs.DeleteOrdered(index);
    GmPanelRecordDestroy<Perf>(hdr);
    if (s_perfs.Count() == 0) {
        if (s_soundGraph)
            HandleClose(s_soundGraph);
        // Cleared so that FeedSoundGraph sees no graph and the next first panel makes a new one.
        s_soundGraph = nullptr;
        return;
    }
    // With panels A, B and C, removing A moves B to the front and gives it the timer. Removing B
    // instead leaves the timer running on A.
    if (index == 0)
        FrameSetTimer(s_perfs[0]->frameId, TIMER_UPDATE, UPDATE_SECONDS);
}

void PerfOnDecoded(Perf* perf, const FrameMsgHdr* hdr, const FrameMsgTextDecoded& decoded) {
    ASSERT_MSG(hdr->frameId == perf->frameId, "frameId == prop->frameId");
    perf->decoded.Set(decoded.text, uint32_t(StrLen(decoded.text) + 1));
    // New text needs a redraw of its layer and, as its size may differ, a new layout too.
    FrameInvalidateLayers(perf->frameId, 1u << PERF_LAYER);
    FrameUpdateLayout(perf->frameId);
}

void PerfOnDrawn(const Perf* perf, const FrameMsgDraw& draw) {
    // Nothing is drawn before the first decoding. The count includes the terminator, so it is zero
    // only until then, even if the decoded text is empty.
    if (!perf->decoded.Count() || !(draw.invalidLayers & (1u << PERF_LAYER)))
        return;
    const FrameTextLayout layout = {0xFFFFFFFF, {0, 0, draw.windowWidth, draw.windowHeight}, 0,
                                    FRAME_TEXT_STYLE_DEFAULT, PERF_TEXT_FLAGS, 0xFFFFFFFF};
    FrameContentAddText(perf->frameId, perf->decoded.Ptr(), layout, nullptr, nullptr, PERF_LAYER);
}

void FeedSoundGraph() {
    if (!s_soundGraph)
        return;
    // The order must match SOUND_SERIES_NAMES and SOUND_SERIES_COLORS, since the graph gets only
    // positions.
    const float values[SOUND_SERIES] = {float(SndGetStat(0)), float(SndGetStat(1)), float(SndGetStat(2)),
                                        float(SndGetStat(SOUND_STAT_CACHE_BYTES)) / MEGABYTE, float(SndGetStat(4))};
    GrPerfGraphUpdate(s_soundGraph, values);
}

}  // namespace

uint32_t GmPerfProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        PerfOnCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    Perf* perf = GmPanelRecordGet<Perf>(hdr);
    if (!perf)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this call, so only `hdr` may be used below.
        PerfOnDestroy(hdr, perf);
        break;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == TIMER_UPDATE)
            Update();
        return 0;
    case FRAME_MSG_TEXT_DECODED:
        PerfOnDecoded(perf, hdr, *static_cast<const FrameMsgTextDecoded*>(data));
        return 0;
    case FRAME_MSG_DRAWN:
        PerfOnDrawn(perf, *static_cast<const FrameMsgDraw*>(data));
        break;
    // The decoded text remains valid under a new style, so it is only measured and drawn again.
    case FRAME_MSG_TEXT_STYLE:
        FrameUpdateLayout(perf->frameId);
        FrameInvalidateLayers(perf->frameId, 1u << PERF_LAYER);
        break;
    // The words themselves change with the language, so the kept coded line is decoded anew
    // without waiting for the timer. Before the first update there is nothing to decode.
    case FRAME_MSG_TEXT_LANGUAGE:
        if (perf->coded.Count())
            FrameDecodeText(perf->frameId, perf->coded.Ptr(), 0);
        break;
    case FRAME_MSG_RENDER: FeedSoundGraph(); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
