// For the tests of the game screen's item windows: items the item client learns from its own
// receive entries, as the game server would describe them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/rtl/prop.h"
#include "client/char/cli/chclimsg.h"
#include "client/download/dnarchive_test.h"
#include "client/item/itemmsg.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frameint.h"
#include "engine/net/msg/msg.h"

// Runs the receive entry of `words` (id first, one slot per field) of `tables`.
inline void GmItemTestReceive(const MsgTables* tables, std::vector<uint32_t> words) {
    words.resize(512);
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
            return;
        }
    }
    ADD_FAILURE() << "no receive entry " << words[0];
}

// The receive entry of message `id` in `tables`, null when there is none.
inline const MsgRecvDef* GmItemTestFindEntry(const MsgTables* tables, uint32_t id) {
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == id)
            return &tables->recvDefs[i];
    }
    return nullptr;
}

// The record of `entry` from fuzzed `words` (the id's slot ignored), as the wire could carry it:
// at most `count` words, each scalar cut to its field's width.
inline std::vector<uint32_t> GmItemTestWireWords(const MsgRecvDef& entry, const uint32_t* words, uint32_t count) {
    std::vector<uint32_t> record = {entry.fields[0]};
    for (uint32_t field = 1; field < entry.count && field < count; ++field) {
        uint32_t value = words[field];
        if (entry.fields[field] == MSG_U8)
            value &= 0xFF;
        else if (entry.fields[field] == MSG_U16)
            value &= 0xFFFF;
        record.push_back(value);
    }
    return record;
}

// Item `item` of `type`, a stack of `quantity`, its art file 1 and its base name text 900.
inline void GmItemTestAdd(uint32_t item, uint32_t type, uint32_t quantity) {
    GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, type, 0, 0, 0, 0, 0, 0});
    GmItemTestReceive(ItemMsgGetTables(), {351, item, 900, quantity, 0x100 + 900});
}

// Player `player` controlling agent `agent` in an outpost, with hero agent `heroAgent` whose items
// are in inventory `heroInventory`.
inline void GmItemTestBuildPlayerAndHero(uint32_t player, uint32_t agent, uint32_t heroAgent, uint32_t heroInventory) {
    GmItemTestReceive(CharMsgGetTables(), {88, player, agent, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0});
    MissionCliSetMapInfo(player, 300, MISSION_MAP_OUTPOST, 1, 0, 0);
    GmItemTestReceive(CharMsgGetTables(), {114, 4, 3, 1, 2, 10, 20, 0, 0});
    GmItemTestReceive(CharMsgGetTables(), {113, 4, heroAgent, heroInventory, 0});
}

// The world of an item window's test: a property context of its own (the item client's state),
// the frame root, and an archive for the controls' art and forms.
class GmItemWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_archive.emplace(L"itemwindow.dat");
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
    }
    void TearDown() override {
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_archive.reset();
    }

private:
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
};
