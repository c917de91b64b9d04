// Implements avchardata.h.
#include "client/agentview/avchardata.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/pool.h"
#include "client/char/cli/chcliapi.h"

using IAgentView::CCharData;

namespace {

// Agent ids the server may name: the table grows no further.
const AgentId AV_CHAR_DATA_AGENT_LIMIT = 65536;

// The array holds pointers and the pool holds the records they point to, so the two must be
// emptied together, as CCharDataFreeAll does.
struct CharDataTable {
    TArray<CCharData*> records;  // by agent id; null slots
    MemPool pool = {};
};

CharDataTable& CharDatas() {
    static CharDataTable s_table;
    return s_table;
}

// In field order: both rates 0, both values full, maximum unknown. SetMax(0) returns a stat to
// exactly this.
const CharStat STAT_DEFAULT = {0, 0, 1, 1, 0};

// `s`, a change from `m`, at most 1 and not below 0 while something is left, else not below m.
float Clamp(float m, float s) {
    if (s > 1)
        return 1;
    // A change that starts at or below 0 may not go lower: from 0.3 to -0.2 gives 0, but from -0.2
    // to -0.7 gives -0.2.
    float lower = m > 0 ? 0 : m;
    return s < lower ? lower : s;
}

}  // namespace

// The sum starts from the smaller value but lands in value2 alone. With value 0.3, value2 1 and x
// -0.5, m is 0.3 and value2 becomes 0; value stays 0.3.
void CharStat::Add(float x) {
    float m = std::min(value, value2);
    value2 = Clamp(m, m + x);
}

// The delta is taken after clamping, so it can be smaller than x: 0.3 with x -0.5 gives 0 and a
// delta of -0.3.
float CharStat::ClampAdd(float base, float x, float* delta) {
    float result = Clamp(base, base + x);
    if (delta)
        *delta = result - base;
    return result;
}

void CharStat::Step(float elapsed) {
    if (rate2 != 0)
        value2 = ClampAdd(value2, rate2 * elapsed, nullptr);
    if (rate != 0)
        value = ClampAdd(value, rate * elapsed, nullptr);
}

void CharStat::SetMax(uint32_t newMax) {
    if (!newMax) {
        *this = STAT_DEFAULT;
        return;
    }
    // With no earlier maximum there are no points to convert, so fractions and rates stay as they
    // are.
    if (max) {
        float o = float(max);
        float n = float(newMax);
        // From 100 to 200 at 0.5: 50 points plus a gain of 100 make 150, or 0.75, and a rate of
        // 0.1 becomes 0.05. The min caps a fraction above 1 at full. A smaller maximum takes
        // points away and may leave the fraction negative.
        auto rescale = [o, n](float* fraction, float* rateOf) {
            float points = o * *fraction;
            float gain = n - o;
            if (gain > 0)
                gain = std::min(gain, n - points);
            *fraction = (points + gain) / n;
            *rateOf = *rateOf * o / n;
        };
        rescale(&value, &rate);
        rescale(&value2, &rate2);
    }
    max = newMax;
}

float CharStat::Fraction() const {
    return std::clamp(std::min(value, value2), 0.0f, 1.0f);
}

namespace IAgentView {

void CCharData::Reset() {
    uint8_t keptReserved = reserved6;
    uint8_t keptSeat = seat;
    *this = CCharDataDefault();
    reserved6 = keptReserved;
    seat = keptSeat;
}

}  // namespace IAgentView

CCharData CCharDataDefault() {
    return {0, 0, 0, AV_CHAR_LEVEL_UNKNOWN, 0, 0, 0, {STAT_DEFAULT, STAT_DEFAULT}, 0};
}

// Growing the array moves only the pointers, so a record handed out earlier stays valid until
// CCharDataFreeAll. Agent 0 is not accepted.
CCharData* CCharDataGet(AgentId agent) {
    ASSERT_MSG(agent && agent < AV_CHAR_DATA_AGENT_LIMIT, "agent < AV_CHAR_DATA_AGENT_LIMIT");
    CharDataTable& table = CharDatas();
    if (agent >= table.records.Count()) {
        uint32_t old = table.records.Count();
        table.records.SetCount(agent + 1);
        // New slots are nulled because null is what marks an agent without a record, here and in
        // CCharDataFind and CCharDataStepAll.
        for (uint32_t i = old; i <= agent; ++i)
            table.records[i] = nullptr;
    }
    CCharData*& record = table.records[agent];
    if (!record) {
        record = static_cast<CCharData*>(MemPoolAlloc(&table.pool, sizeof(CCharData), "IAgentView::CCharData"));
        *record = CCharDataDefault();
    }
    return record;
}

CCharData* CCharDataFind(AgentId agent) {
    CharDataTable& table = CharDatas();
    return agent < table.records.Count() ? table.records[agent] : nullptr;
}

void CCharDataStepAll(float elapsed) {
    for (CCharData* record : CharDatas().records) {
        if (!record)
            continue;
        for (CharStat& stat : record->stat)
            stat.Step(elapsed);
    }
}

// Pointers from CCharDataGet and CCharDataFind must not be used after this call.
void CCharDataFreeAll() {
    CharDataTable& table = CharDatas();
    table.records.Clear();
    MemPoolFreeAll(&table.pool);
}

// The reported rate is rate2, while the reported value is the first value, not the smaller one.
// The index is not checked here; CCharDataGetStat asserts it first.
AvCharStatInfo CCharDataStatInfo(const CCharData& data, uint32_t stat) {
    const CharStat& s = data.stat[stat];
    AvCharStatInfo info = {s.Fraction(), s.max, s.rate2, std::max(s.value, 0.0f), data.status};
    if (data.TestStatus(CHAR_STATUS_DEAD)) {
        info.fraction = 0;
        info.rate = 0;
    }
    return info;
}

uint8_t CCharDataGetLevel(AgentId agent) {
    const CCharData* data = CCharDataFind(agent);
    return data ? data->level : AV_CHAR_LEVEL_UNKNOWN;
}

bool CCharDataHasLevel(AgentId agent) {
    return CCharDataGetLevel(agent) != AV_CHAR_LEVEL_UNKNOWN;
}

uint8_t CCharDataGetProfession(AgentId agent, uint32_t which) {
    const CCharData* data = CCharDataFind(agent);
    if (!data)
        return 0;
    return which ? data->profession2 : data->profession;
}

uint32_t CCharDataGetStatus(AgentId agent) {
    const CCharData* data = CCharDataFind(agent);
    return data ? data->status : 0;
}

void CCharDataGetStat(AgentId agent, uint32_t stat, AvCharStatInfo* out) {
    ASSERT_MSG(out, "stat");
    ASSERT(stat < AV_CHAR_STATS);
    const CCharData* data = CCharDataFind(agent);
    *out = data ? CCharDataStatInfo(*data, stat) : AvCharStatInfo{1, 0, 0, 0, 0};
}
