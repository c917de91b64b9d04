// The skill texts, usability and skill use of gmskhelpers.h.
#include "ui/game/gmskhelpers.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "ui/game/gmchat.h"

namespace {

// Answers questions about a skill from its constant table entry together with the player's state:
// what its type line and description say, at what level it stands, whether the current map lets it
// be used, and at whom it is aimed. Public functions look the skill up first, mostly through
// SkHelpSkill, which logs an id outside the table and returns null. Type lines are picked by type,
// then by flags that GmSkGetTypeTextId has already filtered. GmSkBuildDescription joins that type
// line with the scaled numbers and the attribute or title. No state is kept here between calls;
// preferences, map and character are read afresh.
const uint32_t SK_HELP_FLAG_TOUCH = 0x2;
const uint32_t SK_HELP_FLAG_ELITE = 0x4;
const uint32_t SK_HELP_FLAG_HALF_RANGE = 0x8;
// Two separate bits; either one is enough to bar the skill.
const uint32_t SK_HELP_FLAG_BARRED = 0x80000 | 0x2000000;
const uint32_t SK_HELP_FLAG_RELATED = 0x400000;
const uint32_t SK_HELP_FLAG_TYPE6_VARIANT = 0x800000;
// Tested against the map's constant data, while the linked-skill bit of the same value is tested
// against MissionCliGetMapFlags.
const uint32_t SK_HELP_MAP_FLAG_BARS_SKILLS = 0x40000;
// Maps where skills show as the skills they are linked to.
const uint32_t SK_HELP_MAP_FLAG_LINKED_SKILLS = 0x40000;
const uint32_t SK_HELP_MAP_TYPE_LINKED_SKILLS = 4;
// A skill whose group has this value has no title; otherwise the group is the title's index.
const uint8_t SK_HELP_TITLE_NONE = 48;
const uint8_t SK_HELP_TITLE_GLOBAL = 40;
const uint32_t SK_HELP_TYPE_ATTACK = 14;
const uint32_t SK_HELP_TYPE_GLOBAL = 22;
const uint32_t SK_HELP_TYPE_NO_ATTRIBUTE = 8;
const uint32_t SK_HELP_TYPE_REGION5_HIDDEN = 29;
// The highest level a general description spans: 12 for skills without a title, 15 for title
// skills.
const uint32_t SK_HELP_LEVEL_TOP = 12;
const uint32_t SK_HELP_LEVEL_TOP_TITLE = 15;
const uint32_t SK_HELP_LEVEL_MAX = 15;
const uint32_t SK_HELP_PREF_DECK_SEED = 34;
// The elite-barring map rule spares the maps whose secondary kind is this.
const uint32_t SK_HELP_MAP_ELITE_KIND = 1;
const uint32_t SK_HELP_MAP_SECONDARY_KIND_ELITES = 20;
// The tier flag the rank rule reads.
const uint32_t SK_HELP_TIER_FLAG_UNRANKED = 0x1;

const uint32_t SK_HELP_TEXT_NUMBER = 4;
const uint32_t SK_HELP_TEXT_RANGE = 859;
// A value that grows with the attribute is light green.
const wchar_t SK_HELP_MARKUP_GROWS[] = L"<c=#8fff8f>";
const wchar_t SK_HELP_MARKUP_END[] = L"</c>";
const uint32_t SK_HELP_TEXT_LITERAL = 8;
const uint32_t SK_HELP_TEXT_ATTRIBUTE = 878;
const uint32_t SK_HELP_TEXT_TITLE = 97702;
const uint32_t SK_HELP_TEXT_DESCRIPTION = 876;
const uint32_t SK_HELP_TEXT_DESCRIPTION_UNTYPED = 877;

// Indexed by the quarters left over: one quarter, a half, three quarters. Entry 0 is not read, as
// GmSkFormatQuarters adds a fraction for a non-zero remainder only.
const wchar_t SK_HELP_FRACTIONS[4] = {0, 0x00BC, 0x00BD, 0x00BE};

// Callers must handle null. Id 0 is not singled out here, so a caller for which 0 means an empty
// slot has to test it first. `operation` just names the caller in the log.
const ConstSkill* SkHelpSkill(uint32_t skillId, const char* operation) {
    if (skillId < CONST_SKILLS)
        return ConstSkillGet(skillId);
    LogMsg(2, "%s: skill %u is not in the skill table", operation, skillId);
    return nullptr;
}

// --- Type lines ---

uint32_t SkHelpElite(uint32_t flags, uint32_t id) {
    // Relies on the elite text standing directly after its plain one: 913 becomes 914. Texts not
    // numbered that way need their own case.
    return (flags & SK_HELP_FLAG_ELITE) ? id + 1 : id;
}

// For types that have no touch or half-range text. GmSkGetTypeTextId strips those flags unless the
// concise preference is set, so a table entry that breaks the rule shows up in concise mode.
void SkHelpAssertPlain(uint32_t flags) {
    ASSERT_MSG(!(flags & SK_HELP_FLAG_TOUCH), "!(skillFlags & SKILLFLAG_TOUCH)");
    ASSERT_MSG(!(flags & SK_HELP_FLAG_HALF_RANGE), "!(skillFlags & SKILLFLAG_HALF_RANGE)");
}

// Types whose line only tells elite: the plain text, +1 when elite.
uint32_t SkHelpPlainType(uint32_t type) {
    // 0 means the type isn't in this table, and SkHelpTableTypeTextId goes on to the next. An
    // elite skill of type 3 ends up with 957.
    switch (type) {
    case 3: return 956;
    case 8: return 940;
    case 9: return 32224;
    case 11: return 32222;
    case 12: return 952;
    case 15: return 944;
    case 16: return 942;
    case 19: return 923;
    case 20: return 938;
    case 21: return 958;
    case 24: return 32220;
    case 25: return 954;
    case 27: return 36382;
    case 28: return 18450;
    default: return 0;
    }
}

// Types whose line never tells elite, touch or half range.
uint32_t SkHelpFixedType(uint32_t type) {
    switch (type) {
    case 1: return 34036;
    case 2: return 931;
    case 13: return 52243;
    case 23: return 32219;
    case 29: return 51773;
    default: return 0;
    }
}

// Types with touch and half-range variants: {touch elite, touch, half elite, elite, half, plain}.
struct SkHelpRangedType {
    // All six ids are spelled out because they follow no plus-one pattern: type 4 has touch elite
    // 64889 but touch 64891. Mind the column order when adding a row.
    uint32_t type;
    uint32_t touchElite, touch, halfElite, elite, half, plain;
};
const SkHelpRangedType SK_HELP_RANGED_TYPES[] = {
    {4, 64889, 64891, 71977, 949, 64890, 948},
    {5, 64886, 64888, 71976, 947, 64887, 946},
    {7, 64884, 64885, 82818, 937, 82819, 936},
    {10, 64894, 64895, 71978, 961, 71979, 960},
};

uint32_t SkHelpRangedText(const SkHelpRangedType& row, uint32_t flags) {
    bool elite = flags & SK_HELP_FLAG_ELITE, half = flags & SK_HELP_FLAG_HALF_RANGE;
    // Touch is decided first and excludes half range. An elite half-range skill of type 7 gets
    // 82818.
    if (flags & SK_HELP_FLAG_TOUCH) {
        ASSERT_MSG(!half, "!((skillFlags & SKILLFLAG_HALF_RANGE) && (skillFlags & SKILLFLAG_TOUCH))");
        return elite ? row.touchElite : row.touch;
    }
    if (elite)
        return half ? row.halfElite : row.elite;
    return half ? row.half : row.plain;
}

uint32_t SkHelpAttackTypeTextId(const ConstSkill* skill, uint32_t flags) {
    // The combo state is the low byte of data48; the rest of the word is masked off.
    uint32_t compat = skill->weapon, combo = skill->data48 & 0xFF;
    bool elite = flags & SK_HELP_FLAG_ELITE;
    if (combo == 0) {
        // The weapon mask is compared as a whole, not bit by bit: 70 contains the bits 64 and 2
        // yet has its own text. A new combination therefore needs its own case or falls to the
        // log.
        switch (compat) {
        case 1: return SkHelpElite(flags, 913);
        case 16: return SkHelpElite(flags, 917);
        case 32: return SkHelpElite(flags, 36630);
        case 70: return SkHelpElite(flags, 40705);
        case 128: return SkHelpElite(flags, 921);
        case 185: return SkHelpElite(flags, 919);
        case 255: return SkHelpElite(flags, 911);
        // Mask 2 has half-range variants and mask 64 touch variants. The other flag is ignored for
        // each.
        case 2:
            if (elite)
                return (flags & SK_HELP_FLAG_HALF_RANGE) ? 71973 : 916;
            return (flags & SK_HELP_FLAG_HALF_RANGE) ? 64883 : 915;
        case 64:
            if (elite)
                return (flags & SK_HELP_FLAG_TOUCH) ? 71974 : 36633;
            return (flags & SK_HELP_FLAG_TOUCH) ? 71975 : 36632;
        default:
            LogMsg(2, "There is no string to describe an attack skill with attackCompat flags of 0x%04x. (skill %u)",
                   compat, skill->id);
            return GM_SK_TEXT_UNKNOWN;
        }
    }
    // The branch above returns for combo 0, so combo - 1 stays within 0 to 2. Combo 2 on an elite
    // skill gives 929 + 1 = 930.
    if (combo <= 3 && compat == 8) {
        const uint32_t byCombo[3] = {927, 929, 925};
        return SkHelpElite(flags, byCombo[combo - 1]);
    }
    if (combo <= 3 && compat == 185)
        return SkHelpElite(flags, 919);
    LogMsg(2,
           "There is no string to describe an attack skill that provides combo state %u and has attackCompat flags "
           "of 0x%04x. (skill %u)",
           combo, compat, skill->id);
    return GM_SK_TEXT_UNKNOWN;
}

uint32_t SkHelpGlobalTypeTextId(const ConstSkill* skill, uint32_t flags) {
    // The title is tested before the profession, so a skill of this title gets 73526 whatever its
    // profession.
    if (skill->group == SK_HELP_TITLE_GLOBAL)
        return SkHelpElite(flags, 73526);
    if (skill->profession == 2)
        return SkHelpElite(flags, 932);
    if (skill->profession == 8)
        return SkHelpElite(flags, 934);
    LogMsg(2,
           "There is no string to describe a global skill that is associated with profession %u and title %u. "
           "(skill %u)",
           skill->profession, skill->group, skill->id);
    return GM_SK_TEXT_UNKNOWN;
}

uint32_t SkHelpTableTypeTextId(const ConstSkill* skill, uint32_t flags) {
    // The ranged table comes first, then types 6 and 26, then the two simple tables; what none of
    // them knows is logged and shown as unknown.
    for (const SkHelpRangedType& row : SK_HELP_RANGED_TYPES) {
        if (row.type == skill->type)
            return SkHelpRangedText(row, flags);
    }
    if (skill->type == 6) {
        // Touch means nothing for this type.
        ASSERT_MSG(!(flags & SK_HELP_FLAG_HALF_RANGE), "!(skillFlags & SKILLFLAG_HALF_RANGE)");
        // Read from the skill itself, as this bit picks the wording and is not one that callers
        // may filter.
        bool variant = skill->flags & SK_HELP_FLAG_TYPE6_VARIANT;
        if (flags & SK_HELP_FLAG_ELITE)
            return variant ? 92312 : 951;
        return variant ? 92313 : 950;
    }
    // Kept out of SkHelpPlainType because its elite text, 39729, does not follow the plain 38863.
    if (skill->type == 26) {
        SkHelpAssertPlain(flags);
        return (flags & SK_HELP_FLAG_ELITE) ? 39729 : 38863;
    }
    if (uint32_t text = SkHelpPlainType(skill->type)) {
        SkHelpAssertPlain(flags);
        return SkHelpElite(flags, text);
    }
    if (uint32_t text = SkHelpFixedType(skill->type)) {
        SkHelpAssertPlain(flags);
        // Elite survives the concise filter, so this check applies in both modes unless the caller
        // asked to ignore the flags.
        ASSERT_MSG(!(flags & SK_HELP_FLAG_ELITE), "!(skillFlags & SKILLFLAG_ELITE)");
        return text;
    }
    LogMsg(2, "There is no string to describe skill %u's type.", skill->id);
    return GM_SK_TEXT_UNKNOWN;
}

// --- Levels ---

bool SkHelpHasTitle(const ConstSkill* skill) {
    return skill->group != SK_HELP_TITLE_NONE;
}

// The controlled character's rank in `title` on the 0..15 scale; 0 while it has no ranked tier.
uint32_t SkHelpTitleLevel(uint32_t title) {
    // The title's data is read only once the enumeration has yielded it. A negative index ends the
    // list, and a title not found there has level 0.
    uint32_t iterator = 0;
    for (int32_t index; (index = CharCliTitleEnum(&iterator)) >= 0;) {
        if (uint32_t(index) != title)
            continue;
        const uint32_t* block = CharCliTitleGetData(title);
        uint32_t tierIndex = block[CHAR_TITLE_WORD_TIER];
        uint32_t divisor = block[CHAR_TITLE_WORD_RANK_DIVISOR];
        // The tier index must be checked before CharCliTitleGetTier is asked for it.
        if (!CharCliTitleHasTier(tierIndex))
            return 0;
        CharCliTierData tier = {};
        CharCliTitleGetTier(tierIndex, &tier);
        // The server chooses both: an unranked tier or a divisor of 0 has no rank to show.
        if ((tier.flags & SK_HELP_TIER_FLAG_UNRANKED) || !divisor)
            return 0;
        // Half the divisor is already level 15: with divisor 10, value 4 gives 120 / 10 = 12,
        // while value 6 gives 18 and is capped. The product is 64-bit because a value of
        // 200,000,000 times 30 would not fit in 32 bits.
        return uint32_t(std::min<uint64_t>(SK_HELP_LEVEL_MAX, uint64_t(tier.value) * 30 / divisor));
    }
    return 0;
}

// --- Usability ---

bool SkHelpSealedDeckAllows(uint32_t skillId, uint32_t seed) {
    // Needs an id inside the table; GmSkIsUsable has checked it before calling.
    const ConstSkill* skill = ConstSkillGet(skillId);
    // A skill with the related flag is judged by its related skill, whose profession and elite
    // flag count from here on. CONST_SKILLS stands for no related skill; an id beyond it is logged
    // and refused.
    if (skill->related != CONST_SKILLS && (skill->flags & SK_HELP_FLAG_RELATED)) {
        skillId = skill->related;
        skill = SkHelpSkill(skillId, "GmSkIsUsable");
        if (!skill)
            return false;
    }
    bool elite = skill->flags & SK_HELP_FLAG_ELITE;
    // An elite must belong to the controlled character's primary profession, before the deck is
    // even asked.
    if (elite && skill->profession != CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled()))
        return false;
    // The deck is asked twice, under the skill's own profession and under none, and one hit is
    // enough.
    return ConstSealedDeckHasSkill(skillId, seed, skill->profession, elite) ||
           ConstSealedDeckHasSkill(skillId, seed, CHAR_PROFESSION_NONE, elite);
}

}  // namespace

uint32_t GmSkGetTypeTextId(uint32_t skillId, uint32_t ignoreFlags) {
    const ConstSkill* skill = SkHelpSkill(skillId, "GmSkGetTypeTextId");
    if (!skill)
        return GM_SK_TEXT_UNKNOWN;
    // These two types have no type line, which makes GmSkBuildDescription use its untyped layout.
    if (skill->type == 17 || skill->type == 18)
        return GM_SK_TEXT_NONE;
    if (skill->type == SK_HELP_TYPE_REGION5_HIDDEN && MissionCliIsRegion5Map())
        return GM_SK_TEXT_NONE;
    uint32_t flags = skill->flags;
    // With `ignoreFlags` the bare type is wanted, so elite goes as well.
    if (ignoreFlags)
        flags &= ~(SK_HELP_FLAG_TOUCH | SK_HELP_FLAG_ELITE | SK_HELP_FLAG_HALF_RANGE);
    // Without the concise preference, touch and half range are left out of the type line, but
    // elite stays.
    if (!PrefGetFlag(GM_SK_PREF_FLAG_CONCISE))
        flags &= ~(SK_HELP_FLAG_TOUCH | SK_HELP_FLAG_HALF_RANGE);
    // Attack and global skills need more than the type and flags, namely weapon and combo or title
    // and profession, so they branch off before the tables.
    if (skill->type == SK_HELP_TYPE_ATTACK)
        return SkHelpAttackTypeTextId(skill, flags);
    if (skill->type == SK_HELP_TYPE_GLOBAL)
        return SkHelpGlobalTypeTextId(skill, flags);
    return SkHelpTableTypeTextId(skill, flags);
}

const wchar_t* GmSkGetTypeText(uint32_t skillId) {
    // Passing 1 drops elite, touch and half range, so this text names the bare type.
    return TextEncode(GmSkGetTypeTextId(skillId, 1));
}

const wchar_t* GmSkGetAttributeText(uint32_t skillId) {
    const ConstSkill* skill = SkHelpSkill(skillId, "GmSkGetAttributeText");
    // An attribute at or past CONST_ATTRIBUTES means the skill has none.
    if (!skill || skill->attribute >= CONST_ATTRIBUTES)
        return TextEncode(GM_SK_TEXT_NONE);
    return TextEncode(ConstAttribGetName(skill->attribute));
}

uint32_t GmSkGetAttributeLevel(uint32_t skillId, uint32_t agentId) {
    ASSERT_MSG(skillId, "skillId");
    ASSERT_MSG(agentId, "agentId");
    const ConstSkill* skill = SkHelpSkill(skillId, "GmSkGetAttributeLevel");
    if (!skill)
        return 0;
    // A title takes precedence: the attribute is consulted only for skills without one.
    if (!SkHelpHasTitle(skill)) {
        if (skill->attribute >= CONST_ATTRIBUTES)
            return 0;
        const CharCliAttribEntry* entry = CharCliAgentGetAttrib(agentId, skill->attribute);
        // A missing entry and a negative value both read as level 0.
        return entry ? uint32_t(std::max<int32_t>(0, int32_t(entry->value))) : 0;
    }
    // Title ranks are read for the controlled character alone, so a hero has level 0 in title
    // skills.
    if (CharCliHeroFindAgent(agentId))
        return 0;
    // The agents of skill lists come from the server: one that is neither a hero nor the
    // controlled character (a party hero not yet activated, say) has no rank of its own.
    if (CharCliAgentGetControlled() != agentId) {
        LogMsg(2, "GmSkGetAttributeLevel: agent %u is neither a hero nor the controlled character", agentId);
        return 0;
    }
    return SkHelpTitleLevel(skill->group);
}

float GmSkGetActivationTime(uint32_t skillId) {
    const ConstSkill* skill = SkHelpSkill(skillId, "GmSkGetActivationTime");
    return skill ? skill->activation : 0;
}

uint32_t GmSkGetMapLinkedSkill(uint32_t skillId) {
    // The id goes straight to the table without SkHelpSkill's check, so the caller must pass one
    // inside it.
    const ConstSkill* skill = ConstSkillGet(skillId);
    const bool linkedMap = (MissionCliGetMapFlags() & SK_HELP_MAP_FLAG_LINKED_SKILLS) ||
                           MissionCliGetMapType() == SK_HELP_MAP_TYPE_LINKED_SKILLS;
    // The related flag must be clear here, the opposite of SkHelpSealedDeckAllows, which follows
    // `related` when the flag is set.
    if (linkedMap && skill->related < CONST_SKILLS && !(skill->flags & SK_HELP_FLAG_RELATED))
        return skill->related;
    return skillId;
}

uint32_t GmSkIsUsable(uint32_t skillId) {
    // Id 0 is an empty slot and counts as usable, so it never reaches the lookup.
    if (!skillId)
        return 1;
    const ConstSkill* skill = SkHelpSkill(skillId, "GmSkIsUsable");
    uint32_t mapId = MissionCliGetMapId();
    if (!skill)
        return 0;
    // Outside the mission table there are no map rules to apply. The test must precede
    // ConstMissionGetClientData, which takes the map id.
    if (mapId >= MISSIONS)
        return 1;
    const ConstMissionClientData* map = ConstMissionGetClientData(mapId);
    if ((map->flags & SK_HELP_MAP_FLAG_BARS_SKILLS) && (skill->flags & SK_HELP_FLAG_BARRED))
        return 0;
    if ((skill->flags & SK_HELP_FLAG_ELITE) && map->kind == SK_HELP_MAP_ELITE_KIND &&
        map->small[5] != SK_HELP_MAP_SECONDARY_KIND_ELITES)
        return 0;
    // Special skill maps skip the sealed deck test below, but not the barred and elite rules
    // above.
    if (ConstMapIsSpecialSkillMap(mapId))
        return 1;
    uint32_t seed = PrefGetValue(SK_HELP_PREF_DECK_SEED);
    // A seed of 0 means no deck has been set, and the map then restricts nothing.
    if (ConstMapIsSealedDeck(mapId) && seed)
        return SkHelpSealedDeckAllows(skillId, seed) ? 1 : 0;
    return 1;
}

void GmSkUseSkill(uint32_t agentId, uint32_t hotKey) {
    ASSERT_MSG(agentId, "agentId");
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotkeyIndex < CHAR_SKILL_HOTKEYS");
    ASSERT_MSG(CharCliAgentGetControlled() == agentId, "CharCliAgentGetControlled() == agentId");
    uint32_t skillId = 0, copy = 0;
    CharCliSkillbarGetSlot(agentId, hotKey, &skillId, &copy);
    // An empty hot key or an id outside the table ends here without a request being sent.
    const ConstSkill* skill = skillId ? SkHelpSkill(skillId, "GmSkUseSkill") : nullptr;
    if (!skill)
        return;
    uint32_t callout = GmChatIsCalloutKeyDown();
    uint32_t kind = skill->byte43;
    AgentId target = 0;
    // Kind 0 needs no target and sends 0. Otherwise the order is: the player's own selection if
    // the skill accepts it, the character itself, then the automatic target. Reordering would, for
    // example, aim a skill that fits both at oneself instead of the selected ally.
    if (kind) {
        AgentId manual = AvSelectGetManualTarget(), automatic = AvSelectGetAutoTarget();
        bool manualValid = manual && AvValidate(manual);
        if (manualValid && CharCliSkillIsValidTarget(kind, manual)) {
            target = manual;
        } else if (CharCliSkillIsValidTarget(kind, agentId)) {
            target = agentId;
        } else if (automatic && AvValidate(automatic) && CharCliSkillIsValidTarget(kind, automatic)) {
            target = automatic;
            // A skill aimed at the automatic target also makes it the selection; the other
            // branches leave the selection alone.
            AvSelectSetTarget(automatic);
        } else if (manualValid) {
            // The selection exists but doesn't suit the skill, and nothing else did. It is passed
            // on all the same, so the target is 0 only when no valid selection was made.
            target = manual;
        }
    }
    CharCliSkillUse(agentId, hotKey, target, callout);
}

const wchar_t* GmSkGetDescription(uint32_t skillId) {
    const ConstSkill* skill = SkHelpSkill(skillId, "GmSkGetDescription");
    if (!skill)
        return TextEncode(GM_SK_TEXT_UNKNOWN);
    // Starting from level 0, the numbers read as ranges up to this level.
    uint32_t top = SkHelpHasTitle(skill) ? SK_HELP_LEVEL_TOP_TITLE : SK_HELP_LEVEL_TOP;
    return GmSkBuildDescription(skillId, 0, top, PrefGetFlag(GM_SK_PREF_FLAG_CONCISE));
}

const wchar_t* GmSkGetDescriptionEx(uint32_t skillId, uint32_t level) {
    // Equal ends turn the ranges into single numbers for this level.
    return GmSkBuildDescription(skillId, level, level, PrefGetFlag(GM_SK_PREF_FLAG_CONCISE));
}

const wchar_t* GmSkBuildDescription(uint32_t skillId, uint32_t levelFrom, uint32_t levelTo, uint32_t concise) {
    const ConstSkill* skill = SkHelpSkill(skillId, "GmSkBuildDescription");
    if (!skill)
        return TextEncode(GM_SK_TEXT_UNKNOWN);
    // The arrays own the text the encoder is given below, so they must live until the body is
    // built.
    TArray<wchar_t> values[3];
    for (uint32_t i = 0; i < 3; ++i)
        GmSkFormatScaledValue(&values[i], int32_t(skill->param[i][0]), int32_t(skill->param[i][1]), levelFrom, levelTo);
    const wchar_t* attribute;
    if (SkHelpHasTitle(skill)) {
        attribute = TextEncodeArgs(SK_HELP_TEXT_TITLE, TEXT_PARAM_SEG1,
                                   TextEncode(ConstTitleGetClientData(skill->group)->name), TEXT_PARAM_END);
    } else if (skill->attribute >= CONST_ATTRIBUTES || skill->type == SK_HELP_TYPE_NO_ATTRIBUTE) {
        attribute = TextEncode(GM_SK_TEXT_NONE);
    } else {
        attribute = TextEncodeArgs(SK_HELP_TEXT_ATTRIBUTE, TEXT_PARAM_SEG1,
                                   TextEncode(ConstAttribGetName(skill->attribute)), TEXT_PARAM_END);
    }
    // The three values fill the description's segments in parameter order, so param[0] is always
    // segment 1.
    const wchar_t* body =
        TextEncodeArgs(concise ? skill->shortDescription : skill->description, TEXT_PARAM_SEG1, values[0].Ptr(),
                       TEXT_PARAM_SEG2, values[1].Ptr(), TEXT_PARAM_SEG3, values[2].Ptr(), TEXT_PARAM_END);
    // This reads the concise preference itself and not the `concise` argument. The two agree
    // because both callers here pass that same preference.
    uint32_t typeLine = GmSkGetTypeTextId(skillId, 0);
    // The untyped layout numbers its segments differently: the body is segment 1 here but segment
    // 2 in the layout with a type line.
    if (typeLine == GM_SK_TEXT_NONE)
        return TextEncodeArgs(SK_HELP_TEXT_DESCRIPTION_UNTYPED, TEXT_PARAM_SEG1, body, TEXT_PARAM_SEG2, attribute,
                              TEXT_PARAM_END);
    return TextEncodeArgs(SK_HELP_TEXT_DESCRIPTION, TEXT_PARAM_SEG1, TextEncode(typeLine), TEXT_PARAM_SEG2, body,
                          TEXT_PARAM_SEG3, attribute, TEXT_PARAM_END);
}

void GmSkFormatScaledValue(TArray<wchar_t>* buffer, int32_t low, int32_t high, uint32_t levelFrom, uint32_t levelTo) {
    int32_t from = ConstSkillCalcValue(int32_t(levelFrom), low, high);
    int32_t to = ConstSkillCalcValue(int32_t(levelTo), low, high);
    // Growth is judged by the ends of the scale, not the two results. With low 10 and high 20, a
    // call from level 12 to 12 gives one number, still in the green markup.
    const bool grows = low != high;
    // Replaces whatever the buffer held, so it can be reused.
    buffer->SetCount(0);
    if (grows)
        TextAppendMarkupTo(buffer, SK_HELP_MARKUP_GROWS);
    if (from == to)
        TextAppendArgsTo(buffer, SK_HELP_TEXT_NUMBER, TEXT_PARAM_NUM1, uint32_t(from), TEXT_PARAM_END);
    else
        TextAppendArgsTo(buffer, SK_HELP_TEXT_RANGE, TEXT_PARAM_NUM1, uint32_t(from), TEXT_PARAM_NUM2, uint32_t(to),
                         TEXT_PARAM_END);
    if (grows)
        TextAppendMarkupTo(buffer, SK_HELP_MARKUP_END);
}

const wchar_t* GmSkFormatQuarters(float value) {
    ASSERT_MSG(value >= 0, "value >= 0");
    // Times are shown to the nearest quarter: 1.5 gives 6 quarters. A tiny time such as 0.05 gives
    // 0.2, rounds to 0 and is lifted to one quarter below.
    uint32_t quarters = value > 0 ? MathRoundToUnsigned(value * 4) : 0;
    // A positive time never reads as nothing.
    if (value > 0 && !quarters)
        quarters = 1;
    // Below one whole the text starts empty, so 0.75 reads as the fraction alone and not as 0
    // followed by it. Exactly 0 gives the empty text with nothing added.
    const wchar_t* text = quarters < 4
                              ? TextEncode(GM_SK_TEXT_NONE)
                              : TextEncodeArgs(SK_HELP_TEXT_NUMBER, TEXT_PARAM_NUM1, quarters / 4, TEXT_PARAM_END);
    // Whole numbers skip this: 8 quarters read 2, while 6 read 1 followed by the half sign.
    if (quarters % 4) {
        const wchar_t fraction[2] = {SK_HELP_FRACTIONS[quarters % 4], 0};
        text = TextConcatArgs(text, SK_HELP_TEXT_LITERAL, TEXT_PARAM_STR1, fraction, TEXT_PARAM_END);
    }
    return text;
}
