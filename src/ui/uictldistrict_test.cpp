#include "ui/uictldistrict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctldroplist.h"
#include "engine/event/event.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/uicontext.h"
#include "ui/uictldistrictint.h"
#include "ui/uidistrictcountscontext.h"
#include "ui/uiint.h"
#include "ui/uitravel.h"

namespace {

const uint32_t DISTRICT_TEST_MAP = 55;
const uint32_t DISTRICT_TEST_SHARED_MAP = 56;
const uint32_t DISTRICT_TEST_MORE = 0x07122000;

std::vector<UiDistrictKey> s_districtChosen;
std::vector<UiMsgTravelToMap> s_districtTravels;
uint32_t s_districtRequests;

uint32_t DistrictParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == UI_CTL_DISTRICT_NOTIFY_CHOSEN)
            s_districtChosen.push_back(*reinterpret_cast<const UiDistrictKey*>(note.value));
    }
    if (hdr->msgId == UI_MSG_TRAVEL_TO_MAP) {
        s_districtTravels.push_back(*static_cast<const UiMsgTravelToMap*>(data));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

void DistrictRecordRequest(uint32_t, uint32_t, uint32_t) {
    ++s_districtRequests;
}

// The login server's answer for the test map: the count of each language, as it sends them.
void DistrictAnswer(uint32_t map, int32_t territory, const int32_t (&counts)[DISTRICT_COUNT_LANGUAGES]) {
    struct {
        EventAppHead head;
        uint32_t words[5];
        int32_t counts[DISTRICT_COUNT_LANGUAGES];
    } event = {{0, GC_EVENT_DISTRICTS, sizeof(event) - sizeof(EventAppHead)}, {0, 1, map, uint32_t(territory), 0}, {}};
    std::memcpy(event.counts, counts, sizeof(counts));
    IUiDistrictCountsOnEvent(nullptr, &event);
}

uint32_t Language(int32_t territory, int32_t language) {
    return IUiDistrictEntryValue({DISTRICT_ENTRY_LANGUAGE, territory, language, 0});
}

uint32_t Numbered(int32_t territory, int32_t language, uint32_t number) {
    return IUiDistrictEntryValue({DISTRICT_ENTRY_NUMBERED, territory, language, number});
}

class UiCtlDistrictTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiContextCreate();
        DistrictCountsTestSetRequest(DistrictRecordRequest);
        const ConstMissionClientData* generated = ConstMissionGetClientData(0);
        m_maps.assign(generated, generated + MISSIONS);
        m_maps[DISTRICT_TEST_MAP].kind = 0;
        m_maps[DISTRICT_TEST_SHARED_MAP].kind = 19;
        ConstMissionTestSetClientData(m_maps.data());
        m_savedHome = GcGetLoginState()->homeTerritory;
        GcGetLoginState()->homeTerritory = 0;
        s_districtChosen.clear();
        s_districtTravels.clear();
        s_districtRequests = 0;
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, DistrictParentProc, nullptr, nullptr);
        FrameSubscribe(m_parent, UI_MSG_TRAVEL_TO_MAP);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        GcGetLoginState()->homeTerritory = m_savedHome;
        ConstMissionTestSetClientData(nullptr);
        DistrictCountsTestSetRequest(nullptr);
        UiContextDestroy();
    }

    uint32_t Create(uint32_t style = 0) {
        m_control = FrameCreate(m_parent, style, 3, UiCtlDistrictProc, nullptr, L"District");
        return m_control;
    }
    void Set(UiDistrictKey key) { FrameSendMessage(m_control, UI_CTL_DISTRICT_MSG_SET, &key, nullptr); }
    uint32_t List() const { return FrameGetChild(m_control, 0); }
    std::vector<uint32_t> Entries() const {
        std::vector<uint32_t> values;
        for (uint32_t index = 0; index < CtlDropListGetCount(List()); ++index)
            values.push_back(CtlDropListGetItemValue(List(), index));
        return values;
    }
    uint32_t Selected() const {
        const uint32_t index = CtlDropListGetSelection(List());
        return index == CTL_DROPLIST_INDEX_NULL ? 0 : CtlDropListGetItemValue(List(), index);
    }
    // The player picks the entry of `value`.
    void Choose(uint32_t value) {
        const std::vector<uint32_t> values = Entries();
        for (uint32_t index = 0; index < values.size(); ++index) {
            if (values[index] == value) {
                CtlDropListSetSelection(List(), index);
                FrameNotify(List(), CTL_DROPLIST_NOTIFY_SELECTED, index, nullptr);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << value;
    }

    std::vector<ConstMissionClientData> m_maps;
    int32_t m_savedHome = 0;
    uint32_t m_parent = 0;
    uint32_t m_control = 0;
};

// The list from the district the player is in, the populations and the home territory.
TEST_F(UiCtlDistrictTest, TheListOffersTheMapsDistricts) {
    const int32_t NO_RECORD = -1;
    const struct {
        const char* name;
        UiDistrictKey current;
        int32_t count;  // of the current language; NO_RECORD: none known
        int32_t home;
        std::vector<uint32_t> entries;
    } cases[] = {
        {"no record, number 5", {DISTRICT_TEST_MAP, 0, 0, 5}, NO_RECORD, 0,
         {Language(0, 0), Numbered(0, 0, 1), Numbered(0, 0, 5), Language(-2, 0), DISTRICT_TEST_MORE}},
        {"count 0", {DISTRICT_TEST_MAP, 0, 0, 1}, 0, 0,
         {Language(0, 0), Numbered(0, 0, 1), Language(-2, 0), DISTRICT_TEST_MORE}},
        {"count 3", {DISTRICT_TEST_MAP, 0, 0, 2}, 3, 0,
         {Language(0, 0), Numbered(0, 0, 1), Numbered(0, 0, 2), Numbered(0, 0, 3), Language(-2, 0),
          DISTRICT_TEST_MORE}},
        {"language 12 offers one district", {DISTRICT_TEST_MAP, 2, 12, 1}, 3, 0,
         {Language(2, 12), Numbered(2, 12, 1), Language(2, 0), Language(-2, 0), DISTRICT_TEST_MORE}},
        {"home served alone", {DISTRICT_TEST_MAP, 6, 0, 1}, NO_RECORD, 6, {Language(6, 0), Numbered(6, 0, 1)}},
        {"shared map", {DISTRICT_TEST_SHARED_MAP, -2, 0, 1}, NO_RECORD, 0, {Language(-2, 0), Numbered(-2, 0, 1)}},
        {"international", {DISTRICT_TEST_MAP, -2, 0, 1}, NO_RECORD, 0,
         {Language(-2, 0), Numbered(-2, 0, 1), Language(2, 0), DISTRICT_TEST_MORE}},
    };
    PrefSetValue(6, 2);
    PrefSetValue(5, 0);
    for (const auto& c : cases) {
        DistrictCountsReset();
        if (c.count != NO_RECORD) {
            DistrictCountsRequest(c.current.mission, c.current.territory);
            int32_t counts[DISTRICT_COUNT_LANGUAGES] = {};
            counts[0] = c.count;
            DistrictAnswer(c.current.mission, c.current.territory, counts);
        }
        GcGetLoginState()->homeTerritory = c.home;
        Create();
        Set(c.current);
        EXPECT_EQ(Entries(), c.entries) << c.name;
        EXPECT_EQ(Selected(), Numbered(c.current.territory, c.current.language, c.current.instance)) << c.name;
        FrameDestroy(m_control);
    }
}

// A server's count is capped at the 12 bits an entry has for its number.
TEST_F(UiCtlDistrictTest, AHugeCountIsCapped) {
    DistrictCountsRequest(DISTRICT_TEST_MAP, 0);
    DistrictAnswer(DISTRICT_TEST_MAP, 0, {0x7FFFFFFF});
    Create();
    Set({DISTRICT_TEST_MAP, 0, 0, 1});
    const std::vector<uint32_t> entries = Entries();
    ASSERT_EQ(entries.size(), 1u + DISTRICT_INSTANCE_MAX + 2);
    EXPECT_EQ(entries[DISTRICT_INSTANCE_MAX], Numbered(0, 0, DISTRICT_INSTANCE_MAX));
}

// Keys the list cannot show come from a server: they are dropped, and the list keeps what it had.
TEST_F(UiCtlDistrictTest, KeysOutOfRangeAreIgnored) {
    Create();
    Set({DISTRICT_TEST_MAP, 0, 0, 1});
    const std::vector<uint32_t> before = Entries();
    const UiDistrictKey bad[] = {
        {DISTRICT_TEST_MAP, -1, 0, 1},  {DISTRICT_TEST_MAP, 7, 0, 1},      {DISTRICT_TEST_MAP, -3, 0, 1},
        {DISTRICT_TEST_MAP, 0, -1, 1},  {DISTRICT_TEST_MAP, 0, 18, 1},     {DISTRICT_TEST_MAP, 0, 0, 4096},
        {DISTRICT_TEST_MAP, 0, 0, 0xFFFFFFFF}, {MISSIONS, 0, 0, 1},        {0xFFFFFFFF, 2, 3, 4},
    };
    for (const UiDistrictKey& key : bad) {
        Set(key);
        EXPECT_EQ(Entries(), before) << key.territory << " " << key.language << " " << key.instance;
    }
}

// The same key again changes nothing, not even a selection the player made meanwhile.
TEST_F(UiCtlDistrictTest, TheCurrentKeyAgainChangesNothing) {
    Create();
    Set({DISTRICT_TEST_MAP, 0, 0, 1});
    CtlDropListSetSelection(List(), 0);
    Set({DISTRICT_TEST_MAP, 0, 0, 1});
    EXPECT_EQ(Selected(), Language(0, 0));
}

// A numbered district of a language nobody plays in is asked for as any district.
TEST_F(UiCtlDistrictTest, AnEmptyLanguageAsksForAnyDistrict) {
    DistrictCountsRequest(DISTRICT_TEST_MAP, 0);
    DistrictAnswer(DISTRICT_TEST_MAP, 0, {0});
    Create();
    Set({DISTRICT_TEST_MAP, 0, 0, 3});
    Choose(Numbered(0, 0, 1));
    ASSERT_EQ(s_districtChosen.size(), 1u);
    EXPECT_EQ(s_districtChosen[0].instance, 0u);
    EXPECT_EQ(s_districtChosen[0].mission, DISTRICT_TEST_MAP);
}

// In travel mode the district the player is in asks nothing; another one asks the player, and yes
// asks the Game frame.
TEST_F(UiCtlDistrictTest, TravelModeConfirmsAnotherDistrict) {
    // Later tests enter the world, or expect no map ever entered: the map this one enters is
    // forgotten afterwards, the map played in included.
    const MissionCliContext savedMission = *IMissionCliGetContext();
    const int32_t savedTerritory = GcGetLoginState()->territory;
    MissionCliSetMapInfo(1, DISTRICT_TEST_MAP, 0, 2, 0, 0);
    GcGetLoginState()->territory = 0;
    Create(UI_CTL_DISTRICT_STYLE_TRAVEL);
    Set({DISTRICT_TEST_MAP, 0, 0, 2});
    Choose(Numbered(0, 0, 2));
    EXPECT_FALSE(FrameGetChild(m_control, 2));
    Choose(Numbered(0, 0, 1));
    const uint32_t box = FrameGetChild(m_control, 2);
    ASSERT_TRUE(box);
    EXPECT_FALSE(FrameIsEnabled(List()));
    FrameNotify(box, DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    ASSERT_EQ(s_districtTravels.size(), 1u);
    EXPECT_EQ(s_districtTravels[0].district, 1u);
    EXPECT_EQ(s_districtTravels[0].territory, 0);
    EXPECT_TRUE(s_districtChosen.empty());
    // The list waits for the journey's end.
    EXPECT_FALSE(FrameIsEnabled(List()));
    FrameBroadcast(0x10000171, nullptr, 0);
    EXPECT_TRUE(FrameIsEnabled(List()));
    MissionCliContext* mission = IMissionCliGetContext();
    mission->playerId = savedMission.playerId;
    mission->mapId = savedMission.mapId;
    mission->mapKind = savedMission.mapKind;
    mission->district = savedMission.district;
    mission->districtLanguage = savedMission.districtLanguage;
    mission->participantMapId = savedMission.participantMapId;
    mission->participantMapKind = savedMission.participantMapKind;
    mission->travelFlags = savedMission.travelFlags;
    GcGetLoginState()->territory = savedTerritory;
}

// Opening with stale or missing counts asks the server and opens again when they arrive.
TEST_F(UiCtlDistrictTest, OpeningWithoutCountsWaitsForThem) {
    Create();
    Set({DISTRICT_TEST_MAP, 0, 0, 1});
    FrameNotify(List(), CTL_DROPLIST_NOTIFY_OPENED, 0, nullptr);
    EXPECT_EQ(s_districtRequests, 1u);
    EXPECT_FALSE(CtlDropListIsOpen(List()));
    EXPECT_FALSE(FrameIsEnabled(List()));
    DistrictAnswer(DISTRICT_TEST_MAP, 0, {4});
    EXPECT_TRUE(FrameIsEnabled(List()));
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(Entries().size(), 1u + 4 + 2);
}

// The more entry opens the selection dialog; its accepted key goes to the parent.
TEST_F(UiCtlDistrictTest, TheSelectionDialogChoosesADistrict) {
    Create();
    Set({DISTRICT_TEST_MAP, 0, 0, 1});
    Choose(DISTRICT_TEST_MORE);
    const uint32_t dialog = FrameGetChild(m_control, 1);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(FrameIsEnabled(List()));
    FrameNotify(FrameGetChild(dialog, 0), 6, 0, nullptr);
    EXPECT_FALSE(FrameIsValid(dialog));
    ASSERT_EQ(s_districtChosen.size(), 1u);
    EXPECT_EQ(s_districtChosen[0].territory, 0);
    EXPECT_EQ(s_districtChosen[0].language, 0);
    EXPECT_EQ(s_districtChosen[0].instance, 0u);
    EXPECT_TRUE(FrameIsEnabled(List()));
}

// Server keys and counts through their handlers, then the list opened and every entry chosen.
TEST_F(UiCtlDistrictTest, FuzzedKeysAndCountsNeverAssert) {
    struct Sample {
        UiDistrictKey key;
        int32_t counts[DISTRICT_COUNT_LANGUAGES];
    };
    const Sample samples[] = {
        {{DISTRICT_TEST_MAP, 0, 0, 5}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{DISTRICT_TEST_MAP, 2, 3, 2}, {1, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}},
        {{DISTRICT_TEST_MAP, -2, 0, 1}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    std::vector<std::string> inputs;
    for (const Sample& sample : samples)
        inputs.emplace_back(reinterpret_cast<const char*>(&sample), sizeof(sample));
    Create();
    TestFuzz(inputs, 0x0D157, 24, [this](const uint8_t* data, size_t bytes) {
        Sample sample = {};
        std::memcpy(&sample, data, bytes < sizeof(sample) ? bytes : sizeof(sample));
        // A list of the full 4095 districts, popup included, needs more blocks than guard-page mode
        // can map (a few mappings each): the cap is tested apart, the fuzz keeps lists shorter.
        for (int32_t& count : sample.counts)
            count %= 128;
        DistrictCountsReset();
        DistrictCountsRequest(sample.key.mission % MISSIONS, sample.key.territory);
        DistrictAnswer(sample.key.mission % MISSIONS, sample.key.territory, sample.counts);
        Set(sample.key);
        // As the frame loop does between messages: a list of thousands of districts encodes as many texts.
        TextFlushTempBuffers();
        FrameNotify(List(), CTL_DROPLIST_NOTIFY_OPENED, 0, nullptr);
        TextFlushTempBuffers();
        // Each choice builds the list again: it may have fewer entries afterwards.
        for (uint32_t index = 0; index < 3 && index < CtlDropListGetCount(List()); ++index) {
            CtlDropListSetSelection(List(), index);
            FrameNotify(List(), CTL_DROPLIST_NOTIFY_SELECTED, index, nullptr);
            if (const uint32_t dialog = FrameGetChild(m_control, 1))
                FrameNotify(FrameGetChild(dialog, 1), 6, 0, nullptr);
            TextFlushTempBuffers();
        }
        CtlDropListClear(List());
    });
}

}  // namespace
