// Seeded mutations of what the server tells the compass through the character client: map markers
// (any id, position, flags, colour and icon), the explored map and the quest's location, each
// followed by the compass's per-frame update and its content rebuild, as the game would go on.
#include <cstring>

#include "char/cli/chcliapi.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grtexture.h"
#include "mission/missioncli.h"
#include "testkit/fuzz.h"
#include "ui/game/compass/compass_test.h"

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
