// The character stat line of gmcharstat.h.
#include "ui/game/attrib/gmcharstat.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlstat.h"
#include "ui/uictltip.h"

namespace {

// Shows one stat of the local character as a name and a number, and keeps the number current.
// Creation takes the stat index from the create parameter, keeps it in the frame's CharStat
// record, fills the child control and subscribes to stat changes; a later change message for that
// stat makes the line read the value again. The tooltip's content holds its own copy of the index
// and reads the client itself, so it does not depend on the record.
const uint32_t LINE_STAT_STYLE = 0x280;
const uint32_t LINE_STAT_LEVEL = 9;
const uint32_t LINE_STAT_SKILL_POINTS = 13;
const uint32_t LINE_STAT_SKILL_POINTS_TOTAL = 14;
const uint32_t LINE_TEXT_UNKNOWN = 3;

struct StatText {
    uint32_t stat;
    uint32_t name;
    uint32_t tip;
};
const StatText STAT_TEXTS[] = {{LINE_STAT_LEVEL, 768, 769}, {LINE_STAT_SKILL_POINTS, 772, 773}};

// A stat without an entry gets s_unknown, whose stat is CHAR_STATS: valid indices lie below that,
// so a caller can recognize the fallback by it. Stat 5, for example, gets text 3 as both name and
// tip.
const StatText& StatLineTexts(uint32_t stat) {
    static const StatText s_unknown = {CHAR_STATS, LINE_TEXT_UNKNOWN, LINE_TEXT_UNKNOWN};
    for (const StatText& texts : STAT_TEXTS) {
        if (texts.stat == stat)
            return texts;
    }
    return s_unknown;
}

struct CharStat {
    uint32_t frameId;
    uint32_t stat;
};

// The base must stay the first member: StatTipFactory receives a pointer to it and casts that back
// to the whole record to reach the stat.
struct StatTipRecord {
    UiTipFactoryRecord base;
    uint32_t stat;
};

class StatTip : public UiTipContent {
public:
    explicit StatTip(uint32_t stat) : m_stat(stat) {}

    const wchar_t* Text() override {
        if (m_stat != LINE_STAT_SKILL_POINTS)
            return TextEncodeTo(&m_text, StatLineTexts(m_stat).tip);
        // The first number is the difference of the two stats: with stat 13 at 3 and stat 14 at
        // 10, the tip tells 7 of 10.
        const uint32_t spent = CharCliGetStat(LINE_STAT_SKILL_POINTS), total = CharCliGetStat(LINE_STAT_SKILL_POINTS_TOTAL);
        return TextEncodeArgsTo(&m_text, StatLineTexts(m_stat).tip, TEXT_PARAM_NUM1, total - spent, TEXT_PARAM_NUM2, total,
                                TEXT_PARAM_END);
    }
    // Only the skill points' text changes, with either of its two stats.
    bool OnMessage(const FrameMsgHdr* hdr, void*, void* result) override {
        // The message carries the stat index in the pointer's own value, so it is cast and must
        // not be dereferenced.
        const uintptr_t stat = reinterpret_cast<uintptr_t>(result);
        return hdr->msgId == UI_MSG_CHAR_STAT_CHANGED && m_stat == LINE_STAT_SKILL_POINTS &&
               (stat == LINE_STAT_SKILL_POINTS || stat == LINE_STAT_SKILL_POINTS_TOTAL);
    }
    // Keep this condition in step with OnMessage, which reacts to the same message for the same
    // stat.
    void Messages(TArray<uint32_t>* msgIds) override {
        if (m_stat == LINE_STAT_SKILL_POINTS)
            msgIds->Add(UI_MSG_CHAR_STAT_CHANGED);
    }

private:
    uint32_t m_stat;
    TArray<wchar_t> m_text;
};

UiTipContent* StatTipFactory(const UiTipFactoryRecord* record) {
    return MemNewObject<StatTip>(__FILE__, __LINE__, reinterpret_cast<const StatTipRecord*>(record)->stat);
}

void StatLineSetValue(const CharStat& line) {
    FrameSendMessage(FrameGetChild(line.frameId, GM_CHAR_STAT_CHILD_STAT), UI_CTL_STAT_MSG_SET_NUMBER,
                     reinterpret_cast<void*>(uintptr_t(CharCliGetStat(line.stat))), nullptr);
}

void StatLineCreate(const FrameMsgHdr* hdr, const void* data) {
    // The data points to the create parameter, and that parameter is the index itself, hence one
    // dereference and then a cast.
    const uint32_t stat = uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data)));
    ASSERT_MSG(stat < CHAR_STATS, "m_charStat < CHAR_STATS");
    CharStat* line = GmPanelRecordCreate<CharStat>(hdr);
    line->stat = stat;
    const StatText& texts = StatLineTexts(stat);
    // An unnamed stat is logged but still gets a line, with the fallback name and its real value.
    if (texts.stat == CHAR_STATS)
        LogMsg(2, "GmCharStat has no name for stat %u.", stat);
    const uint32_t child = FrameCreate(line->frameId, LINE_STAT_STYLE, GM_CHAR_STAT_CHILD_STAT, UiCtlStatProc, nullptr, nullptr);
    FrameSendMessage(child, UI_CTL_STAT_MSG_SET_NAME, const_cast<wchar_t*>(TextEncode(texts.name)), nullptr);
    const StatTipRecord tip = {{StatTipFactory}, stat};
    FrameSetTooltip(child, 0, UiTipFactoryProc, &tip, sizeof(tip));
    StatLineSetValue(*line);
    FrameSubscribe(line->frameId, UI_MSG_CHAR_STAT_CHANGED);
}

}  // namespace

uint32_t GmCharStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation comes before the record lookup because StatLineCreate makes the record.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        StatLineCreate(hdr, data);
        return 0;
    }
    CharStat* line = GmPanelRecordGet<CharStat>(hdr);
    if (!line)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<CharStat>(hdr); return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        FrameMeasure(measure.result, FrameGetChild(line->frameId, GM_CHAR_STAT_CHILD_STAT),
                     Vec2{measure.availWidth, measure.availHeight});
        return 0;
    }
    case UI_MSG_CHAR_STAT_CHANGED:
        // Changes of other stats arrive here too and must leave the number alone.
        if (reinterpret_cast<uintptr_t>(result) == line->stat)
            StatLineSetValue(*line);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
