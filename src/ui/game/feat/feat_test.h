// For the feat board's tests: the mission client fed its feat records as the server sends them,
// and the codes of a frame list's items.
#pragma once

#include <string>
#include <vector>

#include "client/mission/missionmsg_test.h"

// Entry `rank` of `feat`'s `period` with `score`, the detail flag `detail` and `names`, each cut
// to its field; the display text of the names is the first name.
inline void FeatTestEntry(uint32_t feat, uint32_t period, uint32_t rank, uint32_t score, uint32_t detail,
                          const std::vector<std::wstring>& names) {
    const uint32_t NAME_WORDS = 32, TEXT_WORDS = 10, TEXTS = 8;
    std::vector<uint32_t> words = {401, feat, detail, period, rank, score};
    auto text = [&words](const std::wstring& value, uint32_t wordCount) {
        std::vector<uint32_t> units(wordCount);
        for (size_t i = 0; i < value.size() && i + 1 < wordCount * 2; ++i)
            units[i / 2] |= uint32_t(uint16_t(value[i])) << (16 * (i % 2));
        words.insert(words.end(), units.begin(), units.end());
    };
    text(names.empty() ? std::wstring() : names[0], NAME_WORDS);
    words.push_back(uint32_t(names.size()));
    for (uint32_t i = 0; i < TEXTS; ++i)
        text(i < names.size() ? names[i] : std::wstring(), TEXT_WORDS);
    MissionTestReceive(words);
}

inline void FeatTestComplete(uint32_t feat, uint32_t period) {
    MissionTestReceive({402, feat, period});
}
