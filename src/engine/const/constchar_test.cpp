/*
 * Checks the character constant tables against their own counts and against fixed values. Three
 * switch helpers hide that the appearance functions of slots 1, 2 and 7 have separate names and
 * that sex matters to slot 2 alone, so one loop can cover the three. That loop turns each
 * catalogue entry into its stored value and back, and gathers the values in a set to compare with
 * the totals. The remaining tests pin single table entries, sum the colour counts, hold blit
 * rectangles to their texture size and provoke the assertions on bad arguments.
 */
#include "engine/const/constchar.h"

#include <gtest/gtest.h>

#include <set>

#include "testkit/death.h"

namespace {

// The enumerators count 0, 1, 2 and are not slot numbers themselves; SlotNumber translates them
// where a function wants the real number.
enum Slot { SLOT_1, SLOT_2, SLOT_7 };

// Sex reaches the slot 2 conversion alone. SLOT_7 has no case of its own and takes the default
// branch, so a new enumerator needs its own case here and in the helpers below, or it would be
// tested as slot 7.
uint32_t ToStored(Slot slot, uint32_t index, uint32_t chapter, uint32_t profession, uint32_t sex) {
    switch (slot) {
    case SLOT_1: return ConstCharAppearance1ToStored(index, chapter, profession);
    case SLOT_2: return ConstCharAppearance2ToStored(index, chapter, profession, sex);
    default: return ConstCharAppearance7ToStored(index, chapter, profession);
    }
}

// The inverse of ToStored for the same slot, profession and sex; the chapter is not passed in but
// comes back as the catalogue of the result.
ConstAppearance FromStored(Slot slot, uint32_t stored, uint32_t profession, uint32_t sex) {
    switch (slot) {
    case SLOT_1: return ConstCharAppearance1FromStored(stored, profession);
    case SLOT_2: return ConstCharAppearance2FromStored(stored, profession, sex);
    default: return ConstCharAppearance7FromStored(stored, profession);
    }
}

uint32_t SlotNumber(Slot slot) {
    return slot == SLOT_1 ? 1 : slot == SLOT_2 ? 2 : 7;
}

uint32_t Total(Slot slot, uint32_t profession, uint32_t sex) {
    switch (slot) {
    case SLOT_1: return ConstCharGetAppearance1Total(profession);
    case SLOT_2: return ConstCharGetAppearance2Total(profession, sex);
    default: return ConstCharGetAppearance7Total(profession);
    }
}

}  // namespace

// Every catalogue entry is stored as a value that reads back as that entry, unless it reuses an
// entry of an earlier catalogue; the distinct values are as many as the totals say.
TEST(ConstCharTest, StoredAppearancesMapToTheirCataloguesAndBack) {
    for (Slot slot : {SLOT_1, SLOT_2, SLOT_7}) {
        // Professions start at 1 because ConstCharGetAppearanceCount asserts on profession 0, as
        // the edge test below shows.
        for (uint32_t profession = 1; profession <= 10; ++profession) {
            for (uint32_t sex = 0; sex < CHAR_SEXES; ++sex) {
                // The set is fresh for each slot, profession and sex but spans all chapters, so a
                // value that a later catalogue reuses counts once.
                std::set<uint32_t> stored;
                for (uint32_t chapter = 0; chapter < CHAR_CATALOGUES; ++chapter) {
                    uint32_t count = ConstCharGetAppearanceCount(SlotNumber(slot), chapter, profession, sex);
                    for (uint32_t index = 0; index < count; ++index) {
                        uint32_t value = ToStored(slot, index, chapter, profession, sex);
                        stored.insert(value);
                        ConstAppearance back = FromStored(slot, value, profession, sex);
                        // A lower catalogue means the value was already checked in its own
                        // chapter. A higher one still fails below, and so does CHAR_CATALOGUES,
                        // the answer for a value that belongs to no catalogue.
                        if (back.catalogue < chapter)
                            continue;  // an entry of an earlier catalogue reused
                        EXPECT_EQ(back.catalogue, chapter) << SlotNumber(slot) << " " << profession << " " << sex << " " << index;
                        EXPECT_EQ(back.index, index) << SlotNumber(slot) << " " << profession << " " << sex << " " << chapter;
                    }
                }
                EXPECT_EQ(stored.size(), Total(slot, profession, sex)) << SlotNumber(slot) << " " << profession << " " << sex;
            }
        }
    }
}

TEST(ConstCharTest, AppearanceEdgesFollowTheTables) {
    // Stored value 9 of profession 2 is entry 6 of catalogue 1; the third line takes the same pair
    // back to 9.
    EXPECT_EQ(ConstCharAppearance1FromStored(9, 2).catalogue, 1u);
    EXPECT_EQ(ConstCharAppearance1FromStored(9, 2).index, 6u);
    EXPECT_EQ(ConstCharAppearance1ToStored(6, 1, 2), 9u);
    EXPECT_EQ(ConstCharAppearance7ToStored(5, 1, 1), 0u);
    // A slot number without catalogues, here 3, has a count of 0 and does not assert.
    EXPECT_EQ(ConstCharGetAppearanceCount(3, 0, 1, 0), 0u);
    // Values above 31 count as 0; later catalogues end at index 15.
    EXPECT_EQ(ConstCharAppearance1FromStored(40, 1).index, 0u);
    // CHAR_CATALOGUES, one past the last catalogue, marks a value that no catalogue holds; the
    // index is then the stored value itself, here 24.
    EXPECT_EQ(ConstCharAppearance1FromStored(24, 1).catalogue, CHAR_CATALOGUES);
    EXPECT_EQ(ConstCharAppearance1FromStored(24, 1).index, 24u);
    EXPECT_EQ(ConstCharAppearance2FromStored(30, 3, 1).catalogue, CHAR_CATALOGUES);
    EXPECT_ASSERTION(ConstCharGetMissionMedal(CHAR_MISSION_MEDAL_NONE), "missionMedal != CHAR_MISSION_MEDAL_NONE");
    EXPECT_ASSERTION(ConstCharGetAppearanceCount(0, 0, 0, 0), "profession != CHAR_PROFESSION_NONE");
}

// A row missing from or doubled in a table shifts the entries after it, so a check at a high index
// such as profession 10 also notices a slip in the rows before it.
TEST(ConstCharTest, TextTablesHaveTheirIds) {
    EXPECT_EQ(ConstCharGetProfessionName(8), 2048u);
    EXPECT_EQ(ConstCharGetProfessionName(10), 31549u);
    EXPECT_EQ(ConstCharGetProfessionAbbrev(9), 31553u);
    EXPECT_EQ(ConstCharGetProfessionText3(10), 34524u);
    EXPECT_EQ(ConstCharGetProfessionChapter(7), 2u);
    EXPECT_EQ(ConstCharGetProfessionChapter(10), 3u);
    EXPECT_EQ(ConstCharGetCondition(8), 24984u);
    EXPECT_EQ(ConstCharGetDamageValue(11), 2005u);
    EXPECT_EQ(ConstCharGetDamageName(13), 2022u);
    EXPECT_EQ(ConstCharGetFaction(3), 95122u);
    EXPECT_EQ(ConstCharGetKindSlaying(1), 2397u);
    EXPECT_EQ(ConstCharGetMissionMedal(2), 33635u);
}

TEST(ConstCharTest, ColoursAndCompositesHaveTheirShapes) {
    for (uint32_t sex = 0; sex < CHAR_SEXES; ++sex) {
        // The sums restart for each sex, so each sex on its own must reach CONST_COLORS_HAIR and
        // CONST_COLORS_SKIN. Profession 0 is part of the sum here, unlike in the appearance loop.
        uint32_t hair = 0;
        uint32_t skin = 0;
        for (uint32_t race = 0; race < CHAR_RACES; ++race) {
            for (uint32_t profession = 0; profession < CHAR_PROFESSIONS; ++profession) {
                // Left uninitialised, so the getters have to write a count for each combination,
                // including those that have no colours.
                uint32_t count;
                ConstColorHairGet(race, sex, profession, &count);
                hair += count;
                ConstColorSkinGet(race, sex, profession, &count);
                skin += count;
            }
        }
        EXPECT_EQ(hair, CONST_COLORS_HAIR);
        EXPECT_EQ(skin, CONST_COLORS_SKIN);
    }
    // Indexed by composite type. A row too many does not compile, while a forgotten last row would
    // become 0 and fail against the expected 1.
    const uint32_t components[COMPOSITE_TYPES] = {8, 8, 8, 3, 6, 4, 5, 7, 7, 7, 0, 0, 2, 2, 6, 3, 4, 2, 5, 1};
    for (uint32_t type = 0; type < COMPOSITE_TYPES; ++type)
        EXPECT_EQ(ConstCompositeGetComponent(type), components[type]);
    EXPECT_EQ(ConstCompositeGetDims(0).width, 512u);
    EXPECT_EQ(ConstCompositeGetDims(2).height, 128u);
    // RGB 565 skin, XRGB 8888 armour and hair, DXT1 tabard; the rest DXT5, DXT5 and DXTN.
    const uint32_t formats[COMPOSITE_BLIT_IDS] = {5, 1, 15, 19, 19, 23};
    for (uint32_t blit = 0; blit < COMPOSITE_BLIT_IDS; ++blit)
        EXPECT_EQ(ConstCompositeGetFormat(blit), formats[blit]) << blit;
    for (uint32_t blit = 0; blit < COMPOSITE_BLIT_IDS; ++blit) {
        ConstCompositeDims dims = ConstCompositeGetDims(blit);
        for (uint32_t component = 0; component < COMPOSITE_COMPONENTS; ++component) {
            uint32_t count;
            const ConstCompositeRect* rects = ConstCompositeGetBlitInfo(10, 1, blit, component, &count);
            for (uint32_t i = 0; i < count; ++i) {
                // The far edges may equal the size: blit 0 is 512 wide, so x1 may be 512 but not
                // 513.
                EXPECT_LE(rects[i].x1, dims.width);
                EXPECT_LE(rects[i].y1, dims.height);
            }
        }
    }
    // The hair total doubles as the length of the flag table, so it is the first index that must
    // assert.
    EXPECT_ASSERTION(ConstColorHairGetFlags(CONST_COLORS_HAIR), "index < arrsize(s_colorHairFlags)");
}
