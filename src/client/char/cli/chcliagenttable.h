// The per-agent states the character client owns (attributes, buffs): one heap record per agent,
// found by a binary search on the agent id. Records stay where they are when others come and go,
// so the interface may hold a pointer into one during a broadcast.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/mem.h"

// Inserts `value` at `index` of `array`, moving the later elements up; answers the new element.
template <class T>
T* ICharCliArrayInsert(TArray<T>& array, uint32_t index, const T& value) {
    array.Add(value);
    array.Move(index + 1, index, array.Count() - 1 - index);
    array[index] = value;
    return &array[index];
}

// Inserts an element in its empty state at `index` of `array`, moving the later elements up; for
// elements that own what they hold and so cannot be copied. Answers the new element.
template <class T>
T* ICharCliArrayInsertEmpty(TArray<T>& array, uint32_t index) {
    array.SetCount(array.Count() + 1);
    array.Move(index + 1, index, array.Count() - 1 - index);
    array[index] = T();
    return &array[index];
}

template <class T>
class TCharCliAgentTable {
public:
    TCharCliAgentTable() = default;
    TCharCliAgentTable(const TCharCliAgentTable&) = delete;
    TCharCliAgentTable& operator=(const TCharCliAgentTable&) = delete;
    ~TCharCliAgentTable() { Clear(); }

    // The state of `agent`, null without one.
    T* Find(uint32_t agent) {
        uint32_t index = 0;
        Slot* slot = ArraySortedFind(m_slots, agent, &index);
        return slot ? slot->state : nullptr;
    }

    // The state of `agent`, made empty when there is none.
    T* Get(uint32_t agent) {
        uint32_t index = 0;
        if (Slot* slot = ArraySortedFind(m_slots, agent, &index))
            return slot->state;
        T* state = MemNewObject<T>(__FILE__, __LINE__);
        ICharCliArrayInsert(m_slots, index, Slot{agent, state});
        return state;
    }

    // Deletes the state of `agent`; nothing without one.
    void Remove(uint32_t agent) {
        uint32_t index = 0;
        if (Slot* slot = ArraySortedFind(m_slots, agent, &index)) {
            MemDeleteObject(slot->state);
            m_slots.DeleteOrdered(index);
        }
    }

    void Clear() {
        for (Slot& slot : m_slots)
            MemDeleteObject(slot.state);
        m_slots.Clear();
    }

    uint32_t Count() const { return m_slots.Count(); }

private:
    struct Slot {
        uint32_t agent;
        T* state;
    };
    TArray<Slot> m_slots{8};
};
