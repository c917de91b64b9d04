// The adjacency builder's index of welded positions: cells of a three-dimensional grid, a little
// over four times the weld distance wide, hashed into a power of two of buckets. Every welded
// position within the weld distance of a point lies in a cell that the point's reach overlaps, so
// welding compares a vertex with the positions of at most eight cells, three or four on average,
// instead of all those that share its coordinate sum. A distance the grid cannot hold (zero, tiny,
// huge, not a number) files everything in one cell, which visits every position.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

class CMeshWeldGrid {
public:
    // Empties the grid for `capacity` positions welded within `weldDistance`.
    void Reset(uint32_t capacity, float weldDistance) {
        uint32_t bits = 4;
        while ((1u << bits) < capacity && bits < 24)
            ++bits;
        m_shift = 64 - bits;
        m_buckets.assign(size_t(1) << bits, NONE);
        m_next.clear();
        m_next.reserve(capacity);
        // The squared distances are rounded floats: the reach is a little longer than the weld
        // distance, and the distance's square stays a normal float.
        double distance = std::fabs(double(weldDistance));
        m_spread = distance >= 1e-18 && distance <= 1e18;
        m_reach = distance * 1.001;
        m_cellsPerUnit = 1 / (4 * m_reach);
    }

    // Calls `visit` with every position filed where `p` reaches, and maybe some more, in no
    // particular order. With the grid spread out, a point with a coordinate that is not finite reaches none: its
    // squared distance to anything is infinite or not a number.
    template <class Visit>
    void Near(const float p[3], Visit visit) const {
        int64_t lo[3], hi[3];
        if (!CellsInReach(p, lo, hi))
            return;
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z)
                    for (uint32_t at = m_buckets[Bucket(x, y, z)]; at != NONE; at = m_next[at])
                        visit(at);
    }

    // Files the next position, which lies at `p`; positions are numbered in filing order.
    void File(const float p[3]) {
        uint32_t position = uint32_t(m_next.size());
        m_next.push_back(NONE);
        int64_t cell[3];
        if (!m_spread) {
            cell[0] = cell[1] = cell[2] = 0;
        } else {
            for (int k = 0; k < 3; ++k) {
                if (!std::isfinite(p[k]))
                    return;
                cell[k] = CellOf(double(p[k]));
            }
        }
        uint32_t& bucket = m_buckets[Bucket(cell[0], cell[1], cell[2])];
        m_next[position] = bucket;
        bucket = position;
    }

private:
    static constexpr uint32_t NONE = UINT32_MAX;

    // Clamped so that it converts; clamping keeps neighbouring cells neighbours or one. A point
    // files and reaches through this one rising function of its coordinates, which is all the
    // grid needs: a multiplication and a truncation, no division and no call.
    int64_t CellOf(double x) const {
        double cell = x * m_cellsPerUnit;
        const double LIMIT = 4e18;
        cell = cell < -LIMIT ? -LIMIT : (cell > LIMIT ? LIMIT : cell);
        int64_t whole = int64_t(cell);
        return whole - (double(whole) > cell);
    }

    bool CellsInReach(const float p[3], int64_t lo[3], int64_t hi[3]) const {
        if (!m_spread) {
            for (int k = 0; k < 3; ++k)
                lo[k] = hi[k] = 0;
            return true;
        }
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(p[k]))
                return false;
            lo[k] = CellOf(double(p[k]) - m_reach);
            hi[k] = CellOf(double(p[k]) + m_reach);
        }
        return true;
    }

    uint32_t Bucket(int64_t x, int64_t y, int64_t z) const {
        uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
                     uint64_t(z) * 0x165667B19E3779F9ull;
        return uint32_t((h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull >> m_shift);
    }

    bool m_spread = false;
    double m_reach = 0;
    double m_cellsPerUnit = 0;
    uint32_t m_shift = 0;
    std::vector<uint32_t> m_buckets;
    std::vector<uint32_t> m_next;
};
