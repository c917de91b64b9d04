// The countdowns of uicountdown.h.
#include "ui/uicountdown.h"

#include <cstdlib>
#include <iterator>

#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/text/text.h"

namespace {

// "%str1%:%str2%": minutes and seconds.
const TextId COUNTDOWN_TEXT = 1130;
const int32_t SECONDS_PER_MINUTE = 60;

}  // namespace

void TimeCountdownSet(float* counter, int32_t seconds) {
    *counter = float(seconds);
}

// Comparing floors finds a crossing in either direction: -3 plus 0.5 is -2.5, still floor -3, and
// another 0.5 reaches -2 and reports 1.
void TimeCountdownAdd(float* counter, float elapsed, uint32_t* secondChanged) {
    int before = MathFloorToInt(*counter);
    *counter += elapsed;
    *secondChanged = MathFloorToInt(*counter) != before ? 1 : 0;
}

int32_t TimeCountdownGetSeconds(float counter) {
    return MathFloorToInt(counter);
}

const wchar_t* TimeCountdownFormat(float counter) {
    // The floor is taken before the magnitude: -2.5 becomes -3 and shows 3, where the other order
    // would show 2.
    int32_t seconds = std::abs(MathFloorToInt(counter));
    // Room for five digits of minutes and two of seconds, each with the terminator; the remainder
    // is at most 59.
    wchar_t minutesText[6];
    wchar_t secondsText[3];
    StrPrintf(minutesText, std::size(minutesText), L"%02i", seconds / SECONDS_PER_MINUTE);
    StrPrintf(secondsText, std::size(secondsText), L"%02i", seconds % SECONDS_PER_MINUTE);
    return TextEncodeArgs(COUNTDOWN_TEXT, TEXT_PARAM_STR1, minutesText, TEXT_PARAM_STR2, secondsText, TEXT_PARAM_END);
}
