// The ray cast of mapvisint.h: corner-to-corner line walks from the camera block to the border,
// each keeping its horizon as a sight line that only rises.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/rtl/assertion.h"
#include "engine/map/mapvisint.h"

namespace {

const int32_t LAST_BLOCK = int32_t(MAP_CX) - 1;
// Near an occluder one ray per border block misses the blocks just behind it: a second ray from
// the opposite corner is cast while the first met a hidden block within this many steps.
const float NEAR_OCCLUDER_STEPS = 10.0f;

struct Offset {
    int32_t x;
    int32_t y;
};

// The block whose edge the line has just crossed, relative to the corner reached: after a major
// and after a minor step, for y-major and x-major walks of each direction quadrant.
struct QuadrantOffsets {
    Offset yMajor[2];
    Offset xMajor[2];
};

const QuadrantOffsets RIGHT_DOWN = {{{0, -1}, {-1, 0}}, {{-1, 0}, {-1, 0}}};
const QuadrantOffsets DOWN_LEFT = {{{-1, -1}, {-1, -1}}, {{0, 0}, {-1, -1}}};
const QuadrantOffsets LEFT_UP = {{{-1, 0}, {0, -1}}, {{0, -1}, {0, -1}}};
const QuadrantOffsets UP_RIGHT = {{{0, 0}, {0, 0}}, {{-1, -1}, {0, 0}}};

int32_t Sign(int32_t value) {
    return (value > 0) - (value < 0);
}

const QuadrantOffsets& OffsetsFor(int32_t signX, int32_t signY) {
    if (signX > 0 && signY >= 0)
        return RIGHT_DOWN;
    if (signY > 0 && signX <= 0)
        return DOWN_LEFT;
    if (signX < 0 && signY <= 0)
        return LEFT_UP;
    ASSERT_MSG(signY < 0 && signX >= 0, "dirSign.y < 0 && dirSign.x >= 0");
    return UP_RIGHT;
}

void SetBit(uint32_t* grid, int32_t x, int32_t y) {
    grid[size_t(y) * MAP_CX_DWORDS + (uint32_t(x) >> 5)] |= 1u << (x & 31);
}

class CRayWalk {
public:
    CRayWalk(const MapVisCast& cast, uint32_t* normal, uint32_t* reflect)
        : m_cast(cast), m_normal(normal), m_reflect(reflect) {}

    // Walks from corner `start` to corner `end`, lowering `*firstHidden` to the steps at which a
    // hidden block was met.
    void Walk(int32_t startX, int32_t startY, int32_t endX, int32_t endY, float* firstHidden);

private:
    // Examines the block at the corner plus `offset`; false when the walk stops there.
    bool Examine(const Offset& offset);

    const MapVisCast& m_cast;
    uint32_t* m_normal;
    uint32_t* m_reflect;
    int32_t m_corner[2];
    float m_sight;
    float m_slope;
    float m_steps;
    bool m_reflecting;
    float* m_firstHidden;
    float m_last;
    int32_t m_lastBlock[2];
};

bool CRayWalk::Examine(const Offset& offset) {
    const int32_t x = std::min(m_corner[0] + offset.x, LAST_BLOCK);
    const int32_t y = std::min(m_corner[1] + offset.y, LAST_BLOCK);
    ASSERT(x >= 0 && y >= 0);
    m_lastBlock[0] = x;
    m_lastBlock[1] = y;
    const MapVisCell& cell = m_cast.grid[size_t(y) * MAP_VIS_GRID_STRIDE + x];
    if (m_sight <= cell.top) {
        *m_firstHidden = std::min(*m_firstHidden, m_steps);
        return true;
    }
    if (cell.bottom < m_sight) {
        ASSERT_MSG(m_steps != 0, "steps");
        if (cell.bottom <= m_cast.limit) {
            m_last = cell.bottom;
            return false;
        }
        m_slope = (cell.bottom - m_cast.eye) / m_steps;
        m_sight = cell.bottom;
    }
    if (m_cast.reflectZ <= m_sight)
        m_reflecting = true;
    SetBit(m_normal, x, y);
    if (m_reflecting)
        SetBit(m_reflect, x, y);
    return true;
}

void CRayWalk::Walk(int32_t startX, int32_t startY, int32_t endX, int32_t endY, float* firstHidden) {
    const int32_t delta[2] = {endX - startX, endY - startY};
    const int32_t sign[2] = {Sign(delta[0]), Sign(delta[1])};
    const bool xMajor = std::abs(delta[1]) <= std::abs(delta[0]);
    const uint32_t major = xMajor ? 0 : 1;
    const uint32_t minor = 1 - major;
    const QuadrantOffsets& quadrant = OffsetsFor(sign[0], sign[1]);
    const Offset* offsets = xMajor ? quadrant.xMajor : quadrant.yMajor;
    const int32_t majorExtent = std::abs(delta[major]);
    const int32_t minorExtent = std::abs(delta[minor]);

    m_corner[0] = startX;
    m_corner[1] = startY;
    m_sight = m_cast.eye;
    m_slope = INFINITY;  // a line infinitely low: the first block is always seen
    m_steps = 0;
    m_reflecting = false;
    m_firstHidden = firstHidden;
    m_last = 0;
    int32_t error = 0;
    for (;;) {
        m_corner[major] += sign[major];
        m_sight += m_slope;
        m_steps += 1;
        if (m_sight <= m_cast.limit) {
            m_last = m_sight;
            break;
        }
        if (!Examine(offsets[0]))
            break;
        error += minorExtent;
        if (error >= majorExtent) {
            error -= majorExtent;
            m_corner[minor] += sign[minor];
            if (!Examine(offsets[1]))
                break;
        }
    }
    // A descending line that leaves the map would meet the water beyond it.
    if (m_last == -FLT_MAX && m_slope > 0)
        SetBit(m_reflect, m_lastBlock[0], m_lastBlock[1]);
}

}  // namespace

void IMapVisCastRays(const MapVisCast& cast, uint32_t* normal, uint32_t* reflect) {
    const size_t words = size_t(MAP_CY) * MAP_CX_DWORDS;
    std::memset(normal, 0, words * sizeof(uint32_t));
    std::memset(reflect, 0, words * sizeof(uint32_t));
    CRayWalk walk(cast, normal, reflect);
    const int32_t bx = cast.cameraX;
    const int32_t by = cast.cameraY;
    bool previousNear = false;
    auto visit = [&](int32_t x, int32_t y) {
        const int32_t a = (bx < x || (x == bx && y < by)) ? 1 : 0;
        const int32_t b = (y < by || (y == by && x < bx)) ? 1 : 0;
        float firstHidden = INFINITY;
        walk.Walk(bx - b + 1, by - a + 1, x + b, y + a, &firstHidden);
        const bool near = firstHidden < NEAR_OCCLUDER_STEPS;
        if (near || previousNear)
            walk.Walk(bx + b, by + a, x - b + 1, y - a + 1, &firstHidden);
        previousNear = near;
    };
    // Clockwise round the border from the camera's row on the right edge.
    for (int32_t y = by; y <= LAST_BLOCK; ++y)
        visit(LAST_BLOCK, y);
    for (int32_t x = LAST_BLOCK - 1; x >= 0; --x)
        visit(x, LAST_BLOCK);
    for (int32_t y = LAST_BLOCK - 1; y >= 0; --y)
        visit(0, y);
    for (int32_t x = 1; x <= LAST_BLOCK; ++x)
        visit(x, 0);
    for (int32_t y = 1; y < by; ++y)
        visit(LAST_BLOCK, y);
}
