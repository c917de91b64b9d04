// Seeded mutations of what the server tells the open world map through the clients: challenges
// (any id, place and map), the explored map, guild changes and control, with the player's mouse,
// keys, odd time steps and frame sizes between them. Each case goes on to the frame's time step,
// layout and drawing, with the inset open or closed, as the game would.
#include <algorithm>
#include <cstring>

#include "client/char/cli/chcliui.h"
#include "client/guild/guildcliui.h"
#include "testkit/fuzz.h"
#include "ui/game/map/gmmapworld_test.h"

namespace {

// A case: challenge id, x and y bits, map, message choice, explored grid, mouse action, mouse
// point, key, time step, frame size.
const size_t WORLD_FUZZ_WORDS = 11;
const uint32_t WORLD_FUZZ_GRID_ROWS = 64;
const uint32_t WORLD_FUZZ_MESSAGES[] = {UI_MSG_CHALLENGE_UPDATED,  UI_MSG_CHALLENGE_CLEARED, UI_MSG_CHALLENGE_CURRENT_MOVED,
                                  UI_MSG_CHALLENGE_REMOVED,  UI_MSG_CHALLENGE_CURRENT_SET, UI_MSG_GUILD_PLAYER_GUILD,
                                  UI_MSG_GUILD_CHANGED,      UI_MSG_GUILD_TERRITORIES_READY, UI_MSG_GUILD_HALL_CHANGED,
                                  UI_MSG_MAP_EXPLORED_CHANGED};
const uint32_t WORLD_FUZZ_MOUSE_MESSAGES[] = {FRAME_MSG_MOUSE_DOWN, FRAME_MSG_MOUSE_MOVE, FRAME_MSG_MOUSE_UP};
const uint32_t WORLD_FUZZ_KEYS[] = {GM_MAP_WORLD_KEY_INSET, GM_MAP_WORLD_KEY_MOVE, 0};
const uint32_t WORLD_FUZZ_PLACES[] = {377, 378, 379, 380, 381};

float WorldFuzzFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The current map lies below the world's picture with a place on it, so the inset can open.
class GmMapWorldFuzzTest : public GmMapWorldTest {
protected:
    void SetUp() override {
        GmMapWorldTest::SetUp();
        ConstMissionClientData& here = m_records[WINDOW_TEST_MAP];
        here.compass[1][1] = 4200;
        here.compass[1][3] = 4280;
        here.x = 3900;
        here.y = 400;
        for (uint32_t i = 0; i < std::size(WORLD_FUZZ_PLACES); ++i)
            MakePlace(WORLD_FUZZ_PLACES[i], VIEW_TEST_WORLD, 300 + 700 * i, 3900 - 900 * i, i == 2 ? 4 : 0);
        EnterMap(MISSION_MAP_GAME, 0);
    }
};

}  // namespace

TEST_F(GmMapWorldFuzzTest, ServerDataThroughTheOpenWorldMapIsShownSafely) {
    OpenWorld(VIEW_TEST_WORLD);
    const std::vector<std::string> samples = {
        TestFuzzWords({5, 0x45960000, 0x45700000, 377, 4, 0x41, 0x20, 0x00960064, GM_MAP_WORLD_KEY_INSET, 50, 0}),
        TestFuzzWords({0xFFFFFFFF, 0x7F800000, 0xFF800000, 2000, 0, 0x7FFFFFFF, 0x1D, 0xFFFFFFFF, 0, 0, 0x02580320}),
        TestFuzzWords({77, 0x7FC00000, 0x46EA6000, 878, 9, 3, 0x11, 0x012C012C, GM_MAP_WORLD_KEY_MOVE, 400, 5}),
    };
    TestFuzz(samples, 0x5C0E, 60, [this](const uint8_t* data, size_t bytes) {
        uint32_t w[WORLD_FUZZ_WORDS] = {};
        std::memcpy(w, data, std::min(bytes, sizeof(w)));
        if (w[5] % 8 == 1)
            CharCliMapInitStart(w[5] / 8 % 4 * 32, w[5] / 32 % WORLD_FUZZ_GRID_ROWS, 0);
        const CharCliMapDims* dims = CharCliMapGetDims();
        if (dims->x && dims->y)
            CharCliMapMarkExplored(w[5] % dims->x, w[5] / 7 % dims->y);
        GmMapChallengeNotice notice = {w[0], WorldFuzzFloat(w[1]), WorldFuzzFloat(w[2]), 0, 0, w[3] % 2000, 2};
        const uint32_t message = WORLD_FUZZ_MESSAGES[w[4] % std::size(WORLD_FUZZ_MESSAGES)];
        const bool payload = message != UI_MSG_CHALLENGE_CLEARED && message != UI_MSG_CHALLENGE_REMOVED;
        FrameBroadcast(message, payload ? &notice : nullptr, w[0]);
        // Mouse points lie across the frame, a little beyond it while a button is held.
        const Vec2 point = {float(w[7] % 1400) - 200, float((w[7] >> 16) % 1100) - 150};
        const uint32_t mouseMsg = WORLD_FUZZ_MOUSE_MESSAGES[w[6] % 3];
        MouseAt(mouseMsg, point, w[6] / 3 % 4, w[6] / 12 % 8);
        if (const uint32_t key = WORLD_FUZZ_KEYS[w[8] % std::size(WORLD_FUZZ_KEYS)])
            Key(key, w[8] / 3 % 8);
        if (w[10] % 5 == 0)
            FrameSetRect(m_parent, Vec2{0, 0}, Vec2{float(w[10] / 5 % 1500), float(w[10] / 7500 % 1000)});
        IFrameTimersTick(float(w[9] % 500) / 1000);
        Step(float(w[9] % 500) / 1000);
    });
    FrameSetRect(m_parent, Vec2{0, 0}, WORLD_TEST_SIZE);
    Step(0.05f);
}
