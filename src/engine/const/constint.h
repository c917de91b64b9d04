// The constant modules' internal layer: the tables whose contents tools/constgen.py generates
// (the constdata_*.cpp files) and the records only the getters see.
#pragma once

#include <cstdint>

#include "engine/const/constchar.h"
#include "engine/const/constitem.h"
#include "engine/const/constkey.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/const/consttext.h"

// --- Text and fonts ---
extern const wchar_t* const* const s_fileId[LANGUAGES];
// A const array at namespace scope is private to its file in C++, so extern here is what lets the
// generated files and the getters share one table. A file that defines one of these tables has to
// see this declaration first, or its definition stays local and the getters fail to link.
extern const uint32_t s_secureBits[CONST_SECURE_WORDS];
extern const ConstTextEmb s_textEmb[TEXTEMBS];
extern const ConstFont s_font[CONST_FONTS];

// --- Skills ---
const uint32_t CONST_DECK_PROFESSIONS = 10;

// A view of skill ids kept elsewhere: it owns nothing, and count is the only bound a reader has.
struct ConstPool {
    const uint32_t* skills;
    uint32_t count;
};

// The pools a sealed deck of one profession (1 to 10) deals from.
struct ConstDeckPools {
    ConstPool main;
    ConstPool extra[2];  // one skill of each is always dealt
    ConstPool elite;
};

extern const ConstSkill s_skill[CONST_SKILLS];
extern const ConstAttrib s_attrib[CONST_ATTRIBUTES];
// The ten rows stand for professions 1 to 10 with none to spare for 0, so a profession number
// cannot serve as the index unchanged.
extern const ConstDeckPools s_deckPools[CONST_DECK_PROFESSIONS];

// --- Missions ---
struct ConstWorldMissions {
    uint32_t count;
    const uint32_t* maps;
};

struct ConstTileList {
    uint32_t count;
    const wchar_t* const* files;  // row by row
};

// The tiles of a world map at its three levels: finest, parchment and overview.
struct ConstWorldTiles {
    ConstTileList level[3];
};

extern const ConstMissionClientData s_missionClientData[MISSIONS];
extern const ConstMissionChapterData s_missionChapterData[CHAPTERS];
extern const ConstWorldMissions s_worldMissions[CONST_MAP_WORLDS];
extern const ConstWorld s_worldData[WORLDS];
extern const ConstWorldTiles s_worldTiles[WORLDS];

// --- Items ---
extern const ConstColorEntry s_itemColor[ITEM_MATERIALS][ITEM_COLORS];
extern const ConstItemPvp s_itemPvp[ITEM_PVP_ITEM_COUNT];
extern const ConstItemPvpUnlock s_itemPvpUnlock[ITEM_PVP_UNLOCK_COUNT];
extern const uint32_t s_itemAttribute[ITEM_ATTRIBUTES];
extern const ConstItemBook s_itemBook[ITEM_BOOKS];
extern const uint32_t s_itemDescription[ITEM_DESCRIPTIONS];
extern const ConstItemElement s_itemElement[ITEM_ELEMENTS];
extern const ConstItemFormula s_itemFormula[ITEM_FORMULAS];
// The index order is chapter, type, profession, while ConstItemGetStarterItems takes profession
// before type. Chapters count from 1, so chapter 1 is row 0.
extern const uint32_t s_starterItem[MISSION_CHAPTER_COUNT][ITEM_STARTER_TYPES][CHAR_PROFESSIONS];
// Runs parallel to s_starterItem: the same three indices give the second value of the same cell,
// so both tables must keep one layout.
extern const uint32_t s_starterSecond[MISSION_CHAPTER_COUNT][ITEM_STARTER_TYPES][CHAR_PROFESSIONS];

// --- Characters ---
struct ConstColorRun {
    uint32_t first;
    uint32_t count;
};

struct ConstCompositeList {
    const ConstCompositeRect* rects;
    // Component c owns the rectangles from offset[c] up to but not including offset[c + 1]. With
    // offsets 0, 2, 2, 5 component 0 has two rectangles, component 1 none and component 2 three.
    // The extra entry closes the last component's run.
    const uint32_t* offset;  // COMPOSITE_COMPONENTS + 1 entries: each component's first rectangle
};

extern const ConstColorEntry s_colorHair0[CONST_COLORS_HAIR];
extern const ConstColorEntry s_colorHair1[CONST_COLORS_HAIR];
extern const ConstColorRun s_colorHairRun0[CHAR_RACES][CHAR_PROFESSIONS];
extern const ConstColorRun s_colorHairRun1[CHAR_RACES][CHAR_PROFESSIONS];
extern const uint32_t s_colorHairFlags[CONST_COLORS_HAIR];
extern const ConstColorEntry s_colorSkin0[CONST_COLORS_SKIN];
extern const ConstColorEntry s_colorSkin1[CONST_COLORS_SKIN];
extern const ConstColorRun s_colorSkinRun0[CHAR_RACES][CHAR_PROFESSIONS];
extern const ConstColorRun s_colorSkinRun1[CHAR_RACES][CHAR_PROFESSIONS];
extern const uint32_t s_colorSkinFlags[CONST_COLORS_SKIN];
// A flat table of one list per combination of profession, sex and blit id. The declaration does
// not say which of them varies fastest, so the generated rows and the index computed by a reader
// must agree on it.
extern const ConstCompositeList s_composite[CHAR_PROFESSIONS * CHAR_SEXES * COMPOSITE_BLIT_IDS];

// --- Keys ---
struct ConstKeyInfo {
    // Both fields are text ids. ConstKeyGetName reads keyName and ConstKeyGetActionName reads
    // actionName, and for numbered actions the text also receives the number as a parameter.
    uint32_t keyName;
    uint32_t actionName;
};

// Row 0 belongs to CONST_KEY_FIRST, so readers subtract it from the key; CONST_KEY_TERM itself is
// already out of range.
extern const ConstKeyInfo s_keyInfo[CONST_KEY_TERM - CONST_KEY_FIRST];
// Read only for numeric pad keys and for keys without a printable character; other keys are named
// by the character they type.
extern const uint32_t s_keyName[KEYS];
extern const uint32_t s_keyDefaultMap[KEYS];

// --- Other tables ---
extern const ConstEffect s_effect[CONST_EFFECTS];
extern const ConstAura s_aura[CONST_AURAS];
extern const ConstGlow s_glow[CONST_GLOWS];
extern const ConstNpcBang s_npcBang[CONST_NPC_BANGS];
extern const ConstStreakClass s_streakClass[CONST_STREAK_CLASSES];
extern const ConstFeat s_featData[CONST_FEATS];
extern const ConstTitle s_titleClientData[CONST_TITLES];
extern const ConstHero s_heroClientData[CONST_HEROES];
extern const uint32_t s_ticketName[CONST_TICKETS];
extern const uint32_t s_guildEmblem[CONST_GUILD_EMBLEMS];
extern const ConstTabardColor s_tabardColor[CONST_TABARD_COLORS];
extern const uint32_t s_tabardPattern[CONST_TABARD_PATTERNS];
extern const ConstCostumeBody s_costumeBody[COSTUME_BODY_COUNT];
extern const ConstCostumeHat s_costumeHat[COSTUME_HAT_COUNT];
// The length is part of the array's type: a definition of another length that sees this
// declaration does not compile, so both change together.
extern const uint32_t s_manifestStart[4711];
extern const uint32_t s_manifestMain[3659];
extern const uint32_t s_manifestExtra[109];
extern const ConstCredit s_credit[CONST_CREDITS];
extern const ConstAgentValuePair s_agentValuePair[CONST_AGENT_VALUE_PAIRS];
// Three chars hold a code of at most two characters and its terminating zero.
extern const char s_countryCode[CONST_COUNTRIES][3];
extern const ConstMusicPreset s_musicPreset[CONST_MUSIC_PRESETS];
