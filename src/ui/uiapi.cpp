// The UI-wide services of uiapi.h.
#include "ui/uiapi.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/url.h"
#include "engine/frame/frame.h"

namespace {

const UiPrefMapping UI_IDENTITY_MAPPING[] = {{0, 0}};

// The international territory, served with the others.
const int32_t UI_TERRITORY_INTERNATIONAL = -2;
const uint32_t UI_TERRITORY_TEXTS[] = {2576, 2580, 2578, 2581, 2579, 2577, 2577};
const uint32_t UI_TERRITORY_TEXT_INTERNATIONAL = 2575;
const uint32_t UI_TERRITORY_TEXT_UNKNOWN = 100298;

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char c = *text >= 'A' && *text <= 'Z' ? char(*text - 'A' + 'a') : *text;
        if (c != *prefix)
            return false;
    }
    return true;
}

// The x flag, respectively whether the y axis is centred, from the distances to both edges and
// the centre.
uint32_t NearerEdge(float low, float high, float centre, bool noCentre, uint32_t lowFlag, uint32_t highFlag) {
    if (!noCentre && centre < (low < high ? low : high))
        return 0;
    return low > high ? highFlag : lowFlag;
}

}  // namespace

UiState UiGetState() {
    uint32_t state = UI_STATE_NONE;
    FrameBroadcast(UI_MSG_QUERY_UI_STATE, nullptr, reinterpret_cast<uintptr_t>(&state));
    return UiState(state);
}

bool UiUrlIsWeb(const char* url) {
    return url && (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) &&
           url[std::strcspn(url, ":") + 3] != 0;
}

bool UiUrlIsWiki(const char* url) {
    ASSERT(url);
    return std::strstr(url, "wiki.") != nullptr;
}

void UiOpenUrl(const char* url) {
    if (!UiUrlIsWeb(url)) {
        LogMsg(1, "Ui: not a web address, not opened: \"%s\"", url ? url : "");
        return;
    }
    FrameBroadcast(UI_MSG_OPEN_URL, const_cast<char*>(url), 0);
}

void UiOpenUrlId(uint32_t urlId) {
    ASSERT(urlId != URL_ID_NONE);
    ASSERT(urlId < URL_IDS);
    char url[256];
    UrlGet(urlId, sizeof(url), url);
    ASSERT(url[0]);
    UiOpenUrl(url);
}

void UiOpenUrlW(const wchar_t* url) {
    if (!url) {
        UiOpenUrl(nullptr);
        return;
    }
    std::vector<char> utf8(StrUtf8Size(url) + 1);
    StrToUtf8(utf8.data(), url, utf8.size());
    UiOpenUrl(utf8.data());
}

uint32_t UiCalcEdgeSnap(Vec2 position, Vec2 size, Vec2 reference, bool noCentre) {
    float left = std::fabs(position.x);
    float right = std::fabs(position.x + size.x - reference.x);
    float centreX = std::fabs(position.x + size.x / 2 - reference.x / 2);
    float bottom = std::fabs(position.y);
    float top = std::fabs(position.y + size.y - reference.y);
    float centreY = std::fabs(position.y + size.y / 2 - reference.y / 2);
    return NearerEdge(left, right, centreX, noCentre, UI_SNAP_LEFT, UI_SNAP_RIGHT) |
           NearerEdge(bottom, top, centreY, noCentre, UI_SNAP_BOTTOM, UI_SNAP_TOP);
}

uint32_t UiGetTerritoryText(int32_t territory) {
    if (territory == UI_TERRITORY_INTERNATIONAL)
        return UI_TERRITORY_TEXT_INTERNATIONAL;
    if (territory < 0 || uint32_t(territory) >= sizeof(UI_TERRITORY_TEXTS) / sizeof(UI_TERRITORY_TEXTS[0]))
        return UI_TERRITORY_TEXT_UNKNOWN;
    return UI_TERRITORY_TEXTS[territory];
}

void UiGetPrefMappingTable(uint32_t pref, const UiPrefMapping** table, uint32_t* tableSize) {
    LogMsg(0, "UiGetPrefMappingTable (interim) %u", pref);
    *table = UI_IDENTITY_MAPPING;
    *tableSize = 1;
}
