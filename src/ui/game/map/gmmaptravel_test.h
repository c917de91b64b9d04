// For the tests of the travel dialog and the location tags: map records of the test's own, a game
// clock and property context, the frame root with the program's forms, a content archive, a
// graphics device, and a parent frame that records what its children notify.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/download/dnarchive_test.h"
#include "client/guild/guildcliint.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmission.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "testkit/gameclock.h"
#include "ui/game/gmforms_test.h"

const uint32_t TRAVEL_TEST_PLAYER = 7;
const uint32_t TRAVEL_TEST_HERE = 10;

// A notification that reached the recording parent.
struct TravelTestNote {
    uint32_t childCode;
    uint32_t notifyId;
};

inline std::vector<TravelTestNote>& TravelTestNotes() {
    static std::vector<TravelTestNote> notes;
    return notes;
}

// The parent of the frames under test: records every notification of a frame's own (6 and up).
inline uint32_t TravelTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t FIRST_OWN_NOTIFICATION = 6;
    if (hdr->msgId == FRAME_MSG_NOTIFY &&
        static_cast<const FrameNotifyRecord*>(data)->notifyId >= FIRST_OWN_NOTIFICATION) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        TravelTestNotes().push_back({note.childCode, note.notifyId});
    }
    return FrameDefProc(hdr, data, result);
}

class GmMapTravelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_archive.emplace(L"maptravel.dat");
        PrefTestInitializeOnce();
        m_clock.emplace();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        GmTestLoadProgramForms();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        for (uint32_t map = 0; map < MISSIONS; ++map) {
            m_maps[map] = *ConstMissionGetClientData(map);
            m_maps[map].flags = 0;
            m_maps[map].successor = MISSIONS;
        }
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliSetMapInfo(TRAVEL_TEST_PLAYER, TRAVEL_TEST_HERE, MISSION_MAP_OUTPOST, 1, 0, 0);
        TravelTestNotes().clear();
        m_parent = FrameCreate(0, 0, 1, TravelTestParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{1024, 768});
    }
    void TearDown() override {
        if (m_parent)
            FrameDestroy(m_parent);
        ConstMissionTestSetClientData(nullptr);
        // The device's last frame reads the textures it waits for from the archive, which goes last.
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        m_clock.reset();
        m_archive.reset();
    }
    ConstMissionClientData& Map(uint32_t map) { return m_maps[map]; }
    // Makes the records changed since SetUp the ones the program reads.
    void Publish() { ConstMissionTestSetClientData(m_maps.data()); }
    // A map of `world` and `kind` with `flags`, placed on the world map and open to the character.
    void MakeMap(uint32_t map, uint32_t world, uint32_t kind, uint32_t flags) {
        ConstMissionClientData& record = Map(map);
        record.world = world;
        record.kind = kind;
        record.flags = flags;
        record.x = 100 + map;
        record.y = 200;
        record.small[2] = 0;
        record.small[3] = 4;  // no faction fill
        record.small[6] = 1440;
        record.successor = MISSIONS;
        Publish();
        CharCliLocationSetBit(map, 0, 0);
    }
    // Lays the frames out, draws their content and ends the device's frame, as a rendered frame does.
    void Draw(uint32_t ms = 16) {
        IFrameLayoutPass();
        IFrameContentPass(float(ms) / 1000);
        GrDeviceEndFrame(m_device);
        m_clock->Advance(ms);
    }
    // A guild holding map `map` for `side`, as the guild client keeps it.
    static void HoldMap(uint32_t map, uint32_t side, uint32_t count, const wchar_t* name, const wchar_t* tag) {
        GuildCliTerritory territory = {map, 0, side, count, {}, {}, {{1, 2, 3, 4, 5, 6, 7}}};
        for (uint32_t i = 0; name[i] && i + 1 < GUILD_NAME_CHARS; ++i)
            territory.name[i] = name[i];
        for (uint32_t i = 0; tag[i] && i + 1 < GUILD_TAG_CHARS; ++i)
            territory.tag[i] = tag[i];
        IGuildTerritoryAdd(territory);
        IGuildTerritoryEnd(0, 0);
    }

    uint32_t m_parent = 0;
    std::vector<ConstMissionClientData> m_maps;

private:
    std::optional<CTestContentArchive> m_archive;
    std::optional<CTestGameClock> m_clock;
    HGrDevice m_device = nullptr;
};
