// Player composites over composite data files that the outside writer makes.
#include "client/composite/cpsplayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "base/rtl/mem.h"
#include "client/composite/data/cpsdata.h"
#include "client/composite/data/cpsdata_test.h"
#include "engine/const/constmisc.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtextureint.h"
#include "engine/model/mdltest_test.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// The item ids below are positions in the item list that CpsPlayerData writes, so a constant and
// its record have to move together.
const uint32_t CPSPLAYER_PROFESSION = 1;
const uint32_t CPSPLAYER_HOOD = 20;      // kind 17: component 2
const uint32_t CPSPLAYER_MASK = 21;      // kind 19: component 1
const uint32_t CPSPLAYER_BOOTS = 22;     // kind 15: component 3
const uint32_t CPSPLAYER_DEV_ITEM = 23;  // development flag
const uint32_t CPSPLAYER_OTHER_PROF = 24;
const uint32_t CPSPLAYER_RED_BOOTS = 25;  // kind 15 with a texture for blit 1
// Geometry file for sex 0; CpsPlayerRecord gives sex 1 the next id, here 0x7121.
const uint32_t CPSPLAYER_HOOD_GEOMETRY = 0x7120;
const uint32_t CPSPLAYER_RED_TEXTURE = 0x7180;
const uint32_t CPSPLAYER_ITEM_MODEL = 0x7300;

// The composite module's own lines among those captured.
size_t CpsPlayerCompositeLines(const CTestLogCapture& log) {
    // With start position 0, rfind can match only at the very beginning, so a line that merely
    // contains the prefix further on is not counted.
    size_t count = 0;
    for (const std::wstring& line : log.Lines())
        count += line.rfind(L"Composite: ", 0) == 0;
    return count;
}

// The tests fill this by position, and the field order differs from the bit order of the packed
// word: face comes first here, sex next to last.
struct CpsPlayerLook {
    uint32_t face, hairColor, hairStyle, profession, race, height, sex, skin;
};

// The packed appearance word: sex bit 0, height 1..4, skin 5..9, hair colour 10..14, face 15..19,
// profession 20..23, hair style 24..29, race 30..31.
uint32_t CpsPlayerPack(const CpsPlayerLook& look) {
    // Only the height is masked, because tests pass it as a signed value cast to unsigned: -8
    // arrives as 0xFFFFFFF8 and is cut to 8. The other fields must already fit, since a wider
    // value would spill into its neighbour. Profession 1 with height 7 gives 0x10000E.
    return look.sex | (look.height & 0xF) << 1 | look.skin << 5 | look.hairColor << 10 | look.face << 15 |
           look.profession << 20 | look.hairStyle << 24 | look.race << 30;
}

// Builds the JSON for one item: the kind goes in from bit 22 and the profession from bit 18, while
// `extraWord` adds flag bits. Kind 17 of profession 1 becomes 0x4440000. File 0 is the geometry of
// sex 0 and file 5 that of sex 1, so each call uses up two consecutive file ids.
std::string CpsPlayerRecord(uint32_t kind, uint32_t profession, uint32_t geometry, uint32_t extraWord = 0) {
    return "{\"word\": " + std::to_string(kind << 22 | profession << 18 | extraWord) + ", \"files\": {\"0\": " +
           std::to_string(geometry) + ", \"5\": " + std::to_string(geometry + 1) + "}}";
}

// A complete set for `race` and profession 1 (ids 1..7), and items 20..24 of profession 1.
std::string CpsPlayerData(uint32_t race) {
    // The text is assembled by hand, so separators matter: a comma is written before an entry and
    // never after the last one.
    std::string r = std::to_string(race);
    std::string lists;
    // Pairs of list type and the id it offers. Types 10 and 11 share id 2, and types 12 and 13
    // share id 3, which is why nine lists need only seven records.
    const char* types[][2] = {{"1", "1"}, {"11", "2"}, {"10", "2"}, {"13", "3"}, {"12", "3"},
                              {"3", "4"}, {"4", "5"},  {"5", "6"},  {"6", "7"}};
    for (auto& type : types)
        lists += std::string(lists.empty() ? "" : ", ") + "[" + r + ", 1, " + type[0] + ", [" + type[1] + "]]";
    // A record's id is its position in this array. The empty record in front takes id 0, so the
    // real parts begin at 1 with the skeleton.
    std::string items = "{\"word\": 0}, " + CpsPlayerRecord(0, 1, 0x7000) + ", " + CpsPlayerRecord(11, 1, 0x7010) +
                        ", " + CpsPlayerRecord(13, 1, 0x7020) + ", " + CpsPlayerRecord(3, 1, 0x7030) + ", " +
                        CpsPlayerRecord(4, 1, 0x7040) + ", " + CpsPlayerRecord(5, 1, 0x7050) + ", " +
                        CpsPlayerRecord(6, 1, 0x7060);
    // Empty records fill ids 8 to 19 so that the next one appended lands on CPSPLAYER_HOOD. Adding
    // a part above without moving the loop's start would shift every item after it.
    for (uint32_t id = 8; id < CPSPLAYER_HOOD; ++id)
        items += ", {\"word\": 0}";
    // Appended in id order from 20 to 25. The last record is written out by hand because it
    // carries a texture under file 1 and has a geometry for sex 0 alone (29040 is 0x7170).
    items += ", " + CpsPlayerRecord(17, 1, CPSPLAYER_HOOD_GEOMETRY) + ", " + CpsPlayerRecord(19, 1, 0x7130) + ", " +
             CpsPlayerRecord(15, 1, 0x7140) + ", " + CpsPlayerRecord(15, 1, 0x7150, COMPOSITE_ITEM_DEVELOPMENT) + ", " +
             CpsPlayerRecord(15, 2, 0x7160) + ", {\"word\": " + std::to_string(15u << 22 | 1u << 18) +
             ", \"files\": {\"0\": 29040, \"1\": " + std::to_string(CPSPLAYER_RED_TEXTURE) + "}}";
    // Items 26..28: a stand-alone model, a geometry for sex 1 only, no geometry.
    const std::string boots = std::to_string(15u << 22 | 1u << 18);
    // File 10 holds the stand-alone model of item 26. Item 27 has only file 5, so a request for
    // sex 0 finds no geometry of its own, and item 28 has no files at all.
    items += ", {\"word\": " + boots + ", \"files\": {\"0\": 29041, \"10\": " +
             std::to_string(CPSPLAYER_ITEM_MODEL) + "}}, {\"word\": " + boots +
             ", \"files\": {\"5\": 29042}}, {\"word\": " + boots + "}";
    return CpsTestWrite("{\"races\": 3, \"lists\": [" + lists + "], \"items\": [" + items + "]}");
}

// Fixture with composite data for race 0, profession 1. It keeps one reference to each player
// listed in m_players until TearDown, so tests can use the raw pointers to their end without
// releasing them.
class CpsPlayer : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        LoadData(0);
    }
    // Takes things down in the reverse order of SetUp: the players go first, while the composite
    // data and the model world they were built from still exist.
    void TearDown() override {
        for (CICompositePlayer* player : m_players)
            player->Release();
        CompositeDataLoadBytes("", 0);
        MdlTestWorld::TearDown();
    }
    // Replaces the data loaded before, so a test can switch races after SetUp. The ASSERT returns
    // only from this function: when SetUp made the call, googletest then skips the test body, but
    // when a test made it, the test runs on, marked as failed.
    void LoadData(uint32_t race) {
        std::string data = CpsPlayerData(race);
        ASSERT_TRUE(CompositeDataLoadBytes(data.data(), uint32_t(data.size())));
    }
    // Builds the player at resolution 1, which is half size with blit textures of 256 x 256. Tests
    // that compare full-size textures construct their player themselves.
    CICompositePlayer* Create(const CpsPlayerLook& look, uint32_t flags = 0) {
        const float origin[3] = {0, 0, 0};
        CICompositePlayer* player =
            MemNewObject<CICompositePlayer>(__FILE__, __LINE__, flags, 1u, CpsPlayerPack(look), origin);
        player->AddRef();
        m_players.push_back(player);
        return player;
    }
    // Puts composite item `id` into `slot` as the item client would hand it.
    void Wear(CICompositePlayer* player, uint32_t slot, uint32_t id) {
        // Starting from a fresh record keeps the colour, dye and flags of an item worn earlier in
        // this slot from carrying over. AddItem is given only the slot number, so the record must
        // be complete before the call.
        player->m_slotItemData[slot] = ItemCliData();
        player->m_slotItemData[slot].fileId = id;
        player->m_slotItemData[slot].flags = ITEM_FLAG_COMPOSITE;
        player->AddItem(slot);
    }

    std::vector<CICompositePlayer*> m_players;
};

// The height is a signed four-bit field, so -8 is the lowest step and 7 the highest. The scale is
// base + (height + 8) * 0.16 / 15: for profession 1, sex 0, -8 gives the base 0.97 and 7 gives
// 0.97 + 0.16 = 1.13. Height 0 is the ninth step, hence the 8 in the last case.
TEST(CpsPlayerHeight, TheHeightFieldSpreadsEachProfessionsBaseOverSixteenSteps) {
    const struct {
        int32_t height;
        uint32_t sex, profession;
        float scale;
    } cases[] = {
        {7, 0, 1, 1.13f}, {-8, 0, 1, 0.97f}, {7, 1, 1, 1.07f}, {-8, 0, 3, 0.87f}, {0, 0, 0, 0.92f + 8 * 0.16f / 15},
    };
    for (const auto& c : cases) {
        uint32_t appearance = CpsPlayerPack({0, 0, 0, c.profession, 0, uint32_t(c.height), c.sex, 0});
        EXPECT_NEAR(c.scale, CICompositePlayer::HeightScale(appearance, c.sex, c.profession), 1e-6f)
            << c.height << " " << c.sex << " " << c.profession;
    }
}

TEST_F(CpsPlayer, ACompleteSetIsUsedAsItStandsAndBuildsTheBaseComponents) {
    CTestLogCapture log;
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 7, 0, 0});
    EXPECT_EQ(0u, player->m_race);
    EXPECT_EQ(CPSPLAYER_PROFESSION, player->m_profession);
    // No line from the composite module means that no substitution took place.
    EXPECT_EQ(0u, CpsPlayerCompositeLines(log));
    EXPECT_NEAR(1.13f, ModelGetScale(player->m_model), 1e-6f);
    // Indexed by component, with the part ids of CpsPlayerData as values. Components 1 and 7 have
    // no base part and keep id 0.
    const uint32_t expected[COMPOSITE_COMPONENTS] = {2, 0, 3, 4, 6, 7, 5, 0};
    for (uint32_t c = 0; c < COMPOSITE_COMPONENTS; ++c)
        EXPECT_EQ(expected[c], player->m_componentBase[c].m_id) << c;
    // A new composite is queued with all its geometry bits dirty. CompositeUpdate does the pending
    // work, clears the bits and takes the composite off the list, so both halves are checked
    // around the call.
    EXPECT_TRUE(player->m_updateLink.IsLinked());
    CompositeUpdate();
    EXPECT_FALSE(player->m_updateLink.IsLinked());
    EXPECT_EQ(0u, player->m_geometryDirty);
}

// Race 2 of profession 1 has no hair colours of sex 0 in the colour tables: the sex changes too.
TEST_F(CpsPlayer, AMissingRaceIsSubstitutedOnceAndLoggedOnce) {
    const struct {
        uint32_t dataRace, race, foundRace, foundSex;
    } cases[] = {{1, 0, 1, 0}, {1, 3, 1, 0}, {2, 0, 2, 1}};  // race 3 has room in the word but no parts
    for (const auto& c : cases) {
        // Discards the race 0 data from SetUp, so only `dataRace` has lists. The capture starts
        // afterwards and therefore sees only the lines of the construction.
        LoadData(c.dataRace);
        CTestLogCapture log;
        CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, c.race, 0, 0, 0});
        EXPECT_EQ(c.foundRace, player->m_race) << c.race;
        EXPECT_EQ(c.foundSex, player->m_sex) << c.race;
        std::wstring found = L"[race " + std::to_wstring(c.foundRace) + L", sex " + std::to_wstring(c.foundSex) +
                             L", profession 1]";
        EXPECT_EQ(1u, log.Count(L"Composite: Substituting " + found)) << c.race;
        EXPECT_EQ(1u, log.Count(L"Composite: Missing skeleton [race " + std::to_wstring(c.race) +
                                L", sex 0, profession 1]"))
            << c.race;
        // The two counts above cover the expected lines; this total also rules out any further
        // line from the module, such as a second report for another missing part.
        EXPECT_EQ(2u, CpsPlayerCompositeLines(log)) << c.race;
    }
}

TEST_F(CpsPlayer, AFaceOfAnotherRacesCatalogueWithoutPartsTakesTheCompositesRace) {
    // The number of faces in race 0's catalogue is also the first index past it. It must stay
    // below 32 because the face field has five bits. Only race 0 has parts in the data, so the
    // lookup has to end at part 2.
    uint32_t firstOfRace1 = ConstCharGetAppearanceCount(APPEARANCE_FACE, 0, CPSPLAYER_PROFESSION, 0);
    ASSERT_LT(firstOfRace1, 32u);
    CICompositePlayer* player = Create({firstOfRace1, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    EXPECT_EQ(2u, player->m_componentBase[0].m_id);
}

TEST_F(CpsPlayer, AProfessionPastTheTablesIsSubstitutedToo) {
    // Profession 12 fits the four-bit field but has no set. The substitute changes the profession
    // alone: the requested sex 1 is kept because the set is complete for it too.
    CICompositePlayer* player = Create({0, 0, 0, 12, 0, 0, 1, 0});
    EXPECT_EQ(CPSPLAYER_PROFESSION, player->m_profession);
    EXPECT_EQ(1u, player->m_sex);
}

// The data has no alternate skeletons: no set is complete for that flag, and race 0 has no lists.
TEST_F(CpsPlayer, DataWithoutACompleteSetGivesAnEmptyModelThatTakesNoParts) {
    LoadData(1);
    CTestLogCapture log;
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0}, COMPOSITE_FLAG_ALT_SKELETON);
    // The model handle exists even though nothing was found, so callers can treat such a player
    // like any other. The checks below show that it is never queued and that item calls leave its
    // components empty.
    EXPECT_TRUE(player->m_model);
    EXPECT_TRUE(log.Has(L"Failed to find any composite assets"));
    EXPECT_FALSE(player->m_updateLink.IsLinked());
    Wear(player, 2, CPSPLAYER_HOOD);
    // Face, hair, height and skin change while race, sex and profession stay the same, so the call
    // succeeds even with no parts to show.
    EXPECT_TRUE(player->SetAppearance(CpsPlayerPack({3, 2, 1, CPSPLAYER_PROFESSION, 0, 5, 0, 4}), nullptr));
    CompositeUpdate();
    EXPECT_EQ(0u, player->m_componentItem[2].m_id);
}

TEST_F(CpsPlayer, HeadgearThatHidesTheFaceShowsItAgainUnlessTheBodyCostumeHidesIt) {
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    // Clears the initial dirty bits, so that bit 0 seen after the headgear goes on can only come
    // from the headgear.
    CompositeUpdate();
    Wear(player, COMPOSITE_SLOT_HEADGEAR_COSTUME, 3548);
    // Costume 3548 clears bit 0 in both masks, which hides component 0 whether its part comes from
    // the body or from an item. Component 0 is marked dirty because hiding a part changes the
    // geometry list.
    EXPECT_EQ(0xFFFEu, player->m_baseMask);
    EXPECT_EQ(0xFFFEu, player->m_itemMask);
    EXPECT_EQ(1u, player->m_geometryDirty & 1);
    player->RemoveItem(COMPOSITE_SLOT_HEADGEAR_COSTUME);
    EXPECT_EQ(0xFFFFu, player->m_baseMask);

    // The body costume clears bits 0 to 2. Headgear put on over it and removed again must not
    // bring bit 0 back, because the body costume still hides that component: removal has to work
    // out what the remaining costume hides instead of simply setting the bit.
    Wear(player, COMPOSITE_SLOT_BODY_COSTUME, 2801);
    EXPECT_EQ(0xFFF8u, player->m_baseMask);
    EXPECT_EQ(0xFFF8u, player->m_itemMask);
    Wear(player, COMPOSITE_SLOT_HEADGEAR_COSTUME, 3548);
    player->RemoveItem(COMPOSITE_SLOT_HEADGEAR_COSTUME);
    EXPECT_EQ(0xFFF8u, player->m_baseMask);
}

TEST_F(CpsPlayer, ANewHairColourReblitsFaceAndHairWithoutNewGeometry) {
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    CompositeUpdate();
    float scale = 0;
    EXPECT_TRUE(player->SetAppearance(CpsPlayerPack({0, 1, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0}), &scale));
    // Bits 0 and 2 are the face and the hair, the two components that use the hair colour. Their
    // parts stay the same, so a new blit is enough and no geometry bit is set.
    EXPECT_EQ(0x5u, player->m_reblitDirty);
    EXPECT_EQ(0u, player->m_geometryDirty);
    EXPECT_TRUE(player->m_updateLink.IsLinked());

    // Only the height differs from the previous word. The scale handed back must equal the one set
    // on the model, and the expected value can leave out the hair colour because HeightScale does
    // not depend on it.
    EXPECT_TRUE(player->SetAppearance(CpsPlayerPack({0, 1, 0, CPSPLAYER_PROFESSION, 0, 3, 0, 0}), &scale));
    EXPECT_NEAR(ModelGetScale(player->m_model), scale, 1e-6f);
    EXPECT_NEAR(CICompositePlayer::HeightScale(CpsPlayerPack({0, 0, 0, 1, 0, 3, 0, 0}), 0, 1), scale, 1e-6f);
}

TEST_F(CpsPlayer, AnotherRaceSexOrProfessionNeedsAnotherComposite) {
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    uint32_t before = player->m_appearance;
    // Each look differs from the player's in exactly one field: profession, then race, then sex. A
    // refused call must also leave the stored appearance word as it was.
    const CpsPlayerLook others[] = {{0, 0, 0, 2, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 1, 0}};
    for (const CpsPlayerLook& look : others)
        EXPECT_FALSE(player->SetAppearance(CpsPlayerPack(look), nullptr));
    EXPECT_EQ(before, player->m_appearance);
}

TEST_F(CpsPlayer, RemovingTheHoodAlsoRemovesTheMask) {
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    Wear(player, 2, CPSPLAYER_HOOD);
    Wear(player, 3, CPSPLAYER_MASK);
    // Builds both items first, so the dirty bits checked at the end stem from the removal.
    CompositeUpdate();
    EXPECT_EQ(CPSPLAYER_HOOD, player->m_componentItem[2].m_id);
    EXPECT_EQ(CPSPLAYER_MASK, player->m_componentItem[1].m_id);
    EXPECT_NE(COMPOSITE_CLASS_INDEX_NONE, player->m_componentClassIndex[2]);

    // Only the hood's slot is named, yet component 1, which holds the mask worn in slot 3, has to
    // be emptied as well. Both components then need new geometry: bits 1 and 2 make 0x6.
    player->RemoveItem(2);
    EXPECT_EQ(0u, player->m_componentItem[2].m_id);
    EXPECT_EQ(0u, player->m_componentItem[1].m_id);
    EXPECT_EQ(0x6u, player->m_geometryDirty & 0x6);
}

TEST_F(CpsPlayer, ItemsOfAnotherProfessionDevelopmentItemsAndNonItemsAreRefused) {
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    // Takes the new player off the update list, so that finding it still unlinked at the end
    // proves that none of the refused items queued any work.
    CompositeUpdate();
    CTestLogCapture log;
    player->SetItem(CPSPLAYER_OTHER_PROF, 0, 0, 0);
    player->SetItem(CPSPLAYER_DEV_ITEM, 0, 0, 0);
    player->SetItem(1, 0, 0, 0);  // the skeleton: kind 0 has no component
    for (const CompositeComponent& component : player->m_componentItem)
        EXPECT_EQ(0u, component.m_id);
    EXPECT_TRUE(log.Has(L"Composite item 24 is not compatible with character profession 1"));
    EXPECT_TRUE(log.Has(L"Composite::ValidateComposite(): Composite item 23 marked with DEV flag used in LIVE build"));
    EXPECT_TRUE(log.Has(L"CICompositePlayer::SetItem(): Undefined component for composite item 1."));
    EXPECT_FALSE(player->m_updateLink.IsLinked());
}

TEST_F(CpsPlayer, TheSummaryListsTheCompositeArmourAndADyeOfMaterialZeroIs43) {
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    Wear(player, 2, CPSPLAYER_HOOD);
    // Changed after Wear, without another AddItem, because the summary is read from the slot
    // records and not from the composed components. The material stays zero while the dye flag is
    // set, which is the case reported as 43.
    player->m_slotItemData[2].color = 0x1234;
    player->m_slotItemData[2].flags |= ITEM_FLAG_DYED;
    Wear(player, 5, CPSPLAYER_BOOTS);
    // Has a file id but lacks ITEM_FLAG_COMPOSITE, so it is left out. The entries are packed in
    // slot order: slots 2 and 5 become entries 0 and 1.
    player->m_slotItemData[6].fileId = 0x9999;  // a linked item, not composite
    CompositeSummary summary;
    player->GetSummary(&summary);
    EXPECT_EQ(player->m_appearance, summary.appearance);
    ASSERT_EQ(2u, summary.count);
    EXPECT_EQ(CPSPLAYER_HOOD, summary.ids[0]);
    EXPECT_EQ(0x1234u, summary.colors[0]);
    EXPECT_EQ(43u, summary.materials[0]);
    EXPECT_EQ(CPSPLAYER_BOOTS, summary.ids[1]);
    EXPECT_EQ(0u, summary.materials[1]);

    CompositeSummary none;
    // A count other than zero beforehand shows that the call without a player resets the summary
    // as well as returning false.
    none.count = 7;
    EXPECT_FALSE(CompositeGetSummary(nullptr, &none));
    EXPECT_EQ(0u, none.count);
}

TEST_F(CpsPlayer, AnItemsGeometryIsItsModelFileOrItsSexesGeometry) {
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 1, 0});
    // The player has sex 1, so the id after the sex 0 file is returned. Without a player the
    // lookup falls back to sex 0.
    EXPECT_EQ(CPSPLAYER_HOOD_GEOMETRY + 1, CICompositePlayer::GetCompositeGeometry(CPSPLAYER_HOOD, player));
    EXPECT_EQ(CPSPLAYER_HOOD_GEOMETRY, CICompositePlayer::GetCompositeGeometry(CPSPLAYER_HOOD, nullptr));
    EXPECT_EQ(0u, CICompositePlayer::GetCompositeGeometry(2, nullptr));  // a face is no item
}

TEST_F(CpsPlayer, TheControlledPlayerKeepsItsCompositeUntilTheShutdown) {
    const float origin[3] = {0, 0, 0};
    HModel model = nullptr;
    float scale = 0;
    HCompositePlayer handle = CompositeCreatePlayer(0, 1, CpsPlayerPack({0, 0, 0, 1, 0, 7, 0, 0}), origin, &model,
                                                    &scale);
    EXPECT_NEAR(1.13f, scale, 1e-6f);
    CICompositePlayer* player = static_cast<CICompositePlayer*>(HandleGet(handle, COMPOSITE_KEY));
    // Making the player the controlled one adds a reference of the composite module's own. That is
    // why the raw pointer stays valid after the handle is closed, with exactly one reference left.
    CompositeSetControlledPlayer(handle);
    HandleClose(handle);
    EXPECT_EQ(1, player->RefCount());
    // A null handle stands for the controlled player, so the boots end up on the composite whose
    // handle was just closed.
    CompositeSetItem(nullptr, CPSPLAYER_BOOTS, 0, 0);
    EXPECT_EQ(CPSPLAYER_BOOTS, player->m_componentItem[3].m_id);
    EXPECT_EQ(0x7140u, CompositeGetGeometry(CPSPLAYER_BOOTS));
    CompositeShutdown();
    // Shutdown drops the last reference, which empties the list of composites; `player` must not
    // be used from here on. The model is a separate handle that the test still owns and closes.
    EXPECT_FALSE(ICompositeAll().Head());
    HandleClose(model);
}

// A 512 x 512 DDS of one colour, made by ImageMagick, uncompressed or in `compression`.
std::string CpsPlayerDds(const std::string& color, const std::string& compression = "none",
                         const std::string& size = "512x512") {
    LinuxResult result = LinuxRun({"imagemagick"}, "convert -size " + size + " xc:'" + color +
                                                       "' -alpha on -define dds:compression=" + compression +
                                                       " dds:-");
    // ASSERT cannot be used in a function that returns a value, so a failed conversion is recorded
    // here and the test goes on with whatever was written.
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

// Pillow's mask of the rectangles of component 3 of blit texture 1 (profession 1, sex 0) at
// 1 / `scale` of full resolution: one byte per pixel, 255 inside.
std::string CpsPlayerPillowMask(uint32_t scale = 1) {
    // The rectangles come from the table the blit reads, but Pillow fills them. The comparison
    // therefore checks the blitter's drawing and scaling, not the table's contents.
    uint32_t count = 0;
    const ConstCompositeRect* rects = ConstCompositeGetBlitInfo(CPSPLAYER_PROFESSION, 0, 1, 3, &count);
    std::string boxes = "[";
    for (uint32_t i = 0; i < count; ++i)
        boxes += std::string(i ? "," : "") + "[" + std::to_string(rects[i].x0) + "," + std::to_string(rects[i].y0) +
                 "," + std::to_string(rects[i].x1) + "," + std::to_string(rects[i].y1) + "]";
    boxes += "]";
    // The table's right and bottom edges are exclusive while Pillow draws both corners, hence the
    // - 1. At scale 2 a box from 0 to 128 covers pixels 0 to 63. The mask goes out through the
    // binary buffer, so its bytes are not changed as text.
    const std::string script = R"(
import json, sys
from PIL import Image, ImageDraw
s = int(sys.argv[2])
out = Image.new("L", (512 // s, 512 // s))
draw = ImageDraw.Draw(out)
for x0, y0, x1, y1 in json.loads(sys.argv[1]):
    draw.rectangle([x0 // s, y0 // s, x1 // s - 1, y1 // s - 1], fill=255)
sys.stdout.buffer.write(out.tobytes())
)";
    LinuxResult result = LinuxRun({"python3", "python3-pil"}, "python3 -c " + LinuxQuote(script) + " " +
                                                                  LinuxQuote(boxes) + " " + std::to_string(scale));
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

// Blit texture 1 of `model` (at 1 / `scale` of full resolution) is red exactly inside Pillow's
// rectangles of component 3.
void CpsPlayerExpectRedInsideOnly(HModel model, uint32_t scale) {
    HGrTexture blit = nullptr;
    ModelGetTexture(model, 1, &blit, nullptr);
    ASSERT_TRUE(blit);
    CIGrTexture2dData* data = IGrTexture2dOf(IGrTextureGet(blit));
    ASSERT_TRUE(data && data->m_bits);
    const uint32_t side = 512 / scale;
    ASSERT_EQ(side, data->m_dims.x);
    std::string mask = CpsPlayerPillowMask(scale);
    ASSERT_EQ(side * side, mask.size());
    uint32_t inside = 0;
    uint32_t wrong = 0;
    for (uint32_t at = 0; at < side * side; ++at) {
        uint32_t pixel;
        // Pixels are four bytes each with no gap between rows, so one running index covers the
        // image. The alpha byte is masked off and only the colour decides.
        std::memcpy(&pixel, data->m_bits[0] + 4 * at, 4);
        bool red = (pixel & 0xFFFFFF) == 0xFF0000;
        bool masked = mask[at] != 0;
        inside += masked;
        // The counter rises only on a mismatch, because && stops before it otherwise. The first
        // five are printed in full and the rest are only counted, which keeps a wholly wrong
        // texture from flooding the output.
        if (red != masked && wrong++ < 5)
            ADD_FAILURE() << "at " << at % side << "," << at / side << ": " << std::hex << pixel;
    }
    // Without this check an empty rectangle list and an untouched texture would agree everywhere
    // and pass.
    EXPECT_NE(0u, inside);
    EXPECT_EQ(0u, wrong);
    HandleClose(blit);
}

TEST_F(CpsPlayer, AnItemsTextureIsBlittedIntoItsRectanglesOfTheModelsBlitTexture) {
    // Turns off throttling and lets files arrive at once, so a single CompositeUpdate is enough to
    // load and blit the texture. Both settings outlive the test and are put back at its end.
    GrTextureSetThrottle(false);
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    Put(CPSPLAYER_RED_TEXTURE, 0, CpsPlayerDds("#ff0000"));
    const float origin[3] = {0, 0, 0};
    // Constructed directly because Create uses half resolution, whereas the 512 x 512 source and
    // the mask at scale 1 need resolution 0.
    CICompositePlayer* player = MemNewObject<CICompositePlayer>(
        __FILE__, __LINE__, 0u, 0u, CpsPlayerPack({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0}), origin);
    player->AddRef();
    m_players.push_back(player);
    player->SetItem(CPSPLAYER_RED_BOOTS, 0, 0, 0);
    CompositeUpdate();

    CpsPlayerExpectRedInsideOnly(player->m_model, 1);
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
    GrTextureSetThrottle(true);
}

// Composite items by item id, as the item client would hand them.
ItemCliData CpsPlayerItem(uint32_t itemId) {
    ItemCliData data = ItemCliData();
    // Item ids in these tests are the composite id plus 1000, so item 1025 maps to composite item
    // 25. The distance keeps the two kinds of id from being mixed up unnoticed.
    data.fileId = itemId - 1000;
    data.flags = ITEM_FLAG_COMPOSITE;
    return data;
}

void CpsPlayerItemData(uint32_t itemId, ItemCliData* data) {
    *data = CpsPlayerItem(itemId);
}

std::wstring CpsPlayerModelName(HModel model) {
    // Zeroed first, so a model without a file gives an empty string, which is what the cases for
    // an empty model expect.
    wchar_t name[260] = {};
    ModelGetFileName(model, 260, name);
    return name;
}

std::wstring CpsPlayerIdName(uint32_t id) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(id, name);
    return name;
}

TEST_F(CpsPlayer, AnItemModelStandsAloneOrWearsItsGeometryOnItsProfessionsSkeleton) {
    // Replaces the item lookup for the whole module, so it has to be reset to null before the test
    // ends.
    CompositeTestSetItemData(CpsPlayerItemData);
    GrTextureSetThrottle(false);
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    // Item models are built at half resolution, which takes its texture from the file id after the
    // full-size one. The source is therefore 256 x 256.
    Put(CPSPLAYER_RED_TEXTURE + 1, 0, CpsPlayerDds("#ff0000", "none", "256x256"));
    const struct {
        // `file` is the model expected: the skeleton for sex 0 (0x7000) or sex 1 (0x7001), the
        // item's own model, or nothing. A null `logged` means that no message belongs to the case.
        uint32_t composite;
        std::wstring file;
        const wchar_t* logged;
    } cases[] = {
        {CPSPLAYER_RED_BOOTS, CpsPlayerIdName(0x7000), nullptr},
        {26, CpsPlayerIdName(CPSPLAYER_ITEM_MODEL), nullptr},
        {27, CpsPlayerIdName(0x7001), nullptr},  // sex 0 has no geometry: sex 1's on its skeleton
        {28, L"", L"CICompositePlayer::CreateItemModel(): No geometry defined for composite id 28."},
        {2, L"", L"CICompositePlayer::CreateItemModel(): Composite id 2 is not an item."},
    };
    const float origin[3] = {0, 0, 0};
    for (const auto& c : cases) {
        CTestLogCapture log;
        HModel model = CompositeCreateItemModel(1000 + c.composite, origin);
        EXPECT_EQ(c.file, CpsPlayerModelName(model)) << c.composite;
        bool logged = false;
        for (const std::wstring& line : log.Lines())
            logged |= c.logged && line == c.logged;
        EXPECT_EQ(c.logged != nullptr, logged) << c.composite;
        if (c.composite == CPSPLAYER_RED_BOOTS) {
            // Half resolution, without skin and tabard textures.
            CpsPlayerExpectRedInsideOnly(model, 2);
            HGrTexture skin = nullptr;
            ModelGetTexture(model, 0, &skin, nullptr);
            EXPECT_FALSE(skin);
        }
        HandleClose(model);
    }
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
    GrTextureSetThrottle(true);
    CompositeTestSetItemData(nullptr);
}

// Log lines of refused blits among those captured.
size_t CpsPlayerRefusedBlits(const CTestLogCapture& log) {
    size_t count = 0;
    for (const std::wstring& line : log.Lines())
        count += line.find(L"Composite: no blit into format") == 0;
    return count;
}

TEST_F(CpsPlayer, ATabardIsBuiltOnItsBlitTextureAndTrimsPastTheTableAreSkipped) {
    GrTextureSetThrottle(false);
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    const uint32_t shape = 1, pattern = 2, emblem = 3;
    // The file ids come from the game's own tables, so the textures are written exactly where the
    // tabard builder will look for them.
    ConstTabardColor files = ConstGuildGetTabardColor(shape);
    Put(files.base, 0, CpsPlayerDds("#808080", "dxt5"));
    Put(files.trim, 0, CpsPlayerDds("#ffffff80", "dxt5"));
    Put(ConstGuildGetTabardPattern(pattern), 0, CpsPlayerDds("#00000080", "dxt5"));
    Put(ConstGuildGetEmblem(emblem), 0, CpsPlayerDds("#ffffffc0", "dxt5"));
    // Trims 0 to 13 are in the table, so 13 and 14 test the two sides of its end. Both resolutions
    // occur among the valid and the invalid trims.
    struct Case {
        uint32_t trim, resolution;
        bool outOfRange;
    } cases[] = {{0, 0, false}, {9, 0, false}, {13, 1, false}, {14, 0, true}, {255, 1, true}};
    for (const Case& c : cases) {
        CTestLogCapture log;
        HGrTexture texture = CompositeCreateTabardTexture(c.resolution);
        CompositeTabard tabard = {1, 2, 3, shape, pattern, emblem, c.trim};
        CompositeBuildTabard(texture, c.resolution, &tabard, 0);
        CIGrTexture2dData* data = IGrTexture2dOf(IGrTextureGet(texture));
        ASSERT_TRUE(data);
        // Expected in every case: a trim past the table is logged and skipped, and the rest of the
        // tabard is still built.
        EXPECT_TRUE(data->m_bits) << c.trim;
        EXPECT_EQ(uint32_t(GR_FORMAT_DXT1), data->m_format);
        bool logged = false;
        for (const std::wstring& line : log.Lines())
            logged |= line == L"Composite: tabard trim " + std::to_wstring(c.trim) + L" is out of range";
        EXPECT_EQ(c.outOfRange, logged) << c.trim;
        HandleClose(texture);
    }
    GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
    GrTextureSetThrottle(true);
}

TEST_F(CpsPlayer, ATabardWhoseFilesAreNotHereYetIsBuiltWithoutThePatternAndLogsThat) {
    GrTextureSetThrottle(false);
    // File arrival is left at its real setting and nothing is written, so the builder has to work
    // with textures that hold no data yet. The message below reports the layer left out, while the
    // tabard texture itself still gets its bits.
    CTestLogCapture log;
    HGrTexture texture = CompositeCreateTabardTexture(0);
    // Shape, pattern and emblem files that no test writes.
    CompositeTabard tabard = {1, 2, 3, 5, 6, 7, 9};
    CompositeBuildTabard(texture, 0, &tabard, 0);
    CIGrTexture2dData* data = IGrTexture2dOf(IGrTextureGet(texture));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->m_bits);
    bool logged = false;
    for (const std::wstring& line : log.Lines())
        logged |= line == L"Composite: no blit into format 0 with blt flags 4; left out";
    EXPECT_TRUE(logged);
    HandleClose(texture);
    GrTextureSetThrottle(true);
}

TEST_F(CpsPlayer, AMaskedHairColourTintLeavesOutTheBlendTheArmourTextureCannotTakeAndLogsItOnce) {
    GrTextureSetThrottle(false);
    CICompositePlayer* player = Create({0, 0, 0, CPSPLAYER_PROFESSION, 0, 0, 0, 0});
    HGrTexture blit = nullptr;
    ModelGetTexture(player->m_model, 1, &blit, nullptr);
    ASSERT_TRUE(blit);
    // The source matches the 256 x 256 blit texture of a half-resolution player. Texture and mask
    // are filled with the same opaque red.
    Coord2u dims(256, 256);
    ImgLevels bits = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(bits[0]);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        pixels[i] = 0xFFFF0000u;
    HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB8888, dims, 1, GR_TEXTURE_ENABLE_MODIFICATION);
    HGrTexture mask = GrTextureCreate(bits, GR_FORMAT_ARGB8888, dims, 1, GR_TEXTURE_ENABLE_MODIFICATION);
    GrImageFree(bits);
    const ConstColorInfo hairColour = {0.1f, 1, 2, 0.5f, 1};
    CTestLogCapture log;
    // The second pass meets the same refused blend; a count of one shows that the message is not
    // repeated for each blit.
    for (uint32_t pass = 0; pass < 2; ++pass)
        Composite::ITextureBlit(player->m_model, texture, CPSPLAYER_PROFESSION, 0, 1, 3, 1, 0, hairColour, mask);
    EXPECT_EQ(1u, CpsPlayerRefusedBlits(log));
    uint32_t count = 0;
    const ConstCompositeRect* rects = ConstCompositeGetBlitInfo(CPSPLAYER_PROFESSION, 0, 1, 3, &count);
    ASSERT_NE(0u, count);
    CIGrTexture2dData* data = IGrTexture2dOf(IGrTextureGet(blit));
    ASSERT_TRUE(data && data->m_bits);
    uint32_t pixel;
    // The player's composite is at half resolution: a blit texture of 256 x 256.
    std::memcpy(&pixel, data->m_bits[0] + 4 * (rects[0].y0 / 2 * 256 + rects[0].x0 / 2), 4);
    EXPECT_EQ(0xFF0000u, pixel & 0xFFFFFF);
    HandleClose(mask);
    HandleClose(texture);
    HandleClose(blit);
    GrTextureSetThrottle(true);
}

// Streams of calls as server values drive them: appearance words, item ids, colours and slots.
// Each step is 8 bytes: the call, a slot, a 16-bit id or colour, and a 32-bit word.
TEST_F(CpsPlayer, FuzzedCallStreamsNeverCrashOrAssert) {
    LoadData(1);
    std::string stream;
    // Seed stream that reaches all eight calls, so mutations start from a sequence that creates a
    // player before it uses one. The word of the first step is 0x00100000: race 0, profession 1,
    // which the race 1 data can serve only by substitution.
    const uint8_t steps[][8] = {
        {0, 0, 0, 0, 0x00, 0x00, 0x10, 0x00}, {2, 2, 20, 0, 0, 0, 0, 0}, {2, 3, 21, 0, 0, 0, 0, 0},
        {4, 0, 22, 0, 0x34, 0x12, 0, 0},      {5, 0, 0, 0, 0, 0, 0, 0},  {1, 0, 0, 0, 0x22, 0x04, 0x10, 0x40},
        {3, 2, 0, 0, 0, 0, 0, 0},             {6, 0, 0, 0, 0, 0, 0, 0},  {7, 0, 0, 0, 7, 0, 1, 0},
        {2, 8, 0xEC, 0x0D, 0, 0, 0, 0},       {5, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& step : steps)
        stream.append(reinterpret_cast<const char*>(step), sizeof(step));
    TestFuzz({stream}, 0xC0A7, 8, [this](const uint8_t* data, size_t bytes) {
        CICompositePlayer* player = nullptr;
        // A remainder shorter than one step is ignored, so streams of any length can be read.
        for (size_t at = 0; at + 8 <= bytes; at += 8) {
            const uint8_t* step = data + at;
            // Keeps the slot within m_slotItemData, which is indexed directly below.
            uint32_t slot = step[1] % ITEM_EQUIP_SLOTS;
            uint32_t id = uint32_t(step[2] | step[3] << 8);
            // Little-endian: 34 12 00 00 becomes 0x1234. The top byte is made unsigned before the
            // shift, because a value of 0x80 or more shifted by 24 would not fit a signed int.
            uint32_t word = uint32_t(step[4] | step[5] << 8 | step[6] << 16 | uint32_t(step[7]) << 24);
            // Until the first create step there is no player, so other calls are skipped.
            if (!player && step[0] % 8 != 0)
                continue;
            switch (step[0] % 8) {
            case 0:
                // A further create step replaces the player, and its single reference must be
                // dropped first. One word supplies everything for the new player: bits 0 to 2 the
                // flags, bit 3 the resolution, and the whole word the appearance.
                if (player)
                    player->Release();
                player = MemNewObject<CICompositePlayer>(__FILE__, __LINE__, word & 7, word >> 3 & 1, word,
                                                         std::array<float, 3>{0, 0, 0}.data());
                player->AddRef();
                break;
            case 1: player->SetAppearance(word, nullptr); break;
            case 2:
                player->m_slotItemData[slot] = ItemCliData();
                player->m_slotItemData[slot].fileId = id;
                player->m_slotItemData[slot].color = uint16_t(word);
                player->m_slotItemData[slot].material = uint8_t(word >> 16);
                // Lets only two flag bits of the word through; the others stay zero.
                player->m_slotItemData[slot].flags = word & 0x20000004;
                player->AddItem(slot);
                break;
            case 3: player->RemoveItem(slot); break;
            case 4:
                // Id 0 is not passed on, so SetItem is called only with a non-zero id.
                if (id)
                    player->SetItem(id, word & 0xFFFF, word & ITEM_FLAG_DYED, word >> 16 & 0xFF);
                break;
            case 5: CompositeUpdate(); break;
            case 6: player->ClearItems(); break;
            // Splits the word into four masks of eight bits, one bit per component. The seed's 7,
            // 0, 1, 0 sets base components 0 to 2 and item component 0.
            case 7: player->SetVisibility(word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF, word >> 24); break;
            }
        }
        // Runs work still queued by the last steps while the player exists, so it is exercised
        // even when the stream has no update step at its end.
        CompositeUpdate();
        if (player)
            player->Release();
    });
}

}  // namespace
