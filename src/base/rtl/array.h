// The array side of the program's containers: the growable TArray with its growth rule, the
// exactly sized TFArray, and binary search over sorted arrays. Arrays lock nothing: whoever owns
// one holds the lock that guards it. Every precondition is a fatal assertion.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

// The growth rule: the allocation for `count` elements when `alloc` are allocated and `count`
// exceeds it. Small arrays double, large ones grow by `*chunk`, which doubles once the array
// holds sixteen chunks.
uint32_t ArrayCalcAlloc(uint32_t count, uint32_t alloc, uint32_t* chunk);

// Resizes a block of plain elements to `bytes`, keeping its first `keepBytes`: in place when the
// heap can, else into a new block, the old one freed. 0 bytes frees the block and answers null.
void* ArrayRealloc(void* block, size_t bytes, size_t keepBytes);

// Where blocks of object elements come from when they cannot be resized in place.
void* ArrayAllocObjects(size_t bytes);

// Storage and element operations shared by TArray and TFArray; they differ in how they grow.
template <class T>
class TArrayBase {
public:
    TArrayBase() = default;
    TArrayBase(const TArrayBase&) = delete;
    TArrayBase& operator=(const TArrayBase&) = delete;
    ~TArrayBase() { Clear(); }

    T& operator[](uint32_t index) {
        ASSERT(index < m_count);
        return m_data[index];
    }
    const T& operator[](uint32_t index) const {
        ASSERT(index < m_count);
        return m_data[index];
    }

    uint32_t Count() const { return m_count; }
    uint32_t Alloc() const { return m_alloc; }
    size_t Bytes() const { return size_t(m_count) * sizeof(T); }
    T* Ptr() { return m_data; }
    const T* Ptr() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // The last element; the array must not be empty.
    T& Top() {
        ASSERT(m_count);
        return m_data[m_count - 1];
    }

    // Removes and returns the last element; the array must not be empty.
    T Pop() {
        ASSERT(this->m_count);
        T value = std::move(m_data[m_count - 1]);
        DestroyRange(m_count - 1, 1);
        --m_count;
        return value;
    }

    // Sets the allocation to exactly `alloc` elements (dropping any beyond it), then the count.
    void SetAlloc(uint32_t alloc, uint32_t count) {
        ASSERT(count <= alloc);
        Reallocate(alloc);
        SetCountWithin(count);
    }

    // Removes the element at `index`, moving the later ones down.
    void DeleteOrdered(uint32_t index) {
        ASSERT(index < this->m_count);
        MoveElements(index, index + 1, m_count - index - 1);
        DestroyRange(m_count - 1, 1);
        --m_count;
    }

    // Removes the element at `index` by moving the last one into its place.
    void DeleteUnordered(uint32_t index) {
        ASSERT(index < this->m_count);
        if (index != m_count - 1)
            m_data[index] = std::move(m_data[m_count - 1]);
        DestroyRange(m_count - 1, 1);
        --m_count;
    }

    // Returns `count` elements from `index` on to their empty state.
    void ZeroRange(uint32_t index, uint32_t count) {
        ASSERT_MSG(uint64_t(index) + count <= m_count, "index + count <= m_count");
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memset(static_cast<void*>(m_data + index), 0, size_t(count) * sizeof(T));
        } else {
            DestroyRange(index, count);
            for (uint32_t i = index; i < index + count; ++i)
                new (m_data + i) T();
        }
    }

    // Moves the run of `count` elements at `sourceIndex` to `destIndex`; the runs may overlap.
    void Move(uint32_t destIndex, uint32_t sourceIndex, uint32_t count) {
        ASSERT_MSG(uint64_t(destIndex) + count <= this->m_count, "destIndex + count <= this->m_count");
        ASSERT_MSG(uint64_t(sourceIndex) + count <= this->m_count, "sourceIndex + count <= this->m_count");
        MoveElements(destIndex, sourceIndex, count);
    }

    // Frees the block; the array keeps only its growth chunk.
    void Clear() {
        DestroyRange(0, m_count);
        MemFree(m_data);
        m_data = nullptr;
        m_alloc = 0;
        m_count = 0;
    }

protected:
    static size_t BytesFor(uint32_t count) {
        // Sizes beyond the heap's limit go through as the limit, so that the heap's own check fails.
        uint64_t bytes = uint64_t(count) * sizeof(T);
        return bytes < MAX_ALLOC ? size_t(bytes) : MAX_ALLOC;
    }

    void Reallocate(uint32_t alloc) {
        if (alloc < m_count) {
            DestroyRange(alloc, m_count - alloc);
            m_count = alloc;
        }
        if constexpr (std::is_trivially_copyable_v<T>) {
            m_data = static_cast<T*>(ArrayRealloc(m_data, BytesFor(alloc), BytesFor(m_count)));
        } else if (alloc == 0) {
            MemFree(m_data);
            m_data = nullptr;
        } else if (!m_data || !MemRealloc(m_data, BytesFor(alloc), MEM_IN_PLACE, __FILE__, __LINE__)) {
            T* moved = static_cast<T*>(ArrayAllocObjects(BytesFor(alloc)));
            for (uint32_t i = 0; i < m_count; ++i) {
                new (moved + i) T(std::move(m_data[i]));
                m_data[i].~T();
            }
            MemFree(m_data);
            m_data = moved;
        }
        m_alloc = alloc;
    }

    // Sets the count to at most the allocation, constructing or destroying object elements.
    void SetCountWithin(uint32_t count) {
        ASSERT(m_alloc >= count);
        if constexpr (!std::is_trivially_copyable_v<T>) {
            if (count < m_count)
                DestroyRange(count, m_count - count);
            for (uint32_t i = m_count; i < count; ++i)
                new (m_data + i) T();
        }
        m_count = count;
    }

    void DestroyRange(uint32_t index, uint32_t count) {
        if constexpr (!std::is_trivially_copyable_v<T>) {
            for (uint32_t i = index + count; i-- > index;)
                m_data[i].~T();
        } else {
            (void)index;
            (void)count;
        }
    }

    void MoveElements(uint32_t destIndex, uint32_t sourceIndex, uint32_t count) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(m_data + destIndex), m_data + sourceIndex, size_t(count) * sizeof(T));
        } else if (destIndex < sourceIndex) {
            for (uint32_t i = 0; i < count; ++i)
                m_data[destIndex + i] = std::move(m_data[sourceIndex + i]);
        } else {
            for (uint32_t i = count; i-- > 0;)
                m_data[destIndex + i] = std::move(m_data[sourceIndex + i]);
        }
    }

    T* m_data = nullptr;
    uint32_t m_alloc = 0;
    uint32_t m_count = 0;
};

// Growable array; its allocation follows the growth rule with chunk `m_chunk`.
template <class T>
class TArray : public TArrayBase<T> {
public:
    static const uint32_t ARRAY_DEFAULT_CHUNK = 64;

    TArray() = default;
    explicit TArray(uint32_t chunk) : m_chunk(chunk) {}

    // A copy allocated for exactly the source's elements, with the same chunk.
    TArray(const TArray& source) : m_chunk(source.m_chunk) {
        this->Reallocate(source.m_count);
        AppendCopies(source.m_data, source.m_count);
    }
    TArray& operator=(const TArray& source) {
        if (this != &source)
            Set(source.m_data, source.m_count);
        return *this;
    }

    uint32_t Chunk() const { return m_chunk; }
    void SetChunk(uint32_t chunk) { m_chunk = chunk; }

    // Sets the number of elements in use, growing the allocation by the growth rule; shrinking keeps it.
    void SetCount(uint32_t count) {
        if (count > this->m_alloc)
            this->Reallocate(ArrayCalcAlloc(count, this->m_alloc, &m_chunk));
        this->SetCountWithin(count);
    }

    // Appends `value`, which may be an element of this array, and returns its index.
    uint32_t Add(const T& value) { return AddRange(&value, 1); }

    // Appends `count` elements copied from `source`, which may be elements of this array; returns
    // the index of the first.
    uint32_t AddRange(const T* source, uint32_t count) {
        uint32_t index = this->m_count;
        // Growing moves the block: a source inside it is found again where it moved to.
        uintptr_t at = reinterpret_cast<uintptr_t>(source);
        uintptr_t begin = reinterpret_cast<uintptr_t>(this->m_data);
        bool inside = count && at >= begin && at < begin + this->Bytes();
        ASSERT_MSG(!inside || (at - begin) / sizeof(T) + count <= this->m_count, "source + count <= end()");
        size_t offset = inside ? (at - begin) / sizeof(T) : 0;
        Reserve(count);
        AppendCopies(inside ? this->m_data + offset : source, count);
        return index;
    }

    // Replaces the contents with `count` elements copied from `source`.
    void Set(const T* source, uint32_t count) {
        this->DestroyRange(0, this->m_count);
        this->m_count = 0;
        AddRange(source, count);
    }

private:
    void Reserve(uint32_t more) {
        ASSERT_MSG(uint64_t(this->m_count) + more <= UINT32_MAX, "m_count + more <= UINT32_MAX");
        uint32_t count = this->m_count + more;
        if (count > this->m_alloc)
            this->Reallocate(ArrayCalcAlloc(count, this->m_alloc, &m_chunk));
    }

    void AppendCopies(const T* source, uint32_t count) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (count)
                std::memcpy(static_cast<void*>(this->m_data + this->m_count), source, size_t(count) * sizeof(T));
        } else {
            for (uint32_t i = 0; i < count; ++i)
                new (this->m_data + this->m_count + i) T(source[i]);
        }
        this->m_count += count;
    }

    uint32_t m_chunk = ARRAY_DEFAULT_CHUNK;
};

// Array whose allocation is always set exactly by its owner.
template <class T>
class TFArray : public TArrayBase<T> {
public:
    // Sets the number of elements in use; growing allocates exactly that many.
    void SetCount(uint32_t count) {
        if (count > this->m_alloc)
            this->Reallocate(count);
        this->SetCountWithin(count);
    }
};

// Binary search over an array sorted by an unsigned 32-bit key, the first field of each element.
// Stores in `*outIndex` the index of the first element whose key is not below `key` (the count
// when there is none) and answers that element when its key equals `key`, else null.
template <class T>
T* ArraySortedFind(TArrayBase<T>& array, uint32_t key, uint32_t* outIndex) {
    static_assert(std::is_standard_layout_v<T>, "the key must be the element's first field");
    static_assert(sizeof(T) >= sizeof(uint32_t), "the key must be the element's first field");
    uint32_t low = 0;
    uint32_t high = array.Count();
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        uint32_t middleKey;
        std::memcpy(&middleKey, &array[middle], sizeof(middleKey));
        if (middleKey < key)
            low = middle + 1;
        else
            high = middle;
    }
    *outIndex = low;
    if (low == array.Count())
        return nullptr;
    uint32_t foundKey;
    std::memcpy(&foundKey, &array[low], sizeof(foundKey));
    return foundKey == key ? &array[low] : nullptr;
}

// A key with its value, the element of the commonest sorted arrays.
struct ArraySortedEntry {
    uint32_t key;
    uint32_t value;
};

// ArraySortedFind over sorted unsigned 32-bit elements.
inline uint32_t* ArraySortedFind4(TArrayBase<uint32_t>& array, uint32_t key, uint32_t* outIndex) {
    return ArraySortedFind(array, key, outIndex);
}
