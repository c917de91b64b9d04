// The travel dialog: its children and form per kind of location, the destination it offers (the
// map, its successor's districts, the port chosen), Travel and Cancel, the description of a map a
// guild holds, the wedge to the clicked place, and server data of every shape laid out and drawn.
#include "ui/game/map/gmmapinfo.h"

#include <random>
#include <string>
#include <vector>

#include "client/guild/guildcliui.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/map/gmmaphelpers.h"
#include "ui/game/map/gmmaptravel_test.h"
#include "ui/uiapi.h"
#include "ui/uictldistrict.h"

namespace {

const uint32_t INFO_CODE = 5;
const uint32_t OTHER_WORLD = 2;

// The keys the district chooser was given, seen by a class pushed over it.
std::vector<UiDistrictKey>& DistrictKeys() {
    static std::vector<UiDistrictKey> keys;
    return keys;
}

uint32_t DistrictSpyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_CTL_DISTRICT_MSG_SET && data)
        DistrictKeys().push_back(*static_cast<const UiDistrictKey*>(data));
    return FrameDefProc(hdr, data, result);
}

std::wstring Coded(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

class GmMapInfoTest : public GmMapTravelTest {
protected:
    uint32_t Open(uint32_t map, Vec2 anchor = {600, 400}) {
        GmMapInfoCreate create = {map, anchor.x, anchor.y};
        m_info = FrameCreate(m_parent, 0, INFO_CODE, GmMapInfoProc, &create, nullptr);
        FrameSetRect(m_info, Vec2{100, 100}, Vec2{440, 300});
        Draw();
        return m_info;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_info, code); }
    GmMapTravelDestination Destination() const {
        GmMapTravelDestination destination = {};
        FrameSendMessage(m_info, GM_MAP_INFO_MSG_GET_DESTINATION, nullptr, &destination);
        return destination;
    }
    std::wstring Description() const {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(CtlViewGetPageFrame(Child(GM_MAP_INFO_CHILD_DESCRIPTION)), &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    std::wstring Title() const {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(Child(GM_MAP_INFO_CHILD_TITLE), &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    uint32_t Ports() const { return CtlViewGetPageFrame(Child(GM_MAP_INFO_CHILD_PORTS)); }
    std::vector<uint32_t> PortCodes() const {
        std::vector<uint32_t> codes;
        uint32_t frame = 0, code = 0;
        CtlFrameListGetItemRelative(Ports(), CTL_FRAMELIST_FIRST, 0, &frame, &code);
        while (frame) {
            codes.push_back(code);
            CtlFrameListGetItemRelative(Ports(), CTL_FRAMELIST_NEXT, code, &frame, &code);
        }
        return codes;
    }
    // The chapters' ports, each made a port map of `worlds[i]` and open to the character.
    std::vector<uint32_t> MakePorts(const std::vector<uint32_t>& worlds) {
        std::vector<uint32_t> ports;
        for (uint32_t chapter = 5; chapter >= 1 && ports.size() < worlds.size(); --chapter) {
            const uint32_t port = ConstMissionGetChapterData(chapter)->maps[0];
            if (port >= MISSIONS)
                continue;
            MakeMap(port, worlds[ports.size()], 0, GM_MAP_FLAG_PORT);
            ports.push_back(port);
        }
        return ports;
    }
    static std::wstring Named(uint32_t map) { return TextEncode(ConstMissionGetClientData(map)->name); }
    static void DoubleClick(uint32_t entry) {
        FrameMsgMouse mouse = {0, 1, 1, 1, 1, 1, 0};
        IFrameSend(IFrameGet(entry), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }

    uint32_t m_info = 0;
};

// Per kind of location: the children made, and whether Travel is offered.
TEST_F(GmMapInfoTest, EachKindOfLocationGetsItsChildren) {
    const struct {
        const char* what;
        uint32_t kind;
        uint32_t flags;
        bool district;
        bool ports;
    } cases[] = {
        {"outpost", 0, 0, true, false},
        {"mission", 5, 0, true, false},
        {"guild hall", 4, 0, false, false},
        {"port", 0, GM_MAP_FLAG_PORT, true, true},
    };
    MakePorts({OTHER_WORLD});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t map = 20;
        MakeMap(map, 1, c.kind, c.flags);
        Open(map);
        for (uint32_t code : {0u, 1u, 2u, 6u, 7u, 8u, 10u})
            EXPECT_NE(Child(code), 0u) << code;
        EXPECT_EQ(Child(GM_MAP_INFO_CHILD_DISTRICT) != 0, c.district);
        for (uint32_t code : {4u, 5u, 9u})
            EXPECT_EQ(Child(code) != 0, c.ports) << code;
        EXPECT_TRUE(FrameIsEnabled(Child(GM_MAP_INFO_CHILD_TRAVEL)));
        EXPECT_FALSE(FrameIsShown(Child(GM_MAP_INFO_CHILD_TABARD)));
        EXPECT_EQ(Title(), Coded(TextEncode(Map(c.ports ? PortCodes().at(0) : map).name)));
        FrameDestroy(m_info);
    }
}

// The destination is the clicked map in the preferred territory and language, any district; the
// district chooser's choice replaces those three.
TEST_F(GmMapInfoTest, TheDestinationIsTheMapInItsPreferredDistrict) {
    const uint32_t map = 21;
    MakeMap(map, 1, 0, 0);
    Open(map);
    int32_t territory = -5;
    uint32_t language = 99;
    UiGetMissionDistrictPrefs(map, &territory, &language);
    GmMapTravelDestination destination = Destination();
    EXPECT_EQ(destination.mission, map);
    EXPECT_EQ(destination.territory, uint32_t(territory));
    EXPECT_EQ(destination.language, language);
    EXPECT_EQ(destination.district, 0);
    EXPECT_EQ(Description(), Coded(TextEncode(Map(map).description)));

    UiDistrictKey chosen = {map, 2, 3, 4};
    FrameNotify(Child(GM_MAP_INFO_CHILD_DISTRICT), UI_CTL_DISTRICT_NOTIFY_CHOSEN, uintptr_t(&chosen), nullptr);
    destination = Destination();
    EXPECT_EQ(destination.mission, map);
    EXPECT_EQ(destination.territory, 2u);
    EXPECT_EQ(destination.language, 3u);
    EXPECT_EQ(destination.district, 4);
}

// A map that stands for its successor offers the successor's districts and keeps its own id.
TEST_F(GmMapInfoTest, AStandInMapFeedsItsSuccessorToTheDistrictChooser) {
    const uint32_t map = 22, successor = 23;
    MakeMap(successor, 1, 0, 0);
    MakeMap(map, 1, 0, 0x8000000);
    Map(map).successor = successor;
    Publish();
    Open(map);
    DistrictKeys().clear();
    FramePushClass(Child(GM_MAP_INFO_CHILD_DISTRICT), DistrictSpyProc, 0);
    FrameBroadcast(UI_MSG_GUILD_TERRITORIES_READY, nullptr, 0);
    ASSERT_EQ(DistrictKeys().size(), 1u);
    EXPECT_EQ(DistrictKeys()[0].mission, successor);
    EXPECT_EQ(Destination().mission, map);
}

// A map left by ship lists the ports of other worlds only; the first is the destination, not the
// clicked map; choosing another or double-clicking one travels there.
TEST_F(GmMapInfoTest, AShipListsThePortsOfOtherWorlds) {
    const std::vector<uint32_t> ports = MakePorts({OTHER_WORLD, 1, 3});
    ASSERT_EQ(ports.size(), 3u);
    const uint32_t map = 24;
    MakeMap(map, 1, 0, GM_MAP_FLAG_PORT);
    Open(map);
    std::vector<uint32_t> expected;
    TArray<uint32_t> all;
    GmMapBuildPortList(1, &all);
    for (uint32_t port : all) {
        if (Map(port).world != 1)
            expected.push_back(port);
    }
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(PortCodes(), expected);
    EXPECT_EQ(Destination().mission, expected[0]);
    EXPECT_EQ(Title(), Named(expected[0]));

    CtlFrameListSelect(Ports(), expected[1]);
    EXPECT_EQ(Destination().mission, expected[1]);
    EXPECT_EQ(Destination().district, 0);
    EXPECT_TRUE(TravelTestNotes().empty());
    DoubleClick(CtlFrameListGetItemFrameId(Ports(), expected[1]));
    ASSERT_EQ(TravelTestNotes().size(), 1u);
    EXPECT_EQ(TravelTestNotes()[0].childCode, INFO_CODE);
    EXPECT_EQ(TravelTestNotes()[0].notifyId, GM_MAP_INFO_NOTIFY_TRAVEL);
}

// Ports are the server's word: without one of another world Travel stays off and asks nothing.
TEST_F(GmMapInfoTest, AShipWithoutAPortElsewhereOffersNoTravel) {
    MakePorts({1});
    for (uint32_t chapter = 0; chapter <= 5; ++chapter) {
        if (const uint32_t port = ConstMissionGetChapterData(chapter)->maps[0]; port < MISSIONS)
            MakeMap(port, 1, 0, GM_MAP_FLAG_PORT);
    }
    MakeMap(857, 1, 0, GM_MAP_FLAG_PORT);
    const uint32_t map = 25;
    MakeMap(map, 1, 0, GM_MAP_FLAG_PORT);
    Open(map);
    EXPECT_TRUE(PortCodes().empty());
    EXPECT_FALSE(FrameIsEnabled(Child(GM_MAP_INFO_CHILD_TRAVEL)));
    EXPECT_EQ(Destination().mission, MISSIONS);
    EXPECT_EQ(Title(), Named(map));
    FrameSendMessage(Child(GM_MAP_INFO_CHILD_TRAVEL), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_TRUE(TravelTestNotes().empty());
}

// Travel tells the parent, which reads the destination; Cancel closes the dialog.
TEST_F(GmMapInfoTest, TravelTellsTheParentAndCancelCloses) {
    const uint32_t map = 26;
    MakeMap(map, 1, 0, 0);
    Open(map);
    FrameSendMessage(Child(GM_MAP_INFO_CHILD_TRAVEL), CTLBTN_MSG_PRESS, nullptr, nullptr);
    ASSERT_EQ(TravelTestNotes().size(), 1u);
    EXPECT_EQ(TravelTestNotes()[0].notifyId, GM_MAP_INFO_NOTIFY_TRAVEL);
    EXPECT_EQ(Destination().mission, map);
    FrameSendMessage(Child(GM_MAP_INFO_CHILD_CANCEL), CTLBTN_MSG_PRESS, nullptr, nullptr);
    EXPECT_FALSE(FrameIsValid(m_info));
    EXPECT_EQ(TravelTestNotes().size(), 1u);
}

// A map a guild can hold: unheld, the note that no guild does; held, the guild, its side and
// count before the description, and its tabard.
TEST_F(GmMapInfoTest, AHeldMapNamesItsGuildAndShowsItsTabard) {
    const uint32_t map = 27;
    MakeMap(map, 2, 0, 0);
    Map(map).small[2] = 1;
    Publish();
    Open(map);
    std::wstring unheld = TextEncode(693);
    unheld = TextConcat(unheld.c_str(), 7);
    EXPECT_EQ(Description(), Coded(TextConcat(unheld.c_str(), Map(map).description)));
    EXPECT_FALSE(FrameIsShown(Child(GM_MAP_INFO_CHILD_TABARD)));

    const struct {
        uint32_t side;
        uint32_t factionText;
    } cases[] = {{0, ConstCharGetFaction(0)}, {1, ConstCharGetFaction(1)}, {2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        HoldMap(map, c.side, 12, L"Wardens", L"WRD");
        FrameBroadcast(UI_MSG_GUILD_TERRITORIES_READY, nullptr, 0);
        std::wstring guild = TextEncodeArgs(510, TEXT_PARAM_STR1, L"Wardens", TEXT_PARAM_STR2, L"WRD", TEXT_PARAM_END);
        std::wstring faction = TextEncode(c.factionText);
        std::wstring held = TextEncodeArgs(692, TEXT_PARAM_SEG1, guild.c_str(), TEXT_PARAM_END);
        held = TextConcat(held.c_str(), 2);
        held = TextConcatArgs(held.c_str(), 694, TEXT_PARAM_SEG1, faction.c_str(), TEXT_PARAM_NUM1, 12u, TEXT_PARAM_END);
        held = TextConcat(held.c_str(), 7);
        EXPECT_EQ(Description(), Coded(TextConcat(held.c_str(), Map(map).description)));
        EXPECT_TRUE(FrameIsShown(Child(GM_MAP_INFO_CHILD_TABARD)));
    }
    Draw();
}

// A guild name from the server that no literal can carry shows empty instead of stopping.
TEST_F(GmMapInfoTest, AnUnshowableGuildNameShowsEmpty) {
    const uint32_t map = 28;
    MakeMap(map, 2, 0, 0);
    Map(map).small[2] = 1;
    Publish();
    const wchar_t bad[] = {L'A', wchar_t(1), L'B', 0};
    HoldMap(map, 0, 3, bad, L"OK");
    Open(map);
    std::wstring guild = TextEncodeArgs(510, TEXT_PARAM_STR1, L"", TEXT_PARAM_STR2, L"OK", TEXT_PARAM_END);
    EXPECT_NE(Description().find(TextEncodeArgs(692, TEXT_PARAM_SEG1, guild.c_str(), TEXT_PARAM_END)),
              std::wstring::npos);
}

// The wedge: none from inside the body, one triangle across the facing edge above, below, left
// or right of it, two from a diagonal.
TEST_F(GmMapInfoTest, TheWedgeFacesTheClickedPlace) {
    const MathRect body = {100, 100, 300, 200};
    const struct {
        Vec2 point;
        std::vector<uint16_t> indices;
        Vec2 nearCorner;
    } cases[] = {
        {{200, 150}, {}, {300, 100}},
        {{150, 300}, {0, 2, 1}, {100, 200}},
        {{250, 20}, {0, 2, 1}, {300, 100}},
        {{20, 150}, {0, 1, 3}, {100, 100}},
        {{400, 120}, {0, 1, 3}, {300, 100}},
        {{400, 300}, {0, 2, 1, 0, 1, 3}, {300, 200}},
        {{0, 0}, {0, 2, 1, 0, 1, 3}, {100, 100}},
    };
    for (const auto& c : cases) {
        const GmMapInfoWedge wedge = GmMapInfoWedgeBuild(body, c.point);
        EXPECT_EQ(std::vector<uint16_t>(wedge.indices, wedge.indices + wedge.indexCount), c.indices)
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(wedge.vertices[0].x, c.point.x);
        EXPECT_EQ(wedge.vertices[1].x, c.nearCorner.x);
        EXPECT_EQ(wedge.vertices[1].y, c.nearCorner.y);
        // The far corners lie across from the near one.
        EXPECT_EQ(wedge.vertices[2].x, c.nearCorner.x == body.x1 ? body.x2 : body.x1);
        EXPECT_EQ(wedge.vertices[2].y, c.nearCorner.y);
        EXPECT_EQ(wedge.vertices[3].x, c.nearCorner.x);
        EXPECT_EQ(wedge.vertices[3].y, c.nearCorner.y == body.y1 ? body.y2 : body.y1);
    }
}

// Map records, ports and guild records of any shape: the dialog is made, laid out, drawn, asked
// and closed without a fault.
TEST_F(GmMapInfoTest, ServerDataOfAnyShapeIsShownSafely) {
    std::mt19937 random(1177);
    const uint32_t maps[] = {30, 31, 32};
    for (uint32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint32_t> worlds;
        for (uint32_t i = random() % 4; i; --i)
            worlds.push_back(random() % WORLDS);
        MakePorts(worlds);
        const uint32_t map = maps[random() % 3];
        const uint32_t kind = random() % 2 ? 4 : random() % 20;
        const uint32_t flags = (kind != 4 && random() % 2 ? GM_MAP_FLAG_PORT : 0) | (random() % 3 ? 0 : 0x8000000);
        MakeMap(maps[(map - 30 + 1) % 3], random() % WORLDS, random() % 20, 0);
        MakeMap(map, random() % WORLDS, kind, flags);
        Map(map).successor = maps[(map - 30 + 1) % 3];
        Map(map).small[2] = random() % 2;
        Publish();
        if (random() % 2) {
            std::wstring name, tag;
            for (uint32_t i = random() % 12; i; --i)
                name += wchar_t(random() % 0x3000);
            for (uint32_t i = random() % 4; i; --i)
                tag += wchar_t(random() % 0x100);
            GuildCliTerritory territory = {map, random() % 256, random() % 2, uint32_t(random()), {}, {}, {}};
            for (size_t i = 0; i < name.size() && i + 1 < GUILD_NAME_CHARS; ++i)
                territory.name[i] = name[i];
            for (size_t i = 0; i < tag.size() && i + 1 < GUILD_TAG_CHARS; ++i)
                territory.tag[i] = tag[i];
            for (uint32_t& word : territory.emblem.words)
                word = random();
            IGuildTerritoryAdd(territory);
            IGuildTerritoryEnd(0, 0);
        }
        Open(map, Vec2{float(random() % 1024), float(random() % 768)});
        FrameBroadcast(UI_MSG_GUILD_TERRITORIES_READY, nullptr, 0);
        if (Child(GM_MAP_INFO_CHILD_PORTS) && !CtlFrameListIsEmpty(Ports()))
            CtlFrameListSelect(Ports(), PortCodes().back());
        FrameSendMessage(Child(GM_MAP_INFO_CHILD_TRAVEL), CTLBTN_MSG_PRESS, nullptr, nullptr);
        // Travel is offered exactly when there is somewhere to go, and only then asked for.
        const bool offered = FrameIsEnabled(Child(GM_MAP_INFO_CHILD_TRAVEL));
        EXPECT_EQ(Destination().mission < MISSIONS, offered);
        EXPECT_EQ(TravelTestNotes().size(), offered ? 1u : 0u);
        TravelTestNotes().clear();
        Draw();
        FrameDestroy(m_info);
    }
}

}  // namespace
