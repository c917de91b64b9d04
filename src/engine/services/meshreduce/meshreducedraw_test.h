// Numbers drawn from a seed, the same in every run, for the reducer's tests over arbitrary input.
#pragma once

#include <cstdint>

class CMeshTestDraw {
public:
    explicit CMeshTestDraw(uint32_t seed) : m_state(seed) {}

    // A number below `range`.
    uint32_t operator()(uint32_t range) {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % range;
    }

private:
    uint32_t m_state;
};
