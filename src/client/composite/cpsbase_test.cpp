// Composite slots, costume overrides and linked item models, over model files the outside
// writer makes.
#include "client/composite/composite.h"

#include <gtest/gtest.h>

#include <map>

#include "base/rtl/mem.h"
#include "client/composite/cpsint.h"
#include "engine/const/constmisc.h"
#include "engine/model/mdltest_test.h"

namespace {

// These ids reach both the model archive and the item data, so an item shows a model only if SetUp
// also put a file under its id. CPSBASE_SWORD_FILE is there; CPSBASE_ARMOUR_FILE is not, because
// the costume tests only compare file ids and load no armour model.
const uint32_t CPSBASE_PARENT_FILE = 0x6000;
const uint32_t CPSBASE_SWORD_FILE = 0x6010;
const uint32_t CPSBASE_STAFF_FILE = 0x6020;  // never put into the archive
const uint32_t CPSBASE_ARMOUR_FILE = 0x6030;
// Must equal the classFlags in the sword model that SetUp writes: 4608 decimal is 0x1200.
const uint32_t CPSBASE_SWORD_FLAGS = 0x1200;
// Must equal the "scale" of the parent skeleton that SetUp writes.
const float CPSBASE_PARENT_SCALE = 2.5f;

// Item data by item id, as the item client would answer it.
std::map<uint32_t, ItemCliData>& CpsBaseItems() {
    // One map serves the whole process, because the item data callback is a plain function without
    // a context argument. TearDown empties it, so no test sees the items of another.
    static std::map<uint32_t, ItemCliData> s_cpsBaseItems;
    return s_cpsBaseItems;
}

// An unknown id answers zeroed data with file id 0 and, since it uses find and not operator[],
// adds no entry to the map.
void CpsBaseItemData(uint32_t itemId, ItemCliData* data) {
    auto found = CpsBaseItems().find(itemId);
    *data = found == CpsBaseItems().end() ? ItemCliData() : found->second;
}

ItemCliData CpsBaseItem(uint32_t fileId, uint8_t type, uint16_t color = 0, uint32_t flags = 0) {
    ItemCliData data = ItemCliData();
    data.fileId = fileId;
    data.type = type;
    data.color = color;
    data.flags = flags;
    return data;
}

// A composite whose profession lets costumes apply.
class CpsBaseHero : public CIComposite {
public:
    // Builds its model directly instead of through CompositeCreate, so the parent file must
    // already be in the archive. CpsBase::SetUp sees to that before a test body runs.
    explicit CpsBaseHero(uint32_t profession) : m_profession(profession) {
        const float origin[3] = {0, 0, 0};
        m_model = ModelCreate(ICompositeFileName(CPSBASE_PARENT_FILE).text, origin, 0, nullptr);
    }
    uint32_t GetProfession() override { return m_profession; }

private:
    uint32_t m_profession;
};

// Walks the list of composites waiting for CompositeUpdate and compares addresses. Setting an item
// should put a composite there, and the update should take it off again.
bool CpsBaseIsQueued(CIComposite* composite) {
    TList<CIComposite>& updates = ICompositeUpdates();
    for (CIComposite* node = updates.Head(); node; node = updates.Next(node)) {
        if (node == composite)
            return true;
    }
    return false;
}

class CpsBase : public MdlTestWorld {
protected:
    // The order matters: the base class prepares the world that Put writes to, and both model
    // files must be written before CompositeCreate loads the parent model.
    void SetUp() override {
        MdlTestWorld::SetUp();
        CompositeTestSetItemData(CpsBaseItemData);
        Put(CPSBASE_PARENT_FILE, 0,
            MdlTestWrite(R"({"skeleton": {"scale": 2.5, "actionPoints": [[154318968, 0, 0, 0, 0, 0],
                                                                         [1595533979, 0, 0, 0, 0, 0]]}})"));
        Put(CPSBASE_SWORD_FILE, 0, MdlTestWrite(R"({"geometry": {"classFlags": 4608}})"));
        const float origin[3] = {0, 0, 0};
        m_handle = CompositeCreate(CPSBASE_PARENT_FILE, 0, origin, &m_model, nullptr);
        // A plain pointer for looking at members; TearDown closes the two handles and releases
        // nothing through this pointer.
        m_composite = static_cast<CIComposite*>(HandleGet(m_handle, COMPOSITE_KEY));
    }
    // Undoes SetUp in reverse: the handles go while the archive world still stands, then the item
    // callback and its data are withdrawn, and the base class comes last.
    void TearDown() override {
        HandleClose(m_model);
        HandleCloseSafe(m_handle);
        CompositeTestSetItemData(nullptr);
        CpsBaseItems().clear();
        MdlTestWorld::TearDown();
    }

    HComposite m_handle = nullptr;
    HModel m_model = nullptr;
    CIComposite* m_composite = nullptr;
};

// In the table 0 is the equipment slot holding the item, and 9 marks a link the item does not
// take. So {32, 0, 0, 9, 9} says that type 32 in slot 0 feeds links 0 and 1, while type 3 feeds
// none.
TEST_F(CpsBase, ItemTypesTakeTheirLinksAndTypeThirtyTwoTakesBoth) {
    const struct {
        uint8_t type;
        uint8_t link0, link1, link2, link3;
    } cases[] = {
        {5, 0, 9, 9, 9},  {35, 0, 9, 9, 9}, {1, 9, 0, 9, 9},  {42, 9, 0, 9, 9},
        {16, 9, 9, 0, 9}, {24, 9, 9, 9, 0}, {32, 0, 0, 9, 9}, {3, 9, 9, 9, 9},
    };
    uint32_t itemId = 7100;
    for (const auto& c : cases) {
        // The id is raised before use, so the cases run from 7101 to 7108 and each brings a new
        // item. The staff file is never local, which shows that links are assigned when the item
        // is set, without a model or an update.
        CpsBaseItems()[++itemId] = CpsBaseItem(CPSBASE_STAFF_FILE, c.type);
        CompositeSetSlotItem(m_handle, 0, itemId, 0);
        const uint8_t expected[COMPOSITE_LINKS] = {c.link0, c.link1, c.link2, c.link3};
        for (uint32_t link = 0; link < COMPOSITE_LINKS; ++link)
            EXPECT_EQ(expected[link], m_composite->m_linkSlot[link]) << "type " << int(c.type) << " link " << link;
        // Item 0 empties the slot. Every link must fall back to none, so that the next case starts
        // clean.
        CompositeSetSlotItem(m_handle, 0, 0, 0);
        for (uint32_t link = 0; link < COMPOSITE_LINKS; ++link)
            EXPECT_EQ(COMPOSITE_LINK_NONE, m_composite->m_linkSlot[link]) << "type " << int(c.type);
        EXPECT_EQ(0u, CompositeGetSlotItem(m_handle, 0));
    }
}

TEST_F(CpsBase, TheUpdateLinksALocalItemModelAtTheSkeletonsScale) {
    CpsBaseItems()[7002] = CpsBaseItem(CPSBASE_SWORD_FILE, 32);
    CompositeSetSlotItem(m_handle, 1, 7002, 0);
    EXPECT_TRUE(CpsBaseIsQueued(m_composite));
    // Class flags come from the loaded model, so they stay 0 until the update has linked it.
    EXPECT_EQ(0u, CompositeGetItemClassFlags(m_handle, 1));

    CompositeUpdate();
    EXPECT_FALSE(CpsBaseIsQueued(m_composite));
    EXPECT_EQ(0u, m_composite->m_linkInvalid);
    // This handle belongs to the test and is closed below, before the item is taken off.
    HModel link = CompositeGetLinkModel(m_handle, 1);
    ASSERT_TRUE(link);
    EXPECT_EQ(CPSBASE_SWORD_FLAGS, CompositeGetItemClassFlags(m_handle, 1));
    // The sword file has no scale of its own; the 2.5 comes from the parent's skeleton.
    EXPECT_FLOAT_EQ(CPSBASE_PARENT_SCALE, ModelGetScale(link));
    // Type 32 takes two links, so one item must fill both model entries.
    EXPECT_TRUE(m_composite->m_linkModels[0] && m_composite->m_linkModels[1]);
    HandleClose(link);

    CompositeSetSlotItem(m_handle, 1, 0, 0);
    // Taking the item off only queues the change; the models go with this update.
    CompositeUpdate();
    EXPECT_FALSE(m_composite->m_linkModels[0] || m_composite->m_linkModels[1]);
    EXPECT_FALSE(CompositeGetLinkModel(m_handle, 1));
}

// Two ways to show nothing. Item 7003 names a file that is not in the archive, so its link 2 gets
// no model; item 7004 has no file id, so it does not even take link 3. The slot still reports
// 7004, and the composite does not stay queued for either.
TEST_F(CpsBase, AnItemWhoseFileIsMissingOrAbsentIsNotShown) {
    CpsBaseItems()[7003] = CpsBaseItem(CPSBASE_STAFF_FILE, 16);
    CpsBaseItems()[7004] = CpsBaseItem(0, 24);
    CompositeSetSlotItem(m_handle, 0, 7003, 0);
    CompositeSetSlotItem(m_handle, 1, 7004, 0);
    CompositeUpdate();
    EXPECT_FALSE(m_composite->m_linkModels[2]);
    EXPECT_EQ(COMPOSITE_LINK_NONE, m_composite->m_linkSlot[3]);  // no file id: an empty slot
    EXPECT_EQ(7004u, CompositeGetSlotItem(m_handle, 1));
    EXPECT_FALSE(CpsBaseIsQueued(m_composite));
}

TEST_F(CpsBase, ANewColourRefreshesTheLinkAndKeepsTheItem) {
    CpsBaseItems()[7005] = CpsBaseItem(CPSBASE_SWORD_FILE, 5);
    CompositeSetSlotItem(m_handle, 0, 7005, 0);
    CompositeUpdate();
    // Same item and same colour: nothing changed, so no new update may be queued.
    CompositeSetSlotItem(m_handle, 0, 7005, 0);
    EXPECT_FALSE(CpsBaseIsQueued(m_composite));

    CompositeSetSlotItem(m_handle, 0, 7005, 0x1234);
    EXPECT_TRUE(CpsBaseIsQueued(m_composite));
    // Type 5 takes only link 0, so the mark expected here is 1; the update test above shows it
    // back at 0 once the work is done.
    EXPECT_EQ(1u, m_composite->m_linkInvalid);
    const ItemCliData* data = m_composite->GetSlotItemData(0);
    // The item data has colour 0, so both 0x1234 and the dyed flag come from the colour argument.
    EXPECT_EQ(0x1234u, data->color);
    EXPECT_EQ(ITEM_FLAG_DYED, data->flags & ITEM_FLAG_DYED);
    CompositeUpdate();
    EXPECT_TRUE(m_composite->m_linkModels[0]);
}

// Body costume set 1's own item in slot 7 and an armour piece in slot 5.
TEST_F(CpsBase, ABodyCostumeOverridesTheArmourItCoversForTheProfession) {
    const uint32_t profession = 3;
    const uint32_t costumeFile = ConstCostumeGetBodySet(1)->item;
    // Looks the set up again from its own item, the way a worn costume has to be recognised by its
    // file id. 0 means no set was found, and the test could prove nothing further.
    const uint32_t set = ConstCostumeFindBodySet(costumeFile, 0);
    ASSERT_NE(0u, set);
    // Part 0 of the costume table's row for profession 3.
    const uint32_t expected = 20008;

    CpsBaseHero* hero = MemNewObject<CpsBaseHero>(__FILE__, __LINE__, profession);
    // The hero has no handle, so the test holds it by this reference and gives it up with Release
    // at the end.
    hero->AddRef();
    CpsBaseItems()[7010] = CpsBaseItem(costumeFile, 0, 0x0055, 0);
    CpsBaseItems()[7011] = CpsBaseItem(CPSBASE_ARMOUR_FILE, 0, 0x0077, 0);
    hero->SetItem(COMPOSITE_SLOT_BODY_COSTUME, 7010, 0);
    hero->SetItem(5, 7011, 0);
    // The slot keeps the id of the armour worn while its data shows the costume part. That split
    // is what lets the armour come back later.
    EXPECT_EQ(7011u, hero->GetSlotItemId(5));
    EXPECT_EQ(expected, hero->GetSlotCostume(5));
    EXPECT_EQ(expected, hero->GetSlotItemData(5)->fileId);
    EXPECT_EQ(COMPOSITE_COSTUME_FLAGS, hero->GetSlotItemData(5)->flags & COMPOSITE_COSTUME_FLAGS);
    EXPECT_EQ(0x0055u, hero->GetSlotItemData(5)->color);  // the costume's colour

    // Taking the costume off gives the armour piece back.
    hero->SetItem(COMPOSITE_SLOT_BODY_COSTUME, 0, 0);
    EXPECT_EQ(0u, hero->GetSlotCostume(5));
    EXPECT_EQ(CPSBASE_ARMOUR_FILE, hero->GetSlotItemData(5)->fileId);
    EXPECT_EQ(0x0077u, hero->GetSlotItemData(5)->color);
    EXPECT_EQ(7011u, hero->GetSlotItemId(5));
    hero->Release();
}

TEST_F(CpsBase, AHeadgearCostumeOverridesTheHeadgearSlot) {
    const uint32_t profession = 7;
    const uint32_t costumeFile = ConstCostumeGetHatSet(1)->item;
    const uint32_t set = ConstCostumeFindHatSet(costumeFile, 0);
    ASSERT_NE(0u, set);
    CpsBaseHero* hero = MemNewObject<CpsBaseHero>(__FILE__, __LINE__, profession);
    hero->AddRef();
    CpsBaseItems()[7020] = CpsBaseItem(costumeFile, 0);
    // The colour goes in with the costume slot only, yet the headgear slot must show 0x0042 too.
    hero->SetItem(COMPOSITE_SLOT_HEADGEAR_COSTUME, 7020, 0x0042);
    EXPECT_EQ(costumeFile, hero->GetSlotItemData(COMPOSITE_SLOT_HEADGEAR_COSTUME)->fileId);
    EXPECT_EQ(0x0042u, hero->GetSlotItemData(COMPOSITE_SLOT_HEADGEAR_COSTUME)->color);
    EXPECT_EQ(ConstCostumeGetHatItem(set, profession), hero->GetSlotItemData(COMPOSITE_SLOT_HEADGEAR)->fileId);
    EXPECT_EQ(0x0042u, hero->GetSlotItemData(COMPOSITE_SLOT_HEADGEAR)->color);
    // No headgear is worn here: the costume fills the slot's data without giving it an item id.
    EXPECT_EQ(0u, hero->GetSlotItemId(COMPOSITE_SLOT_HEADGEAR));
    hero->Release();
}

// Uses the composite from CompositeCreate, which is no CpsBaseHero and has no profession set by
// the test. Every equipment slot is checked, so a costume may not reach even one the test left
// empty.
TEST_F(CpsBase, CostumesNeverApplyToAMonsterComposite) {
    CpsBaseItems()[7030] = CpsBaseItem(ConstCostumeGetBodySet(1)->item, 0);
    CpsBaseItems()[7031] = CpsBaseItem(CPSBASE_ARMOUR_FILE, 0);
    CompositeSetSlotItem(m_handle, COMPOSITE_SLOT_BODY_COSTUME, 7030, 0);
    CompositeSetSlotItem(m_handle, 5, 7031, 0);
    for (uint32_t slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot)
        EXPECT_EQ(0u, m_composite->GetSlotCostume(slot)) << slot;
    EXPECT_EQ(CPSBASE_ARMOUR_FILE, m_composite->GetSlotItemData(5)->fileId);
}

TEST_F(CpsBase, RefreshingAnItemTakesItsNewDataInEveryCompositeThatWearsIt) {
    CpsBaseItems()[7040] = CpsBaseItem(CPSBASE_SWORD_FILE, 5);
    const float origin[3] = {0, 0, 0};
    HModel secondModel = nullptr;
    HComposite second = CompositeCreate(CPSBASE_PARENT_FILE, 0, origin, &secondModel, nullptr);
    CompositeSetSlotItem(m_handle, 0, 7040, 0);
    CompositeSetSlotItem(second, 0, 7040, 0);
    // Empties the update queue, so that finding both composites in it below can only come from the
    // refresh.
    CompositeUpdate();

    // Changes the item client's answer alone; the composites take the new colour once
    // CompositeRefreshItem has run.
    CpsBaseItems()[7040].color = 0x0101;
    CompositeRefreshItem(7040);
    CIComposite* other = static_cast<CIComposite*>(HandleGet(second, COMPOSITE_KEY));
    EXPECT_EQ(0x0101u, m_composite->GetSlotItemData(0)->color);
    EXPECT_EQ(0x0101u, other->GetSlotItemData(0)->color);
    EXPECT_TRUE(CpsBaseIsQueued(m_composite) && CpsBaseIsQueued(other));
    HandleClose(secondModel);
    HandleClose(second);
}

}  // namespace
