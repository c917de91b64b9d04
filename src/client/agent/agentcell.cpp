// The cell map of each world (agentint.h): which agents touch which 2048-unit cell, so that the
// contact checks ask only the agents near one instead of all.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/agent/agentint.h"

namespace {

// An exact power of two, so multiplying by it scales a coordinate to cells without rounding error.
const float CELL_SCALE = 0.00048828125f;  // 1 / CELL_SIZE

// The empty test comes first because an inverted span, cast to unsigned, would wrap into a huge
// count.
uint32_t CellCount(const AgentCellRect& dims) {
    if (AgentCellRectIsEmpty(dims))
        return 0;
    return uint32_t(dims.x1 - dims.x0) * uint32_t(dims.y1 - dims.y0);
}

// Row by row from the grid's low corner, which may be negative: in a grid of -1..3 on both axes,
// cell (0, 1) is 2 * 4 + 1 = 9. The cell must lie inside the grid.
uint32_t CellIndex(const AgentCellMap& map, int x, int y) {
    const AgentCellRect& d = map.m_dims;
    return uint32_t(y - d.y0) * uint32_t(d.x1 - d.x0) + uint32_t(x - d.x0);
}

// High borders are exclusive, so they may equal the grid's own.
void AssertInGrid(const AgentCellMap& map, const AgentCellRect& rect) {
    ASSERT_MSG(rect.x1 >= rect.x0, "rect.x1 >= rect.x0");
    ASSERT_MSG(rect.y1 >= rect.y0, "rect.y1 >= rect.y0");
    ASSERT_MSG(rect.x0 >= map.m_dims.x0, "rect.x0 >= m_dims.x0");
    ASSERT_MSG(rect.y0 >= map.m_dims.y0, "rect.y0 >= m_dims.y0");
    ASSERT_MSG(rect.x1 <= map.m_dims.x1, "rect.x1 <= m_dims.x1");
    ASSERT_MSG(rect.y1 <= map.m_dims.y1, "rect.y1 <= m_dims.y1");
}

// Adds or removes `agent` in every cell of `rect`. An empty rectangle touches no cell, wherever
// it lies: an agent that was never filed has one outside any grid.
void FileAgent(AgentCellMap* map, uint32_t link, const AgentCellRect& rect, AgentId agent, bool add) {
    ASSERT(link < LINKS);
    if (AgentCellRectIsEmpty(rect))
        return;
    AssertInGrid(*map, rect);
    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x) {
            TBitArray* cell = &map->cells[link][CellIndex(*map, x, y)];
            if (add)
                BitArraySet(cell, agent);
            else
                BitArrayClear(cell, agent);
        }
    }
}

// A rectangle wholly outside the grid collapses onto its border and becomes empty: 5..7 in a grid
// of -1..3 gives 3..3, so the agent is filed nowhere.
AgentCellRect Clamp(const AgentCellMap& map, AgentCellRect rect) {
    ASSERT_MSG(rect.x1 >= rect.x0, "rect->x1 >= rect->x0");
    ASSERT_MSG(rect.y1 >= rect.y0, "rect->y1 >= rect->y0");
    const AgentCellRect& d = map.m_dims;
    rect.x0 = std::clamp(rect.x0, d.x0, d.x1);
    rect.x1 = std::clamp(rect.x1, d.x0, d.x1);
    rect.y0 = std::clamp(rect.y0, d.y0, d.y1);
    rect.y1 = std::clamp(rect.y1, d.y0, d.y1);
    return rect;
}

// Keeps the clamped rectangle in the agent, so that the next change clears exactly the bits set
// here. Returns 1 when the stored corners changed.
int Update(AgentCellMap* map, uint32_t link, CAgent* agent, const AgentCellRect& rect) {
    AgentCellRect clamped = Clamp(*map, rect);
    AgentCellRect& stored = agent->m_cellRect[link];
    if (AgentCellRectEquals(clamped, stored))
        return 0;
    FileAgent(map, link, stored, agent->agent, false);
    FileAgent(map, link, clamped, agent->agent, true);
    stored = clamped;
    return 1;
}

// The distance from the leading edge of the square of half side `radius` around `position` to the
// far border of `rect` along the axis, in the direction of `w`.
float DistanceToBorder(float position, float radius, int16_t low, int16_t high, float w) {
    if (w > 0)
        return float(high) * CELL_SIZE - (position + radius);
    return position - radius - float(low) * CELL_SIZE;
}

}  // namespace

bool AgentCellRectIsEmpty(const AgentCellRect& rect) {
    return rect.x1 <= rect.x0 || rect.y1 <= rect.y0;
}

bool AgentCellRectEquals(const AgentCellRect& a, const AgentCellRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The agents' stored rectangles are not adjusted, and cell indexes depend on the dimensions, so
// agents should be unfiled before the grid changes.
void IAgentCellSetDims(AgentCellMap* map, const AgentCellRect& dims) {
    uint32_t count = CellCount(dims);
    map->m_dims = dims;
    for (uint32_t link = 0; link < LINKS; ++link)
        map->cells[link].SetCount(count);
}

// Both borders count as inside, unlike the half-open cell rectangles.
bool IAgentCellPointInside(const AgentCellMap& map, const AgentPoint& point) {
    const AgentCellRect& d = map.m_dims;
    return point.position.x >= float(d.x0) * CELL_SIZE && point.position.x <= float(d.x1) * CELL_SIZE &&
           point.position.y >= float(d.y0) * CELL_SIZE && point.position.y <= float(d.y1) * CELL_SIZE;
}

// The ceil - 1 and floor + 1 also take in a cell that is merely touched. Position 2000 with radius
// 48 spans 1952..2048 and gives 0..2, cells 0 and 1.
AgentCellRect IAgentCellRectOf(const Vec2& position, float radius) {
    AgentCellRect rect;
    rect.x0 = int16_t(MathCeilToInt((position.x - radius) * CELL_SCALE) - 1);
    rect.y0 = int16_t(MathCeilToInt((position.y - radius) * CELL_SCALE) - 1);
    rect.x1 = int16_t(MathFloorToInt((position.x + radius) * CELL_SCALE) + 1);
    rect.y1 = int16_t(MathFloorToInt((position.y + radius) * CELL_SCALE) + 1);
    return rect;
}

// Yields candidates by cell, not by distance; an agent filed in several cells is still one bit.
// `out` is emptied even when the rectangle is empty.
void IAgentCellCollect(const AgentCellMap& map, uint32_t link, AgentCellRect rect, TBitArray* out) {
    ASSERT(link < LINKS);
    out->SetCount(0);
    if (AgentCellRectIsEmpty(rect))
        return;
    rect = Clamp(map, rect);
    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x)
            BitArrayOr(out, map.cells[link][CellIndex(map, x, y)]);
    }
}

// Refiles the agent for `point` and sets when it must be refiled because its motion may carry it
// over a cell border. An agent without a valid point or outside the world ends up in no cell and
// with no event.
int IAgentCellRecompute(CAgent* agent, uint32_t time, const AgentPoint& point) {
    AgentContext* context = IAgentContextGet();
    AgentCellMap* map = &context->world[agent->m_world].cellMap;
    agent->m_timeCellEvent = 0;
    // A spacing radius of 56 and a bounding radius of 20 give 28 + 20 = 48.
    float rc = 0.5f * context->def[agent->agentDef].radius + agent->m_boundingRadius;
    float ro = rc;
    bool invisible = (agent->m_flags & AGENT_FLAG_INVISIBLE) != 0;
    bool placed = AgentPointIsValid(point) && agent->IsInWorld();
    AgentCellRect contact = {0, 0, 0, 0};
    AgentCellRect observer = {0, 0, 0, 0};
    if (placed) {
        observer = IAgentCellRectOf(point.position, ro);
        // An invisible agent keeps an empty contact rectangle, so contact lookups miss it while it
        // still observes.
        if (!invisible)
            contact = IAgentCellRectOf(point.position, rc);
    }
    int changed = Update(map, LINK_CONTACT, agent, contact);
    changed |= Update(map, LINK_OBSERVER, agent, observer);
    if (!placed)
        return changed;

    // Caps the wait, so a moving agent is looked at again even when the border is far off.
    float ms = float(AGENT_MAX_DELAY_MS);
    const float position[2] = {point.position.x, point.position.y};
    const float velocity[2] = {agent->m_velocity.x, agent->m_velocity.y};
    const int16_t contactLow[2] = {contact.x0, contact.y0}, contactHigh[2] = {contact.x1, contact.y1};
    const int16_t observerLow[2] = {observer.x0, observer.y0}, observerHigh[2] = {observer.x1, observer.y1};
    bool anyAxis = false;
    for (int axis = 0; axis < 2; ++axis) {
        float w = velocity[axis];
        if (w == 0)
            continue;
        // Infinity leaves the choice to the observer border.
        float dc = invisible ? HUGE_VALF
                             : DistanceToBorder(position[axis], rc, contactLow[axis], contactHigh[axis], w);
        float dv = DistanceToBorder(position[axis], ro, observerLow[axis], observerHigh[axis], w);
        float d = std::max(std::min(dc, dv), 0.0f);
        // At x 1000, radius 48 and 200 units per second, the border at 2048 is 1000 units off:
        // 5000 ms. The cap keeps a tiny velocity from overflowing the integer conversion.
        float crossing = std::min(d * 1000.0f / std::fabs(w), 60000.0f);
        uint32_t axisMs = MathCeilToUnsigned(crossing);
        // At least 1 ms, so the event falls after `time`.
        ms = std::min(ms, float(axisMs ? axisMs : 1));
        anyAxis = true;
    }
    if (anyAxis) {
        uint32_t due = time + uint32_t(ms);
        // The clock wraps, and a due time of 0 would read as no event.
        agent->m_timeCellEvent = due ? due : 1;
    }
    return changed;
}

// Filing under an empty rectangle clears the agent's bits; a repeated call changes nothing.
void IAgentCellRemoveAll(AgentCellMap* map, CAgent* agent) {
    for (uint32_t link = 0; link < LINKS; ++link)
        Update(map, link, agent, {0, 0, 0, 0});
}
