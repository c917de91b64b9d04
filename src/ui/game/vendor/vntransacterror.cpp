// The refusal texts of vntransacterror.h.
#include "ui/game/vendor/vntransacterror.h"

#include <iterator>

#include "ui/game/vendor/vnframe.h"

namespace {

const uint32_t TEXT_REFUSED = 1084;
// The one result whose text differs by service.
const uint32_t RESULT_BY_SERVICE = 2;

// By result code; TEXT_REFUSED where the code has no text of its own.
const uint32_t RESULT_TEXTS[] = {
    TEXT_REFUSED, 58771, TEXT_REFUSED, 1083, TEXT_REFUSED, 1085, 1086, 1088, 1089, 1087,
    1055,         1064,  1035,         TEXT_REFUSED, 1034, 1091, TEXT_REFUSED, 1090, 1092, 1093,
};

}  // namespace

uint32_t VnGetTransactErrorText(uint32_t service, uint32_t result) {
    if (result == RESULT_BY_SERVICE) {
        if (service == CHAR_TRANSACTION_GUILD_REGISTER)
            return 1033;
        if (service == CHAR_TRANSACTION_ACCT_NAME_SET)
            return 58770;
        return TEXT_REFUSED;
    }
    return result < std::size(RESULT_TEXTS) ? RESULT_TEXTS[result] : TEXT_REFUSED;
}
