#include "ui/uiapi.h"

#include "base/rtl/log.h"

namespace {

const UiPrefMapping UI_IDENTITY_MAPPING[] = {{0, 0}};

}  // namespace

void UiGetPrefMappingTable(uint32_t pref, const UiPrefMapping** table, uint32_t* tableSize) {
    LogMsg(0, "UiGetPrefMappingTable (interim) %u", pref);
    *table = UI_IDENTITY_MAPPING;
    *tableSize = 1;
}
