// The reducer's corners at each vertex, each vertex's in the order they came to it, kept in runs of
// one pool: a walk around a vertex reads one stretch of memory instead of following a link per
// corner, and the loads of the triangles it visits no longer wait on each other. A run that
// outgrows its room moves to the end of the pool; when the pool is spent every run is packed
// afresh. Nothing is allocated per corner or per move.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/rtl/assertion.h"

class CMeshCornerLists {
public:
    // Empties every list and lays out the pool for `vertexCount` vertices, vertex v expecting
    // `counts[v]` corners before any moves.
    void Reset(uint32_t vertexCount, const uint32_t* counts) {
        m_runs.resize(vertexCount);
        uint32_t end = 0;
        for (uint32_t v = 0; v < vertexCount; ++v) {
            m_runs[v] = {end, 0, Room(counts[v])};
            end += m_runs[v].room;
        }
        m_end = end;
        // Moves grow the runs of the vertices that stay; half as much again spares most packings.
        size_t size = size_t(end) + end / 2;
        if (m_pool.size() < size)
            m_pool.resize(size);
    }

    uint32_t Count(uint32_t v) const { return m_runs[v].count; }
    // Starts loading where v's run is kept.
    void PrefetchRun(uint32_t v) const { __builtin_prefetch(&m_runs[v]); }
    // The corners of v in order; valid until the next change to any list.
    const uint32_t* Begin(uint32_t v) const { return m_pool.data() + m_runs[v].first; }

    void Append(uint32_t v, uint32_t corner) {
        MakeRoom(v, m_runs[v].count + 1);
        m_pool[m_runs[v].first + m_runs[v].count++] = corner;
    }

    // Takes `corner`, which v holds, out of v's list; the others keep their order.
    void Remove(uint32_t v, uint32_t corner) {
        Run& run = m_runs[v];
        uint32_t* first = m_pool.data() + run.first;
        uint32_t* at = std::find(first, first + run.count, corner);
        ASSERT_MSG(at != first + run.count, "corner in its vertex's list");
        std::copy(at + 1, first + run.count, at);
        --run.count;
    }

    // Moves every corner of `from` to the end of `to`'s list, in their order; `from` is left empty.
    void MoveAll(uint32_t from, uint32_t to) {
        uint32_t moved = m_runs[from].count;
        if (!moved || from == to)
            return;
        MakeRoom(to, m_runs[to].count + moved);
        const uint32_t* source = m_pool.data() + m_runs[from].first;
        std::copy(source, source + moved, m_pool.data() + m_runs[to].first + m_runs[to].count);
        m_runs[to].count += moved;
        m_runs[from].count = 0;
    }

private:
    struct Run {
        uint32_t first;
        uint32_t count;
        uint32_t room;
    };

    static uint32_t Room(uint32_t count) { return count + count / 2 + 2; }

    void MakeRoom(uint32_t v, uint32_t needed) {
        if (needed <= m_runs[v].room)
            return;
        uint32_t room = Room(needed);
        if (m_end + size_t(room) > m_pool.size()) {
            Pack(v, room);
            return;
        }
        Run& run = m_runs[v];
        std::copy(m_pool.begin() + run.first, m_pool.begin() + run.first + run.count, m_pool.begin() + m_end);
        run.first = m_end;
        run.room = room;
        m_end += room;
    }

    // Copies every run but v's to the front of a fresh pool, each with room to grow, v's last
    // with `room`: the corners that runs left behind when they moved are dropped.
    void Pack(uint32_t v, uint32_t room) {
        size_t packed = room;
        for (const Run& run : m_runs)
            packed += Room(run.count);
        if (m_spare.size() < 2 * packed)
            m_spare.resize(2 * packed);
        uint32_t end = 0;
        for (uint32_t u = 0; u < m_runs.size(); ++u) {
            if (u == v)
                continue;
            Run& run = m_runs[u];
            std::copy(m_pool.begin() + run.first, m_pool.begin() + run.first + run.count, m_spare.begin() + end);
            run.first = end;
            run.room = Room(run.count);
            end += run.room;
        }
        Run& grown = m_runs[v];
        std::copy(m_pool.begin() + grown.first, m_pool.begin() + grown.first + grown.count, m_spare.begin() + end);
        grown.first = end;
        grown.room = room;
        m_end = end + room;
        m_pool.swap(m_spare);
    }

    std::vector<Run> m_runs;
    std::vector<uint32_t> m_pool;
    std::vector<uint32_t> m_spare;  // the pool's next home when it is packed
    uint32_t m_end = 0;             // where the next moved run goes
};
