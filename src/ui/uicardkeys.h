// Which card the arrow keys of the card-select carousel move to: the next or previous enabled
// card from the current one, wrapping at the row's ends.
#pragma once

#include <cstdint>

// The enabled card after `selection` (forward) or before it among `count` cards, wrapping around;
// with no selection (-1) the search starts from the last card forward and from card 0 backward.
// The current card itself is found again when it is the only enabled one; -1 when none is.
template <typename IsEnabled>
int32_t UiCardKeyStep(uint32_t count, int32_t selection, bool forward, IsEnabled isEnabled) {
    if (!count)
        return -1;
    uint32_t from;
    if (selection >= 0 && uint32_t(selection) < count)
        from = uint32_t(selection);
    else
        from = forward ? count - 1 : 0;
    for (uint32_t step = 1; step <= count; ++step) {
        uint32_t index = forward ? (from + step) % count : (from + count - step % count) % count;
        if (isEnabled(index))
            return int32_t(index);
    }
    return -1;
}
