// Seeded mutations of what the server tells the compass through the character client: map markers
// (any id, position, flags, colour and icon), the explored map and the quest's location; and
// drawings, pings, hero flags and marked agents. Each is followed by the compass's per-frame
// update and its content rebuild, as the game would go on.
#include <cstring>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grtexture.h"
#include "testkit/fuzz.h"
#include "ui/game/compass/compass_test.h"
#include "ui/game/compass/compasscanvas.h"

namespace {

// A case: marker id, x and y bits, flags, colour id, icon file id, the explored grid's width and
// height (cut to what the character client's receive entry lets through) and an explored cell.
const size_t FUZZ_WORDS = 10;
// The explored grid the receive entry of the explored map accepts at most here: 32-cell rows.
const uint32_t FUZZ_GRID_ROWS = 64;

class CompassFuzzTest : public CompassOpenTest {
protected:
    // The next rendered frame: the compass places its markers and rebuilds its content, and the
    // frame's end makes the texture changes it asked for.
    void Render() {
        float seconds = COMPASS_TEST_FRAME_MS / 1000.0f;
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        FrameInvalidate(m_compass);
        IFrameContentPass(seconds);
        EndFrame();
    }
};

float FuzzFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

TEST_F(CompassFuzzTest, ServerMarkersAndExploredCellsAreShownSafely) {
    // Icons arrive as in the game, so their copies into the pages are made rather than queued.
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    MissionCliSetMapInfo(1, 300, MISSION_MAP_GAME, 1, 0, 0);
    Open();
    const std::vector<std::string> samples = {
        TestFuzzWords({5, 0x447A0000, 0x44FA0000, 3, 2, 4000, 32, 4, 1, 1}),
        TestFuzzWords({0xFFFFFFFF, 0x7F800000, 0xFF800000, 2, 9, 1, 64, 2, 40}),
        TestFuzzWords({77, 0x7FC00000, 0x46EA6000, 1, 0, 0, 0, 0, 0}),
    };
    TestFuzz(samples, 0xC0A5, 300, [this](const uint8_t* data, size_t bytes) {
        uint32_t w[FUZZ_WORDS] = {};
        std::memcpy(w, data, std::min(bytes, sizeof(w)));
        if (w[6] % 8 == 1) {
            // A new explored map now and then, of rows of 32 cells as the client keeps them.
            CharCliMapInitStart(w[6] % 4 * 32, w[7] % FUZZ_GRID_ROWS, 0);
        }
        const CharCliMapDims* dims = CharCliMapGetDims();
        if (dims->x && dims->y)
            CharCliMapMarkExplored(w[8] % dims->x, w[9] % dims->y);
        FrameBroadcast(0x1000008E, nullptr, 0);
        uint32_t marker = w[0] ? w[0] : 1;
        if (w[3] & 0x100)
            CharCliMarkerRemove(marker);
        else
            CharCliMarkerSet(marker, FuzzFloat(w[1]), FuzzFloat(w[2]), 0, w[4], w[3], w[5], nullptr);
        // The same words as the current quest's location, or its end.
        struct {
            uint32_t id;
            float x, y;
        } quest = {marker, FuzzFloat(w[1]), FuzzFloat(w[2])};
        FrameBroadcast(w[3] & 0x200 ? 0x1000014B : 0x1000014E, &quest, 0);
        Render();
    });
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
}

namespace {

// A drawing case: message kind, owner, stroke id, cell count, a colour, an agent, the bits of a
// point and its plane, then the cells' words.
const size_t FUZZ_DRAW_WORDS = 8 + 2 * CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT;
const uint32_t FUZZ_DRAW_KINDS = 5;

}  // namespace

TEST_F(CompassFuzzTest, ServerDrawingsPingsAndFlagsAreShownSafely) {
    MissionCliSetMapInfo(1, 300, MISSION_MAP_GAME, 1, 0, 0);
    CompassTestEnterMap(MISSION_MAP_GAME, 3);
    Open();
    const std::vector<std::string> samples = {
        TestFuzzWords({0, 9, 1, 3, 0xFFFF0000, 41, 0x447A0000, 0, 1, 2, 3, 4, 5, 6}),
        TestFuzzWords({1, 0, 0, 1, 0x80FFFFFF, 42, 0x7F800000, 1, 0xFFFFFFFF, 0x7FFFFFFF}),
        TestFuzzWords({2, 0xFFFFFFFF, 7, 16, 0, 43, 0x7FC00000, 0, 100, 200}),
        TestFuzzWords({3, 5, 5, 0, 0, 0, 0xFF800000, 3}),
        TestFuzzWords({4, 1, 2, 2, 0, 77, 0x46EA6000, 0}),
    };
    TestFuzz(samples, 0xD8A7, 80, [this](const uint8_t* data, size_t bytes) {
        uint32_t w[FUZZ_DRAW_WORDS] = {};
        std::memcpy(w, data, std::min(bytes, sizeof(w)));
        CharCliKnot cells[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
        std::memcpy(cells, w + 8, sizeof(cells));
        CharCliPoint point = {FuzzFloat(w[6]), FuzzFloat(w[6] ^ 0x1000), w[7], 0};
        switch (w[0] % FUZZ_DRAW_KINDS) {
        case 0: {
            CompassRemoteStroke stroke = {w[1], w[2], w[3], cells};
            FrameBroadcast(0x1000009C, &stroke, 0);
            break;
        }
        case 1: {
            CompassRemotePing ping = {cells[0].x, cells[0].y, w[4]};
            FrameBroadcast(0x1000009D, &ping, 0);
            break;
        }
        case 2: {
            struct {
                uint32_t agent;
                CharCliPoint point;
            } move = {w[5], point};
            FrameBroadcast(0x1000009E, &move, 0);
            break;
        }
        case 3: FrameBroadcast(0x1000009F, &point, 0); break;
        default: {
            uint32_t target[2] = {w[1], w[5]};
            FrameBroadcast(0x10000113, target, 0);
            break;
        }
        }
        Render();
    });
}
