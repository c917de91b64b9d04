// The presentation data of characters: a pending copy per agent, written at once by the view API
// whether or not the agent has a view, and the stat arithmetic both copies share. A character
// view keeps a visible copy of the same layout that follows the pending one as its queued
// effects play.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"

const uint32_t AV_CHAR_STAT_ENERGY = 0;
const uint32_t AV_CHAR_STAT_HEALTH = 1;
const uint32_t AV_CHAR_STATS = 2;
// The pending level of a character not known yet.
const uint8_t AV_CHAR_LEVEL_UNKNOWN = 255;
// The status bits reported to the UI.
const uint32_t AV_CHAR_STATUS_REPORTED = 0x80008892;

// A stat as fractions of its maximum: `value` moves at `rate`, `value2` at `rate2`; the shown
// fraction is the smaller of the two.
struct CharStat {
    float rate;
    float rate2;
    float value;
    float value2;
    uint32_t max;  // points; 0 = unknown

    // `value2` moved by `x` and clamped (StatAdd).
    void Add(float x);
    // `base` + `x` clamped as Add clamps; *delta the change made.
    static float ClampAdd(float base, float x, float* delta);
    // Both values follow their rates for `elapsed` seconds.
    void Step(float elapsed);
    // A new maximum keeps the missing points; 0 resets the stat.
    void SetMax(uint32_t newMax);
    // min(value, value2) clamped to 0..1.
    float Fraction() const;
};

namespace IAgentView {

struct CCharData {
    uint16_t guild;
    uint8_t profession;
    uint8_t profession2;
    uint8_t level;
    uint8_t teamColor;
    uint8_t reserved6;
    uint8_t seat;
    CharStat stat[AV_CHAR_STATS];
    uint32_t status;

    // Every field but reserved6 and seat back to its default.
    void Reset();
    bool TestStatus(uint32_t bits) const { return (status & bits) != 0; }
};

}  // namespace IAgentView

// A fresh record with the defaults.
IAgentView::CCharData CCharDataDefault();

// The pending record of `agent`, made with the defaults on first use.
IAgentView::CCharData* CCharDataGet(AgentId agent);
// The pending record of `agent`, or null.
IAgentView::CCharData* CCharDataFind(AgentId agent);
// Both stats of every pending record follow their rates for `elapsed` seconds.
void CCharDataStepAll(float elapsed);
// Frees every pending record.
void CCharDataFreeAll();

// What a stat shows: its fraction, maximum, rate2, value (not below 0) and the status word.
struct AvCharStatInfo {
    float fraction;
    uint32_t max;
    float rate;
    float value;
    uint32_t status;
};
// The stat info of `stat`; a dead character shows fraction and rate 0.
AvCharStatInfo CCharDataStatInfo(const IAgentView::CCharData& data, uint32_t stat);

// Readers for agents with or without a view.
uint8_t CCharDataGetLevel(AgentId agent);  // AV_CHAR_LEVEL_UNKNOWN when absent
bool CCharDataHasLevel(AgentId agent);
uint8_t CCharDataGetProfession(AgentId agent, uint32_t which);  // 0 when absent
uint32_t CCharDataGetStatus(AgentId agent);                     // 0 when absent
// {1, 0, 0, 0, 0} for an agent without a record.
void CCharDataGetStat(AgentId agent, uint32_t stat, AvCharStatInfo* out);
