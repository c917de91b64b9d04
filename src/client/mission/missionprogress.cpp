// The mission's progress bars (missionprogress.h): bars the server names by an id that is checked
// before it is used, kept in the mission client's record.
#include "client/mission/missionprogress.h"

#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missioncliui.h"
#include "engine/net/msg/msg.h"

// Holds the mission's progress bars in a fixed array of slots in the mission client's context,
// indexed by the id the server sends. The add message fills an empty slot, the values and captions
// messages change a bar in place, and the remove message empties the slot; each accepted message
// posts a notice carrying the id. Between messages the per-frame advance moves the levels by their
// rates without posting. A bar owns its two caption strings, and the public copy only points at
// them.
struct MissionProgressBar {
    MissionCliProgress copy;
    wchar_t* captions[2];
};

namespace {

struct AddRecord {
    uint32_t msgId, id;
    wchar_t captions[2][MISSION_CAPTION_CHARS];
    uint32_t value, rate, level, word1, word2;
};
// Also read by the remove handler, which uses only the two leading words.
struct ValuesRecord {
    uint32_t msgId, id, value, rate, level, word1, word2;
};
struct CaptionsRecord {
    uint32_t msgId, id;
    wchar_t captions[2][MISSION_CAPTION_CHARS];
};

// Reinterprets the bits rather than converting the number: 0x3F800000 gives 1.0.
float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Passes the address of its own parameter, so the pointer is good only during the call.
void ProgressPost(uint32_t msgId, uint32_t id) {
    IMissionCliPost(msgId, &id);
}

// The bar of a message's id; logs and answers null for an id out of range or without a bar.
MissionProgressBar* FindBar(uint32_t msgId, uint32_t id) {
    MissionProgressBar* bar = id < MISSION_PROGRESS_BARS ? IMissionCliGetContext()->progressBars[id] : nullptr;
    if (!bar)
        MsgWarnIgnored(msgId, "progress bar", id);
    return bar;
}

// An empty caption is kept as null. The copy's pointers must be set again afterwards, because the
// old strings are gone.
void SetCaptions(MissionProgressBar* bar, const wchar_t (*captions)[MISSION_CAPTION_CHARS]) {
    for (uint32_t i = 0; i < 2; ++i) {
        MemFree(bar->captions[i]);
        bar->captions[i] = captions[i][0] ? StrDup(captions[i]) : nullptr;
    }
    bar->copy.caption1 = bar->captions[0];
    bar->copy.caption2 = bar->captions[1];
}

void SetValues(MissionProgressBar* bar, uint32_t value, uint32_t rate, uint32_t level, uint32_t word1, uint32_t word2) {
    // Only the low byte counts, read as signed: 0xFF gives -1 and 200 gives -56.
    bar->copy.value = int8_t(uint8_t(value));
    bar->copy.rate = FloatOf(rate);
    bar->copy.level = FloatOf(level);
    bar->copy.word1 = word1;
    bar->copy.word2 = word2;
}

void FreeBar(MissionProgressBar* bar) {
    MemFree(bar->captions[0]);
    MemFree(bar->captions[1]);
    MemFree(bar);
}

}  // namespace

// Posts no removal notices; taking each slot by reference lets it be emptied.
void IMissionCliProgressClear(MissionCliContext* context) {
    for (MissionProgressBar*& bar : context->progressBars) {
        if (bar)
            FreeBar(bar);
        bar = nullptr;
    }
}

int MissionCliOnProgressAdd(const void* record, void*) {
    const AddRecord* msg = static_cast<const AddRecord*>(record);
    MissionCliContext* context = IMissionCliGetContext();
    // An id in use keeps its present bar; the add is logged and ignored, not treated as an update.
    if (msg->id >= MISSION_PROGRESS_BARS || context->progressBars[msg->id])
        return MsgWarnIgnored(msg->msgId, "progress bar", msg->id);
    // Must be zeroed, because SetCaptions frees the old caption pointers before it sets new ones.
    MissionProgressBar* bar =
        static_cast<MissionProgressBar*>(MemAlloc(sizeof(MissionProgressBar), MEM_ZERO, __FILE__, __LINE__));
    bar->copy.id = msg->id;
    SetCaptions(bar, msg->captions);
    SetValues(bar, msg->value, msg->rate, msg->level, msg->word1, msg->word2);
    // Stored before the notice, so a listener that asks for the id finds the bar.
    context->progressBars[msg->id] = bar;
    ProgressPost(UI_MSG_MISSION_PROGRESS_ADDED, msg->id);
    return 1;
}

int MissionCliOnProgressRemove(const void* record, void*) {
    const ValuesRecord* msg = static_cast<const ValuesRecord*>(record);
    MissionProgressBar* bar = FindBar(msg->msgId, msg->id);
    if (!bar)
        return 1;
    // The panel may still read the bar while it hears of its removal.
    ProgressPost(UI_MSG_MISSION_PROGRESS_REMOVED, msg->id);
    // The slot is emptied before the bar is freed, so no lookup can return freed memory.
    IMissionCliGetContext()->progressBars[msg->id] = nullptr;
    FreeBar(bar);
    return 1;
}

int MissionCliOnProgressValues(const void* record, void*) {
    const ValuesRecord* msg = static_cast<const ValuesRecord*>(record);
    if (MissionProgressBar* bar = FindBar(msg->msgId, msg->id)) {
        SetValues(bar, msg->value, msg->rate, msg->level, msg->word1, msg->word2);
        ProgressPost(UI_MSG_MISSION_PROGRESS_CHANGED, msg->id);
    }
    return 1;
}

int MissionCliOnProgressCaptions(const void* record, void*) {
    const CaptionsRecord* msg = static_cast<const CaptionsRecord*>(record);
    if (MissionProgressBar* bar = FindBar(msg->msgId, msg->id)) {
        SetCaptions(bar, msg->captions);
        ProgressPost(UI_MSG_MISSION_PROGRESS_CHANGED, msg->id);
    }
    return 1;
}

// Without a bar the copy is zeroed and the answer is 0. The copied caption pointers still belong
// to the bar and last until its captions change or it is removed.
uint32_t MissionCliProgressGet(uint32_t id, MissionCliProgress* copy) {
    const MissionProgressBar* bar = id < MISSION_PROGRESS_BARS ? IMissionCliGetContext()->progressBars[id] : nullptr;
    if (!bar) {
        std::memset(copy, 0, sizeof(*copy));
        return 0;
    }
    *copy = bar->copy;
    return 1;
}

void MissionCliProgressAdvance(float frameTime) {
    for (MissionProgressBar* bar : IMissionCliGetContext()->progressBars) {
        if (!bar)
            continue;
        // Level 0.9 at rate 0.25 over a frame time of 0.5 gives 1.025, held at 1; a negative rate
        // runs down and stops at 0.
        float level = bar->copy.level + frameTime * bar->copy.rate;
        bar->copy.level = level > 1.0f ? 1.0f : level < 0.0f ? 0.0f : level;
    }
}
