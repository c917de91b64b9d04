// Records of one cache line each, every one starting on a line: the reducer visits its triangles
// anywhere in the mesh, and a record that straddled two lines would cost two misses. The client
// heap aligns blocks to less than a line, so the array is placed inside a block a line longer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
class TMeshLines {
public:
    static constexpr size_t LINE = 64;
    static_assert(sizeof(T) == LINE, "a record fills one line");

    // `count` copies of `value`; the block is kept when it is large enough already.
    void Assign(uint32_t count, const T& value) {
        if (m_block.size() < size_t(count) * LINE + LINE)
            m_block.resize(size_t(count) * LINE + LINE);
        uintptr_t start = (reinterpret_cast<uintptr_t>(m_block.data()) + LINE - 1) & ~uintptr_t(LINE - 1);
        m_first = reinterpret_cast<T*>(start);
        m_count = count;
        std::fill(m_first, m_first + count, value);
    }

    uint32_t Count() const { return m_count; }
    T& operator[](uint32_t i) { return m_first[i]; }
    const T& operator[](uint32_t i) const { return m_first[i]; }

private:
    std::vector<uint8_t> m_block;
    T* m_first = nullptr;
    uint32_t m_count = 0;
};
