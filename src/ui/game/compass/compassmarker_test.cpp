// The compass's map markers: where a marker stands on the compass, how opaque it is, which ones
// show as the explored area grows, and that any marker id the server names is kept within bounds.
#include "ui/game/compass/compassmarker.h"

#include <gtest/gtest.h>

#include "client/char/cli/chcliapi.h"
#include "engine/gr/grtextureint.h"
#include "ui/game/compass/compass_test.h"

namespace {

const MathRect MARKER_TEST_SQUARE = {0, 10, 100, 110};
const Vec2 MARKER_TEST_CENTRE = {1000, 2000};
const Vec2 MARKER_TEST_NORTH_UP = {0, 1};
const uint32_t MARKER_ON_COMPASS = 0x2;
const uint32_t MARKER_ALWAYS = 0x1;
const uint32_t MARKER_ICON = 4000;

class CompassMarkerTest : public CompassTest {
protected:
    void TearDown() override {
        CompassMarkerDestroy(m_markers);
        CompassTest::TearDown();
    }
    static void Put(uint32_t id, float x, float y, uint32_t flags) {
        CharCliMarkerSet(id, x, y, 0, 0, flags, MARKER_ICON, nullptr);
    }
    void Open() {
        m_markers = CompassMarkerCreate(MARKER_TEST_SQUARE);
        Update();
    }
    void Update() const { CompassMarkerUpdate(m_markers, MARKER_TEST_CENTRE, MARKER_TEST_NORTH_UP); }
    uint32_t Pick(Vec2 point) const {
        Vec2 position = {};
        return CompassMarkerPick(m_markers, point, &position);
    }

    CompassMarker* m_markers = nullptr;
};

TEST(CompassMarkerAlpha, FadesInNearTheCentreAndBrightensTowardTheRim) {
    const struct {
        float reach;
        uint32_t alpha;
    } cases[] = {{0, 0}, {0.05f, 77}, {0.1015625f, 158}, {0.2f, 158}, {0.36f, 171}, {0.40625f, 191}, {0.9f, 191}};
    for (const auto& c : cases)
        EXPECT_EQ(c.alpha, CompassMarkerAlpha(c.reach)) << c.reach;
}

TEST_F(CompassMarkerTest, AMarkerStandsAtItsPlaceOrOnTheRimBeyondIt) {
    Put(5, 1000, 2000 + 2250, MARKER_ON_COMPASS | MARKER_ALWAYS);
    Put(6, 1000 + 9000, 2000, MARKER_ON_COMPASS | MARKER_ALWAYS);
    Open();
    Vec2 position = {};
    EXPECT_EQ(5u, CompassMarkerPick(m_markers, Vec2{50, 10 + 70.3125f}, &position));
    EXPECT_FLOAT_EQ(50, position.x);
    EXPECT_FLOAT_EQ(80.3125f, position.y);
    EXPECT_EQ(6u, CompassMarkerPick(m_markers, Vec2{90.625f + 3, 60}, &position));
    EXPECT_FLOAT_EQ(90.625f, position.x);
    EXPECT_EQ(0u, Pick(Vec2{50, 60}));
}

TEST_F(CompassMarkerTest, AMarkerWhoseIconIdNamesNoFileIsPlacedWithoutIcon) {
    CharCliMarkerSet(5, 1000, 2000 + 2250, 0, 0, MARKER_ON_COMPASS | MARKER_ALWAYS, 0, nullptr);
    CharCliMarkerSet(6, 1000 + 9000, 2000, 0, 3, MARKER_ON_COMPASS | MARKER_ALWAYS, 0xFFFFFFFF, nullptr);
    Open();
    EXPECT_EQ(5u, Pick(Vec2{50, 80.3125f}));
    EXPECT_EQ(6u, Pick(Vec2{90.625f, 60}));
}

TEST_F(CompassMarkerTest, OnlyMarkersForTheCompassInAnExploredCellShow) {
    // The current map has no area on the world map, so every marker lies in cell (0, 0).
    CharCliMapInitStart(32, 2, 0);
    Put(5, 1000, 2000, MARKER_ON_COMPASS);
    Put(6, 1000, 2000, MARKER_ALWAYS);
    Open();
    EXPECT_EQ(0u, Pick(Vec2{50, 60}));
    CharCliMapMarkExplored(0, 0);
    CompassMarkerRefresh(m_markers);
    Update();
    EXPECT_EQ(5u, Pick(Vec2{50, 60}));
}

TEST_F(CompassMarkerTest, AMarkerTheClientRemovedIsNoLongerThere) {
    Put(5, 1000, 2000, MARKER_ON_COMPASS | MARKER_ALWAYS);
    Open();
    EXPECT_EQ(5u, CompassMarkerNearest(m_markers, Vec2{1000 + 500, 2000}));
    EXPECT_EQ(0u, CompassMarkerNearest(m_markers, Vec2{1000 + 530, 2000}));
    CharCliMarkerRemove(5);
    CompassMarkerChanged(m_markers, 5);
    Update();
    EXPECT_EQ(0u, Pick(Vec2{50, 60}));
    EXPECT_EQ(0u, CompassMarkerNearest(m_markers, MARKER_TEST_CENTRE));
}

TEST_F(CompassMarkerTest, AnyMarkerIdIsKeptUpToTheMostTheCompassHolds) {
    Open();
    // Ids far apart: the compass must not size anything by them.
    for (uint32_t i = 0; i <= COMPASS_MARKERS; ++i) {
        uint32_t id = 0xFFFFFFFF - i * 4000037u;
        // The last one stands alone, far from the others.
        float x = i < COMPASS_MARKERS ? 1000 + float(i % 40) * 100 : 90000;
        Put(id, x, 2000 + float(i / 40) * 100, MARKER_ON_COMPASS | MARKER_ALWAYS);
        CompassMarkerChanged(m_markers, id);
    }
    Update();
    EXPECT_EQ(0xFFFFFFFFu, Pick(Vec2{50, 60}));
    // The last one found no room.
    EXPECT_EQ(0u, CompassMarkerNearest(m_markers, Vec2{90000, 2000 + float(COMPASS_MARKERS / 40) * 100}));
    // Each of the others stands nearest to its own place.
    uint32_t kept = 0;
    for (uint32_t i = 0; i <= COMPASS_MARKERS; ++i) {
        float x = i < COMPASS_MARKERS ? 1000 + float(i % 40) * 100 : 90000;
        kept += CompassMarkerNearest(m_markers, Vec2{x, 2000 + float(i / 40) * 100}) == 0xFFFFFFFF - i * 4000037u;
    }
    EXPECT_EQ(COMPASS_MARKERS, kept);
}

// Over a session the server names many more markers than the compass holds at once.
TEST_F(CompassMarkerTest, AMarkerTheClientRemovedGivesItsRoomToANewOne) {
    Open();
    auto place = [](uint32_t i) { return Vec2{1000 + float(i % 40) * 100, 2000 + float(i / 40) * 100}; };
    for (uint32_t i = 0; i < COMPASS_MARKERS; ++i) {
        Put(100 + i, place(i).x, place(i).y, MARKER_ON_COMPASS | MARKER_ALWAYS);
        CompassMarkerChanged(m_markers, 100 + i);
    }
    // Two go, the first and one in the middle; two new ones take their room.
    for (uint32_t gone : {100u, 100u + 500}) {
        CharCliMarkerRemove(gone);
        CompassMarkerChanged(m_markers, gone);
    }
    for (uint32_t i : {COMPASS_MARKERS, COMPASS_MARKERS + 1}) {
        Put(100 + i, place(i).x, place(i).y, MARKER_ON_COMPASS | MARKER_ALWAYS);
        CompassMarkerChanged(m_markers, 100 + i);
    }
    Update();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < COMPASS_MARKERS + 2; ++i)
        kept += CompassMarkerNearest(m_markers, place(i)) == 100 + i;
    EXPECT_EQ(COMPASS_MARKERS, kept);
    EXPECT_EQ(100u + COMPASS_MARKERS + 1, CompassMarkerNearest(m_markers, place(COMPASS_MARKERS + 1)));
}

TEST_F(CompassMarkerTest, ChangesToIconsThatNeverArriveAwaitOneIconPerMarker) {
    // No icon of these ids is in the archive: each stays loading, as one the server names before
    // its file is downloaded.
    Put(5, 1000, 2000, MARKER_ON_COMPASS | MARKER_ALWAYS);
    Open();
    EndFrame();
    const uint32_t textures = IGrTextureGetCount();
    for (uint32_t i = 1; i <= 200; ++i) {
        CharCliMarkerSet(5, 1000, 2000, 0, 3, MARKER_ON_COMPASS | MARKER_ALWAYS, MARKER_ICON + i, nullptr);
        CompassMarkerChanged(m_markers, 5);
        Update();
        EndFrame();
    }
    EXPECT_EQ(textures, IGrTextureGetCount());
    CharCliMarkerRemove(5);
    CompassMarkerChanged(m_markers, 5);
    EXPECT_EQ(textures - 1, IGrTextureGetCount());
}

}  // namespace
