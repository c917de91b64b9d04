/*
 * Checks the outline steps of the collision pass on hand-made points, without model files or
 * record bytes. Points go through PropCollisionSimplify alone, or through PropCollisionAddOutline
 * into a builder whose arrays and counters are then read directly or flattened by
 * PropCollisionOutput. A builder keeps its state between calls, so where a test adds two outlines,
 * the expected numbers of the second depend on the first.
 */
#include "engine/map/props/propcollision.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/death.h"

namespace {

// Takes the position first and leaves the rest at 0, so a plain call gives a ground point without
// flags or portal; z is 0 and is set by hand where a test needs it.
PropOutlinePoint OutlinePoint(float x, float y, uint8_t flags = 0, uint8_t layer = 0, uint8_t portal = 0,
                              uint8_t target = 0) {
    return {layer, flags, portal, target, x, y, 0.0f};
}

// Returns the surviving points in order, so a test can compare which ones were kept and not just
// how many.
std::vector<std::pair<float, float>> SimplifiedXy(const std::vector<PropOutlinePoint>& points) {
    TArray<PropOutlinePoint> out;
    PropCollisionSimplify(points.data(), points.data() + points.size(), &out);
    std::vector<std::pair<float, float>> xy;
    for (const PropOutlinePoint& p : out)
        xy.push_back({p.x, p.y});
    return xy;
}

// Adds `points` as prop `propIndex` standing unturned and unscaled at the origin.
bool AddUnturnedOutline(PropCollisionBuilder* builder, uint32_t propIndex, const std::vector<PropOutlinePoint>& points) {
    // Forward (0, 1) is the heading that leaves x and y unchanged, so expected positions equal the
    // outline's own.
    return PropCollisionAddOutline(builder, propIndex, uint32_t(points.size()), points.data(), Vec3{0, 0, 0}, 0.0f,
                                   1.0f, 1.0f);
}

}  // namespace

TEST(PropCollision, AnUnturnedPropKeepsItsOutlineRoundedAtItsPosition) {
    PropCollisionBuilder builder;
    PropOutlinePoint point = OutlinePoint(3.4f, -2.6f);
    point.z = 5.0f;
    // False because the outline has ground points only and takes no global layer. The sums 103.4
    // and 197.4 are rounded, while z is just -10 + 5.
    EXPECT_FALSE(PropCollisionAddOutline(&builder, 0, 1, &point, Vec3{100, 200, -10}, 0.0f, 1.0f, 1.0f));
    ASSERT_EQ(builder.groundPoints.Count(), 1u);
    EXPECT_EQ(builder.groundPoints[0].x, 103.0f);
    EXPECT_EQ(builder.groundPoints[0].y, 197.0f);
    EXPECT_EQ(builder.groundPoints[0].z, -5.0f);
}

TEST(PropCollision, TheForwardAxisTurnsAndTheScaleGrowsTheOutline) {
    // Forward (1, 0): the model's +y runs along world +x, its +x along world -y.
    PropCollisionBuilder builder;
    PropOutlinePoint point = OutlinePoint(10.0f, 4.0f);
    // With forward (1, 0) and scale 2, x is 2 * 4 = 8 and y is 2 * -10 = -20.
    PropCollisionAddOutline(&builder, 0, 1, &point, Vec3{0, 0, 0}, 1.0f, 0.0f, 2.0f);
    ASSERT_EQ(builder.groundPoints.Count(), 1u);
    EXPECT_EQ(builder.groundPoints[0].x, 8.0f);
    EXPECT_EQ(builder.groundPoints[0].y, -20.0f);
}

TEST(PropCollision, MiddlePointsNearTheLineOfTheirNeighboursAreDropped) {
    struct Case {
        const char* name;
        std::vector<PropOutlinePoint> points;
        size_t kept;
    };
    // The cases vary the same line from (0, 0) to (10, 0). Where the middle point differs in
    // flags, layer or portal it lies exactly on the line, so only that difference can keep it.
    const Case cases[] = {
        {"collinear", {OutlinePoint(0, 0), OutlinePoint(5, 0), OutlinePoint(10, 0)}, 2},
        {"1.9 off", {OutlinePoint(0, 0), OutlinePoint(5, 1.9f), OutlinePoint(10, 0)}, 2},
        // The fast reciprocal square root errs low by up to 1/256, so 2.0 itself may still merge.
        {"2.05 off", {OutlinePoint(0, 0), OutlinePoint(5, 2.05f), OutlinePoint(10, 0)}, 3},
        {"run", {OutlinePoint(0, 0), OutlinePoint(3, 1), OutlinePoint(6, -1), OutlinePoint(10, 0)}, 2},
        {"other flags", {OutlinePoint(0, 0), OutlinePoint(5, 0, PROP_POINT_DIR_A), OutlinePoint(10, 0)}, 3},
        {"other layer", {OutlinePoint(0, 0), OutlinePoint(5, 0, 0, 1), OutlinePoint(10, 0)}, 3},
        {"other portal", {OutlinePoint(0, 0), OutlinePoint(5, 0, 0, 0, 1), OutlinePoint(10, 0)}, 3},
        {"end in the middle",
         {OutlinePoint(0, 0, PROP_POINT_OPEN), OutlinePoint(5, 0, PROP_POINT_OPEN), OutlinePoint(10, 0)}, 3},
        {"seed anchors nothing", {OutlinePoint(0, 0, PROP_POINT_SEED), OutlinePoint(5, 0, PROP_POINT_SEED),
                                  OutlinePoint(10, 0, PROP_POINT_SEED)}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimplifiedXy(c.points).size(), c.kept) << c.name;
    // The counts alone would not show that the middle point is the one that went.
    EXPECT_EQ(SimplifiedXy(cases[0].points), (std::vector<std::pair<float, float>>{{0, 0}, {10, 0}}));
}

TEST(PropCollision, APointAfterAnEndIsNeverDroppedAsADuplicate) {
    PropCollisionBuilder builder;
    // Seeds anchor no run, so simplification keeps both points; the second is dropped later, as a
    // repeat of the same rounded spot on the same layer.
    AddUnturnedOutline(&builder, 0, {OutlinePoint(1, 1, PROP_POINT_SEED), OutlinePoint(1, 1, PROP_POINT_SEED)});
    EXPECT_EQ(builder.groundPoints.Count(), 1u);
    // The memory of the last point starts afresh with each call, so the first point is added
    // although the builder already holds that spot. The second stays because an end precedes it,
    // which makes 1 + 2 = 3.
    AddUnturnedOutline(&builder, 0, {OutlinePoint(1, 1, PROP_POINT_OPEN), OutlinePoint(1, 1, PROP_POINT_SEED)});
    EXPECT_EQ(builder.groundPoints.Count(), 3u);
}

TEST(PropCollision, LayersAndPortalsAreNumberedAcrossProps) {
    PropCollisionBuilder builder;
    const uint16_t a = 7, b = 9;
    // Takes layers 1 and 2 and portals 1 and 2, the base on which the next prop's numbers are
    // built.
    EXPECT_TRUE(AddUnturnedOutline(&builder, a, {OutlinePoint(0, 0, 0, 1, 1, 2), OutlinePoint(50, 0, 0, 2, 2, 1)}));
    // Its local layers 3, 1, 2 become 5, 3, 4 on top of the two already taken, and its portal 1
    // with target 1 becomes portal 3 with target 3.
    EXPECT_TRUE(AddUnturnedOutline(&builder, b, {OutlinePoint(0, 0, 0, 3, 1, 1), OutlinePoint(50, 0, 0, 1),
                                                 OutlinePoint(90, 0, 0, 2)}));
    EXPECT_EQ(builder.layerCount, 5u);
    // Entry 0 belongs to the ground; after it each prop's index stands once per layer it took.
    EXPECT_EQ(std::vector<uint16_t>(builder.layerProps.begin(), builder.layerProps.end()),
              (std::vector<uint16_t>{0, a, a, b, b, b}));
    EXPECT_EQ(builder.portalCount, 3u);
    ASSERT_EQ(builder.layerPoints.Count(), 5u);
    const uint32_t layers[] = {1, 2, 5, 3, 4};
    const uint16_t portals[] = {1, 2, 3, 0, 0};
    const uint16_t targets[] = {2, 1, 3, 0, 0};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(builder.layerPoints[i].layer, layers[i]) << i;
        EXPECT_EQ(builder.layerPoints[i].portal, portals[i]) << i;
        EXPECT_EQ(builder.layerPoints[i].targetLayer, targets[i]) << i;
        EXPECT_EQ(bool(builder.layerPoints[i].flags & PROP_POINT_PORTAL), portals[i] != 0) << i;
    }
}

TEST(PropCollision, GroundPortalEdgesArePairedButNotAfterTheLastGroundPoint) {
    PropCollisionBuilder builder;
    // The last point carries a portal too, but no point follows it to close an edge.
    EXPECT_FALSE(AddUnturnedOutline(&builder, 0, {OutlinePoint(0, 0, 0, 0, 1), OutlinePoint(40, 0),
                                                  OutlinePoint(40, 40, 0, 0, 2)}));
    TArray<PropCollisionPoint> points;
    TArray<uint16_t> layerProps;
    TArray<PropPortalPoint> portals;
    PropCollisionOutput(builder, &points, &layerProps, &portals);
    EXPECT_EQ(points.Count(), 3u);
    // Without any layer above the ground not even the ground's entry 0 is made.
    EXPECT_EQ(layerProps.Count(), 0u);
    ASSERT_EQ(portals.Count(), 2u);
    EXPECT_EQ(portals[0].x, 0.0f);
    EXPECT_EQ(portals[1].x, 40.0f);
    EXPECT_EQ(portals[1].y, 0.0f);
}

TEST(PropCollision, OutputPutsGroundPointsBeforeLayerPoints) {
    PropCollisionBuilder builder;
    // The prop with layers goes in first, so the order of the output cannot come from the order of
    // the calls.
    AddUnturnedOutline(&builder, 4, {OutlinePoint(0, 0, 0, 1), OutlinePoint(30, 0, 0, 1)});
    AddUnturnedOutline(&builder, 5, {OutlinePoint(60, 0), OutlinePoint(90, 60)});
    TArray<PropCollisionPoint> points;
    TArray<uint16_t> layerProps;
    TArray<PropPortalPoint> portals;
    PropCollisionOutput(builder, &points, &layerProps, &portals);
    ASSERT_EQ(points.Count(), 4u);
    const float xs[] = {60, 90, 0, 30};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(points[i].x, xs[i]) << i;
    // Prop 5 has ground points only and so leaves no entry.
    EXPECT_EQ(std::vector<uint16_t>(layerProps.begin(), layerProps.end()), (std::vector<uint16_t>{0, 4}));
}
