// The character data helpers (chardata.h).
#include "client/char/chardata.h"

#include <cmath>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"

namespace {

struct AppearanceSlot {
    uint32_t slot;
    uint32_t shift;
    uint32_t bits;
};

// The eight fields tile the word: sex at bit 0, profession at 20, race at the top.
const AppearanceSlot s_appearanceSlot[] = {
    {0, 15, 5}, {1, 10, 5}, {2, 24, 6}, {3, 20, 4}, {4, 30, 2}, {5, 1, 4}, {6, 0, 1}, {7, 5, 5},
};
static_assert(std::size(s_appearanceSlot) == CHAR_APPEARANCES, "one row per appearance slot");

// Points from level n to n + 1; nothing raises the top level.
const uint32_t s_attribPoints[] = {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, 0xFFFFFFFF};
static_assert(std::size(s_attribPoints) == CHAR_ATTRIB_LEVELS, "one cost per attribute level");

const uint32_t s_skillPrice[] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                 300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};

// From this step on every step costs the same; below it the curve is quadratic.
const uint32_t EXPERIENCE_LINEAR_STEP = 22;
const uint32_t EXPERIENCE_LINEAR_FROM = 182600;
const uint64_t EXPERIENCE_STEP_COST = 15000;
const uint64_t EXPERIENCE_LINEAR_OFFSET = 147400;

const AppearanceSlot& Slot(uint32_t slot) {
    ASSERT(slot < std::size(s_appearanceSlot));
    const AppearanceSlot& data = s_appearanceSlot[slot];
    ASSERT(data.slot == slot);
    return data;
}

uint32_t Mask(uint32_t bits) {
    return (1u << bits) - 1;
}

// The requirement in 64 bits: the linear part passes 2^32 before the step count does.
uint64_t Requirement(uint64_t step) {
    if (step < EXPERIENCE_LINEAR_STEP)
        return (300 * step + 1700) * step;
    return EXPERIENCE_STEP_COST * step - EXPERIENCE_LINEAR_OFFSET;
}

uint32_t Saturate(uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value);
}

}  // namespace

uint32_t CharDataAppearancePack(uint32_t slot, uint32_t value) {
    const AppearanceSlot& data = Slot(slot);
    return (value & Mask(data.bits)) << data.shift;
}

uint32_t CharDataAppearanceUnpack(uint32_t slot, uint32_t appearance) {
    const AppearanceSlot& data = Slot(slot);
    return (appearance >> data.shift) & Mask(data.bits);
}

uint32_t CharDataAttribGetPointsPrev(uint32_t level) {
    ASSERT(level < std::size(s_attribPoints));
    return level ? s_attribPoints[level - 1] : 0;
}

uint32_t CharDataAttribGetPointsNext(uint32_t level) {
    ASSERT(level < std::size(s_attribPoints));
    return s_attribPoints[level];
}

uint32_t CharDataExperienceGetSkillRequirement(uint32_t step) {
    return Saturate(Requirement(step));
}

void CharDataExperienceGetRange(uint32_t experience, uint32_t* low, uint32_t* high) {
    ASSERT(low && high);
    uint64_t step;
    if (experience >= EXPERIENCE_LINEAR_FROM) {
        step = (uint64_t(experience) + EXPERIENCE_LINEAR_OFFSET) / EXPERIENCE_STEP_COST;
    } else {
        // Inverts the quadratic part; the correction below absorbs the rounding.
        float root = float(std::sqrt(double(experience) * 1200.0 + 2890000.0) - 1700.0);
        step = MathRoundToUnsigned(root) / 600;
        if (experience < Requirement(step))
            --step;
        else if (experience >= Requirement(step + 1))
            ++step;
    }
    ASSERT_MSG(experience >= Requirement(step), "experience >= CharDataExperienceGetSkillRequirement(skills)");
    *low = uint32_t(Requirement(step));
    *high = Saturate(Requirement(step + 1));
}

uint32_t CharDataGetSkillPrice(uint32_t index) {
    if (index >= std::size(s_skillPrice))
        index = uint32_t(std::size(s_skillPrice)) - 1;
    return s_skillPrice[index];
}
