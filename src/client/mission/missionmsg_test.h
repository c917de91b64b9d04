// For tests that hand the mission client its server messages as decoded records, without a
// connection: the receive entry of the mission tables that takes them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "client/mission/missionmsg.h"

// Calls the receive entry of `words` (id first, one slot per field), with room for the longest
// record; a missing entry fails the test.
inline void MissionTestReceive(std::vector<uint32_t> words) {
    words.resize(512);
    const MsgTables* tables = MissionMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            tables->recvDefs[i].dispatch(words.data(), nullptr);
            return;
        }
    }
    ADD_FAILURE() << "no receive entry " << words[0];
}
