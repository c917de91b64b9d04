// The ring-buffer queue of pointer-size elements: elements are written at the tail and read at
// the head of one block, wrapping around its end, and the block grows (never shrinks) by a rule
// that doubles small queues and adds 64 elements at a time to larger ones. Queues lock nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

// The allocation a queue of `alloc` elements moves to when `wanted` are asked for, and the growth
// chunk it uses from then on (0 until growth first needs one).
uint32_t FifoCalcAlloc(uint32_t wanted, uint32_t alloc, uint32_t* chunk);

template <class T>
class TFifo {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == sizeof(void*), "pointer-size elements");

public:
    TFifo() = default;
    TFifo(const TFifo&) = delete;
    TFifo& operator=(const TFifo&) = delete;
    ~TFifo() { MemFree(m_buffer); }

    uint32_t Count() const { return m_count; }
    uint32_t Alloc() const { return m_alloc; }

    // Appends `value` at the tail.
    void Push(T value) {
        FifoSetSize(m_count + 1, m_count);
        *m_tail = value;
        if (++m_tail == m_bufferEnd)
            m_tail = m_buffer;
        ++m_count;
    }

    // The oldest element; the queue must not be empty.
    T& Peek() {
        ASSERT(m_count);
        return *m_head;
    }

    // Drops the oldest element; the queue must not be empty.
    void Pop() {
        ASSERT(m_count);
        FifoSetSize(m_alloc, m_count - 1);
    }

    // Grows the block by the growth rule to hold at least `alloc` elements, and drops the oldest
    // elements beyond `count`. A count above the current one is taken as it is (Push raises the
    // count this way after writing the element itself).
    void FifoSetSize(uint32_t alloc, uint32_t count) {
        if (count < m_count) {
            m_head += (m_count - count) % m_alloc;
            if (m_head >= m_bufferEnd)
                m_head -= m_alloc;
        }
        m_count = count;
        uint32_t newAlloc = FifoCalcAlloc(alloc, m_alloc, &m_chunk);
        if (newAlloc != m_alloc)
            Grow(newAlloc);
    }

private:
    void Grow(uint32_t newAlloc) {
        uint32_t oldAlloc = m_alloc;
        uint32_t headIndex = m_buffer ? uint32_t(m_head - m_buffer) : 0;
        bool wrapped = uint64_t(headIndex) + m_count > oldAlloc;
        size_t bytes = size_t(newAlloc) * sizeof(T);
        if (T* grown = static_cast<T*>(MemRealloc(m_buffer, bytes, MEM_IN_PLACE, "p:\\code\\base\\rtl\\fifo.h", 314))) {
            SetBlock(grown, newAlloc);
            if (wrapped) {
                // The part from the head to the old end moves to the new end.
                uint32_t headPart = oldAlloc - headIndex;
                std::memmove(m_buffer + newAlloc - headPart, m_buffer + headIndex, headPart * sizeof(T));
                m_head = m_buffer + newAlloc - headPart;
                m_tail = m_buffer + (headIndex + m_count - oldAlloc);
            } else {
                m_head = m_buffer + headIndex;
                m_tail = m_buffer + (headIndex + m_count) % newAlloc;
            }
            return;
        }
        T* block = static_cast<T*>(MemAlloc(bytes, 0, "p:\\code\\base\\rtl\\fifo.h", 335));
        uint32_t headPart = wrapped ? oldAlloc - headIndex : m_count;
        std::memcpy(block, m_buffer + headIndex, headPart * sizeof(T));
        std::memcpy(block + headPart, m_buffer, (m_count - headPart) * sizeof(T));
        MemFree(m_buffer);
        SetBlock(block, newAlloc);
        m_head = m_buffer;
        m_tail = m_buffer + m_count % newAlloc;
    }

    void SetBlock(T* block, uint32_t alloc) {
        m_buffer = block;
        m_alloc = alloc;
        m_bufferEnd = block + alloc;
    }

    uint32_t m_count = 0;
    uint32_t m_alloc = 0;
    uint32_t m_chunk = 0;
    T* m_buffer = nullptr;
    T* m_tail = nullptr;
    T* m_head = nullptr;
    T* m_bufferEnd = nullptr;
};
