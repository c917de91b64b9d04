// The UI-wide services of uiapi.h.
#include "ui/uiapi.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/url.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/lang/lang.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gameterritory.h"
#include "ui/game/gmprefrange.h"
#include "ui/uiint.h"

namespace {

// The international territory, served with the others.
const int32_t UI_TERRITORY_INTERNATIONAL = -2;
// Indexed by the territory number, 0 to 6. Territories 5 and 6 share one text, and
// UiGetTerritoryText takes its bound from the size of this table.
const uint32_t UI_TERRITORY_TEXTS[] = {2576, 2580, 2578, 2581, 2579, 2577, 2577};
const uint32_t UI_TERRITORY_TEXT_INTERNATIONAL = 2575;
const uint32_t UI_TERRITORY_TEXT_UNKNOWN = 100298;

const uint32_t UI_SOUND_FLAGS = SND_FLAG_PRIORITY | SND_FLAG_NO_HANDLE | UI_SOUND_TYPE_INTERFACE;

// Maps of this mission type are played by every territory together, in the international district.
const uint32_t UI_MISSION_TYPE_SHARED = 19;
// The last index of UI_TERRITORY_TEXTS; a territory added there has to raise this too.
const uint32_t UI_LAST_TERRITORY = 6;

// A language counts as offered when GameTerritoryLanguage hands it back unchanged. The range test
// comes first, so a stored word beyond the languages is refused without that lookup.
bool TerritoryOffers(uint32_t territory, uint32_t language) {
    return language <= LANGUAGE_RUSSIAN && GameTerritoryLanguage(territory, language) == language;
}

// Folds only `text`, so `prefix` must be given in lower case. A text shorter than the prefix fails
// at its terminator, which differs from the prefix's character there, and is not read further.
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
    // Strictly less: a panel exactly as far from the centre as from its nearer edge goes to the
    // edge. Equal distances to both edges go to the low one, left or bottom.
    if (!noCentre && centre < (low < high ? low : high))
        return 0;
    return low > high ? highFlag : lowFlag;
}

}  // namespace

UiState UiGetState() {
    // The broadcast passes the address of this word as its result; with no frame to answer, the
    // starting value is what the caller gets.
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
    // UiOpenUrlId and UiOpenUrlW pass buffers that end with their call, so a frame that needs the
    // address later has to copy it while handling the message.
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

// Judges each axis by itself; the flags are separate bits, so the two answers can be ORed. A 200
// by 100 panel at (790, 20) in 1000 by 800 is 790 from the left, 10 from the right and 390 from
// the centre, then 20, 680 and 330 on the y axis: right and bottom, 8 | 4 = 12. Distances are
// absolute, so a panel 50 beyond an edge counts as 50 away from it.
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
    // Has to precede the range test, which would turn -2 away as negative.
    if (territory == UI_TERRITORY_INTERNATIONAL)
        return UI_TERRITORY_TEXT_INTERNATIONAL;
    if (territory < 0 || uint32_t(territory) >= sizeof(UI_TERRITORY_TEXTS) / sizeof(UI_TERRITORY_TEXTS[0]))
        return UI_TERRITORY_TEXT_UNKNOWN;
    return UI_TERRITORY_TEXTS[territory];
}

HSound UiPlaySound(uint32_t fileId, bool unique) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return SndPlay(name, UI_SOUND_FLAGS | (unique ? SND_FLAG_UNIQUE : 0));
}

void IUiCalcDistrictPrefs(const IUiDistrictPrefInputs& inputs, int32_t* territory, uint32_t* language) {
    // Territories are compared as the stored words: the international one (-2) counts as beyond
    // the table here.
    uint32_t t = inputs.lastTerritory;
    // The comparison is unsigned, so -1 and -2 become huge and fall through to the next choice,
    // just as 7 does.
    if (t > UI_LAST_TERRITORY)
        t = uint32_t(inputs.loginTerritory);
    if (t > UI_LAST_TERRITORY)
        t = uint32_t(inputs.homeTerritory);
    uint32_t l = inputs.lastLanguage;
    // Checked against the territory settled above, since a language stored for one territory may
    // not be offered in another.
    if (!TerritoryOffers(t, l)) {
        uint32_t current = inputs.districtLanguage;
        l = TerritoryOffers(t, current) ? current : GameTerritoryLanguage(t, current);
    }
    // Comes last because it overrides the territory chosen so far. The language is then mapped
    // again for the international district: German chosen for territory 2 becomes English there.
    if (inputs.sharedMap && GameTerritoryMatch(inputs.homeTerritory, TERRITORY_INTERNATIONAL)) {
        t = uint32_t(TERRITORY_INTERNATIONAL);
        l = GameTerritoryLanguage(t, l);
    }
    *territory = int32_t(t);
    *language = l;
}

void UiGetMissionDistrictPrefs(uint32_t mapId, int32_t* territory, uint32_t* language) {
    ASSERT_MSG(territory, "preferredTerritory");
    ASSERT_MSG(language, "preferredLanguage");
    // Zeroed so that sharedMap stays false for a map beyond the table, whose record must not be
    // looked up.
    IUiDistrictPrefInputs inputs = {};
    inputs.lastTerritory = PrefGetValue(UI_PREF_VALUE_LAST_DISTRICT_TERRITORY);
    inputs.lastLanguage = PrefGetValue(UI_PREF_VALUE_LAST_DISTRICT_LANGUAGE);
    inputs.loginTerritory = GcGetTerritory();
    inputs.homeTerritory = GcGetHomeTerritory();
    inputs.districtLanguage = MissionCliGetDistrictLanguage();
    if (mapId < MISSIONS)
        inputs.sharedMap = ConstMissionGetClientData(mapId)->kind == UI_MISSION_TYPE_SHARED;
    else
        LogMsg(1, "Ui: district preferences of map %u, beyond the map table", mapId);
    IUiCalcDistrictPrefs(inputs, territory, language);
}

uint32_t UiGetSkillIcon(uint32_t skillId) {
    if (skillId >= CONST_SKILLS) {
        LogMsg(1, "Ui: icon of skill %u, beyond the skill table", skillId);
        return 0;
    }
    // Reached only with an id inside the table. A zero data144 means no alternative icon, and the
    // ordinary file is used.
    const ConstSkill* skill = ConstSkillGet(skillId);
    // The record's second file word is the skill's icon in the alternative content.
    if (MissionCliIsAltContentTerritory() && skill->data144)
        return skill->data144;
    return skill->fileId;
}

void UiPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum) {
    *minimum = 0;
    *maximum = 0;
    GmPrefGetRange(pref, minimum, maximum);
}
