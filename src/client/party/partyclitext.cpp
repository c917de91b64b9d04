// The party texts: the coded text of a refusal or answer code and of the notices of the second
// table (partycliint.h).
#include <iterator>

#include "client/mission/missioncli.h"
#include "client/party/partycliint.h"
#include "engine/const/constmission.h"
#include "engine/text/text.h"

namespace {

const TextId CODE_TEXTS[PARTY_CODES] = {
    59896, 63117, TEXTSTRS, 2582,  2583,  2584,     62668, 55090, 55091, 2585,  2587,  2588,  2589,     62670,
    2590,  2591,  59836,    59837, 61676, 59897,    64065, 64066, 64067, 61677, 59898, 59838, 59899,    61678,
    59900, 64903, 68607,    80958, 2592,  TEXTSTRS, 2593,  2594,  2595,  2596,  2597,  2598,  TEXTSTRS, TEXTSTRS,
    2599,  2600,  75274,    77637, 2601,  2602,     2603,  2604,  2605,  2606,  2607,  2608,  2609,     2610,
    2611,  2612,  2613,     2614,  2615,  57807,    57808, 2616,  51802, 2617,  51803, 2618,  57809,    2619,
    82876, 83575, 83576,    85987, 88098, 88099,    89153, 89154, 89155, 89156,
};
static_assert(std::size(CODE_TEXTS) == PARTY_CODES, "a text for every code");

const TextId NOTICE_TEXTS[PARTY_NOTICES] = {33746, 2620, 2621, 2622, 2623, 2624, 2625, 51804};

// The text that stands for a code without a text of its own.
const TextId CODE_TEXT_GENERIC = 2599;
const TextId CODE_70_DETAIL = 82779;

enum PartyTextCode : uint32_t {
    CODE_PARTY_LIMITS_A = 46,
    CODE_PARTY_LIMITS_B = 47,
    CODE_PARTY_ROOM = 68,
    CODE_WITH_DETAIL = 70,
};

}  // namespace

const wchar_t* IPartyCodeText(uint32_t code) {
    // Codes from the server beyond the table read as the generic text.
    TextId id = code < PARTY_CODES ? CODE_TEXTS[code] : TEXTSTRS;
    if (id == TEXTSTRS)
        return TextEncode(CODE_TEXT_GENERIC);
    uint32_t mapId = MissionCliGetMapId();
    const ConstMissionClientData* map = mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
    switch (code) {
    case CODE_PARTY_LIMITS_A:
    case CODE_PARTY_LIMITS_B:
        // Without a map the limits are not known: the text goes without them.
        if (map)
            return TextEncodeArgs(id, TEXT_PARAM_NUM1, map->small[4], TEXT_PARAM_NUM2, map->small[5], TEXT_PARAM_END);
        break;
    case CODE_PARTY_ROOM:
        if (map)
            return TextEncodeArgs(id, TEXT_PARAM_NUM1, map->partyMax - map->small[0], TEXT_PARAM_END);
        break;
    case CODE_WITH_DETAIL:
        return TextEncodeArgs(id, TEXT_PARAM_SEG1, TextEncode(CODE_70_DETAIL), TEXT_PARAM_END);
    default:
        break;
    }
    return TextEncode(id);
}

const wchar_t* IPartyNoticeText(uint32_t index) {
    return index < PARTY_NOTICES ? TextEncode(NOTICE_TEXTS[index]) : nullptr;
}
