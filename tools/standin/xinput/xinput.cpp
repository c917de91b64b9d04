// A stand-in for the system's XInput library, for tests only: pad 0 plays a script of states that
// the test hands it, one state for each read, then holds the last; pads 1 to 3 are never there.
// Wine has the library but no pads on the test machines.
#include <windows.h>
#include <xinput.h>

#define STANDIN_EXPORT extern "C" __declspec(dllexport)

namespace {

const DWORD MAX_STATES = 64;

XINPUT_STATE s_script[MAX_STATES];
DWORD s_count = 0;
DWORD s_next = 0;

}  // namespace

// From now on pad 0 answers the first `count` (at most 64) of `states` one for each read, then
// the last for every later read; a count of 0 takes the pad away. Answers the count taken.
STANDIN_EXPORT DWORD WINAPI KvStandinXInputPlay(const XINPUT_STATE* states, DWORD count) {
    if (!states || count > MAX_STATES)
        count = 0;
    for (DWORD index = 0; index < count; ++index) {
        s_script[index] = states[index];
        s_script[index].dwPacketNumber = index + 1;
    }
    s_count = count;
    s_next = 0;
    return count;
}

STANDIN_EXPORT DWORD WINAPI XInputGetState(DWORD index, XINPUT_STATE* state) {
    if (index >= XUSER_MAX_COUNT || !state)
        return ERROR_BAD_ARGUMENTS;
    if (index != 0 || !s_count)
        return ERROR_DEVICE_NOT_CONNECTED;
    DWORD at = s_next < s_count ? s_next++ : s_count - 1;
    *state = s_script[at];
    return ERROR_SUCCESS;
}
