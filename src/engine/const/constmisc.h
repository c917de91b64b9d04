// The smaller constant tables: skill and item effects, auras, glows, NPC markers, streak classes,
// feats, titles, heroes and mercenaries, tournaments, observer categories, guild services,
// emblems and tabards, costumes, the download manifests, credits, licence agreements by
// territory, countries, the two values that rotate weekly and the music presets.
#pragma once

#include <cstdint>

const uint32_t CONST_EFFECTS = 2077;  // also the effect that stands for none
const uint32_t CONST_AURAS = 44;
const uint32_t CONST_AURA_NONE = CONST_AURAS;
const uint32_t CONST_GLOWS = 11;
const uint32_t CONST_NPC_BANGS = 8;
const uint32_t CONST_STREAK_CLASSES = 12;
const uint32_t CONST_FEATS = 13;
const uint32_t CONST_TITLES = 48;
const uint32_t CONST_HEROES = 38;
const uint32_t CONST_MERCENARIES = 8;
const uint32_t CONST_TICKETS = 32;
const uint32_t CONST_OBSERVE_CATEGORIES = 10;
const uint32_t GUILD_SERVICES = 15;
const uint32_t CONST_GUILD_EMBLEMS = 174;
const uint32_t CONST_GUILD_VALID_EMBLEMS = 172;
const uint32_t CONST_TABARD_COLORS = 9;
const uint32_t CONST_TABARD_PATTERNS = 32;
const uint32_t COSTUME_BODY_COUNT = 23;
const uint32_t COSTUME_BODY_SLOTS = 4;
const uint32_t COSTUME_HAT_COUNT = 59;
const uint32_t CONST_COSTUME_PROFESSIONS = 10;  // professions 1 to 10, by profession - 1
const uint32_t CONST_CREDITS = 209;
const uint32_t CONST_AGENT_VALUE_PAIRS = 16;
const uint32_t CONST_COUNTRIES = 196;
const uint32_t CONST_EULA_LANGUAGES = 11;
const uint32_t CONST_MUSIC_PRESETS = 23;

struct ConstEffect {
    uint32_t index;
    uint32_t fileId;
    uint32_t alternateFileId;
    uint32_t word3;
};

struct ConstAura {
    uint32_t index;
    uint32_t fileId;
    uint32_t word2;
};

struct ConstGlow {
    uint32_t index;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t unused;
};

struct ConstNpcBang {
    uint32_t index;
    uint32_t fileId[3];
};

struct ConstStreakClass {
    uint32_t flags;
    float value;
    uint32_t fileId;
    uint32_t kind;
};

struct ConstFeat {
    uint32_t index;
    uint32_t mapId;
    uint32_t name;
    uint32_t value;
};

struct ConstTitle {
    uint32_t index;
    uint32_t name;
};

struct ConstHero {
    uint32_t index;
    uint32_t value;
    uint32_t fileId;
    uint32_t text[3];  // the name first
};

// A tournament as the format text reads it: its kind and two numbers.
struct ConstTournament {
    uint32_t kind;
    uint32_t number1;
    uint32_t number2;
};

struct ConstGuildService {
    uint32_t price;
    uint32_t second;
};

struct ConstTabardColor {
    uint32_t base;
    uint32_t trim;
};

struct ConstCostumeBody {
    uint32_t item;
    uint32_t slot[CONST_COSTUME_PROFESSIONS][COSTUME_BODY_SLOTS];
    uint32_t aura;  // the aura its wearer shows, CONST_AURA_NONE for none
};

struct ConstCostumeHat {
    uint32_t item;
    uint32_t profession[CONST_COSTUME_PROFESSIONS];
    uint32_t aura;  // the aura its wearer shows, CONST_AURA_NONE for none
};

struct ConstCredit {
    uint32_t group;
    uint32_t text[4];
};

struct ConstAgentValuePair {
    uint32_t kind;
    uint32_t value;
};

// The two music parameters a preset hands the sound system.
struct ConstMusicPreset {
    int32_t first;
    int32_t second;
};

// The licence agreement of a territory: its version (0 for none) and its text's file name per
// language 0 to 10.
struct ConstEula {
    uint32_t territory;
    uint32_t version;
    const wchar_t* file[CONST_EULA_LANGUAGES];
};

// Records by index, each below its count.
const ConstEffect* ConstEffectGet(uint32_t index);
const ConstAura* ConstAuraGet(uint32_t index);
const ConstGlow* ConstEffectGlowGet(uint32_t index);
const ConstNpcBang* ConstNpcBangGet(uint32_t index);
const ConstStreakClass* ConstStreakGetClass(uint32_t index);
const ConstFeat* ConstFeatGet(uint32_t index);
const ConstTitle* ConstTitleGetClientData(uint32_t index);
const ConstHero* ConstHeroGetClientData(uint32_t index);
const ConstAgentValuePair* ConstAgentValuePairGet(uint32_t index);

// The mercenary hero `id` (below CONST_MERCENARIES).
const ConstHero* ConstHeroGetMercenary(uint32_t id);
// The hero id of mercenary slot `slot` (below CONST_MERCENARIES).
uint32_t ConstCharMercenaryHeroId(uint32_t slot);

// Coded text of a tournament's format, with its two numbers.
const wchar_t* ConstTournamentGetFormatText(const ConstTournament* entry);

// Text ids of a ticket type, an observer category and an observer type (100298 for an unknown type).
uint32_t ConstTournamentGetTicketName(uint32_t ticketType);
uint32_t ConstObserveGetCategoryName(uint32_t category);
uint32_t ConstObserveGetTypeName(uint32_t type);

// A guild service (below GUILD_SERVICES).
ConstGuildService ConstGuildGetService(uint32_t service);

// Emblems, tabard colours and patterns; an index beyond the table gives entry 0.
uint32_t ConstGuildGetEmblem(uint32_t index);
uint32_t ConstGuildGetEmblemCount();
uint32_t ConstGuildGetValidEmblemCount();
ConstTabardColor ConstGuildGetTabardColor(uint32_t index);
uint32_t ConstGuildGetTabardColorCount();
uint32_t ConstGuildGetTabardPattern(uint32_t index);
uint32_t ConstGuildGetTabardPatternCount();

// Costume sets, numbered from 1; items by profession (1 to 10) and body slot.
const ConstCostumeBody* ConstCostumeGetBodySet(uint32_t set);
uint32_t ConstCostumeGetBodyItem(uint32_t set, uint32_t slot, uint32_t profession);
const ConstCostumeHat* ConstCostumeGetHatSet(uint32_t set);
uint32_t ConstCostumeGetHatItem(uint32_t set, uint32_t profession);

// The first set whose item for `profession` (slot 0 for bodies) is `key`, 0 when none is.
uint32_t ConstCostumeFindBodySet(uint32_t key, uint32_t profession);
uint32_t ConstCostumeFindHatSet(uint32_t key, uint32_t profession);

// Download manifest `kind` (0, 1 or 2): its archive file ids, their number in `*count`.
const uint32_t* ConstManifestGet(uint32_t kind, uint32_t* count);

// The archive file id of the download's splash screen.
uint32_t ConstManifestGetSplashFile();

// The file id this build's program file was published under; a file server naming another one
// has a newer program.
uint32_t ConstGetProgramFileId();

// The credit record at `*cursor` when it belongs to `group`, moving the cursor on; null at the
// group's end. A cursor of 0 starts at the group's first record.
const ConstCredit* ConstTextGroupFindNext(uint32_t group, uint32_t* cursor);

// The licence agreement of `territory` (below TERRITORIES).
const ConstEula* ConstEulaGet(uint32_t territory);

// The two-letter code and the name text of country `index`; null, respectively 0, from
// CONST_COUNTRIES on.
const char* ConstCountryGetCode(uint32_t index);
uint32_t ConstCountryGetName(uint32_t index);

// 1 for the team codes 'nonc' and 'nonn' (agents of no team), else 0.
uint32_t ConstCharTestNonCode(uint32_t code);

// The values of the current week's rotation.
uint32_t ConstWeeklyValueA();
uint32_t ConstWeeklyValueB();

// The same for the minute count `minutes` since 2001-01-01, for their tests.
uint32_t ConstTestWeeklyValueA(uint32_t minutes);
uint32_t ConstTestWeeklyValueB(uint32_t minutes);

// The two music parameters of preset `index` (below CONST_MUSIC_PRESETS).
void ConstMusicGetPreset(uint32_t index, int32_t* first, int32_t* second);
