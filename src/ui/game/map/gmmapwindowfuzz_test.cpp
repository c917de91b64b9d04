// Seeded mutations of what the server tells the open map window through the character client:
// markers (any id, place, flags, colour and icon), the explored map, hero moves and the map point,
// the current challenge; and of the mission-map picture it cuts into tiles. Each case goes on to
// the window's mouse, update and drawing, as the game would.
#include <algorithm>
#include <cstring>

#include "client/char/cli/chcliui.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grtexture.h"
#include "testkit/fuzz.h"
#include "ui/game/map/gmmapwindow_test.h"

namespace {

// A case: marker id, x and y bits, flags, colour id, icon file id, hero, explored grid size and
// cell, message choice, mouse bits and a wheel delta.
const size_t FUZZ_WORDS = 13;
const uint32_t FUZZ_HEROES = 4;
const uint32_t FUZZ_GRID_ROWS = 64;
const uint32_t FUZZ_CHALLENGE_MESSAGES[] = {0x10000149, 0x1000014B, 0x1000014C, 0x1000014D, 0x1000014E, 0x1000014F};
const uint32_t FUZZ_MISSION_IMAGE = 400123;

float FuzzFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

class GmMapWindowFuzzTest : public GmMapWindowTest {};


TEST_F(GmMapWindowFuzzTest, ServerDataThroughTheOpenWindowIsShownSafely) {
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    EnterMap(MISSION_MAP_GAME, 0, FUZZ_HEROES);
    OpenWindow(40, 30);
    const std::vector<std::string> samples = {
        TestFuzzWords({5, 0x45960000, 0x45700000, 1, 2, 4000, 1, 32, 3, 0, 0x3F000000, 1, 120}),
        TestFuzzWords({0xFFFFFFFF, 0x7F800000, 0xFF800000, 2, 9, 1, 2, 64, 40, 3, 0xBF800000, 2, 0xFFFFFF88}),
        TestFuzzWords({77, 0x7FC00000, 0x46EA6000, 0, 0, 0, 4, 0, 0, 5, 0x7F7FFFFF, 0, 0x7FFFFFFF}),
    };
    TestFuzz(samples, 0x3A9C, 60, [this](const uint8_t* data, size_t bytes) {
        uint32_t w[FUZZ_WORDS] = {};
        std::memcpy(w, data, std::min(bytes, sizeof(w)));
        const Vec2 point = {FuzzFloat(w[1]), FuzzFloat(w[2])};
        if (w[7] % 8 == 1)
            CharCliMapInitStart(w[7] % 4 * 32, w[8] % FUZZ_GRID_ROWS, 0);
        const CharCliMapDims* dims = CharCliMapGetDims();
        if (dims->x && dims->y)
            CharCliMapMarkExplored(w[8] % dims->x, w[9] % dims->y);
        FrameBroadcast(UI_MSG_MAP_EXPLORED_CHANGED, nullptr, 0);
        const uint32_t marker = w[0] ? w[0] : 1;
        if (w[3] & 0x100)
            CharCliMarkerRemove(marker);
        else
            CharCliMarkerSet(marker, point.x, point.y, 0, w[4], w[3], w[5], nullptr);
        const CharCliMsgPoint heroPoint = {point.x, point.y, 0, 0};
        if (w[6] % (FUZZ_HEROES + 2) == 0)
            CharCliSetServerPoint(point.x, point.y, 0);
        else
            CommandMoveToPoint(WINDOW_TEST_HERO_AGENT + w[6] % (FUZZ_HEROES + 2), &heroPoint);
        struct {
            uint32_t id;
            float x, y;
        } challenge = {marker, point.x, point.y};
        const uint32_t message = FUZZ_CHALLENGE_MESSAGES[w[9] % 6];
        FrameBroadcast(message, message == 0x1000014B ? nullptr : &challenge, marker);
        // The toolkit's mouse points lie across the frame, a little beyond it while a button is held.
        const Vec2 mouse = {float(int32_t(w[10] % 301) - 150) / 100, float(int32_t(w[10] / 301 % 301) - 150) / 100};
        Mouse(w[11] % 2 ? FRAME_MSG_MOUSE_DOWN : FRAME_MSG_MOUSE_MOVE, mouse, w[11] % 3, w[11] & 6);
        Wheel(int32_t(w[12]));
        Render(0.05f);
        Mouse(FRAME_MSG_MOUSE_UP, mouse, 0);
    });
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
}

// Mission-map pictures mutated (bits flipped, cut short, grown, header words replaced by extremes)
// are cut into tiles and drawn by a window opened on them, or refused.
TEST_F(GmMapWindowFuzzTest, MutatedMissionMapsAreTiledAndDrawnSafely) {
    ConstMissionClientData& here = m_records[WINDOW_TEST_MAP];
    here.compassFile = FUZZ_MISSION_IMAGE;
    here.flags = GM_MAP_FLAG_MISSION_MAP;
    EnterMap(MISSION_MAP_GAME, 0);
    const std::vector<std::string> samples = {UiPixelFlatArt("#3060A0", 300, "dxt1"),
                                              UiPixelFlatArt("#A06030", 64, "dxt1"),
                                              UiPixelFlatArt("#30A060", 36, "dxt5")};
    TestFuzz(samples, 0x7E11, 24, [this](const uint8_t* data, size_t bytes) {
        UiPixelPutArchiveFile(FUZZ_MISSION_IMAGE, std::string(reinterpret_cast<const char*>(data), bytes));
        OpenWindow(40, 30);
        Render(0.05f);
        Wheel(240);
        Render(0.05f);
        FrameDestroy(m_frame);
        m_frame = 0;
    });
}

}  // namespace
