// TemplatesEquipPreviewProc of templatesint.h: an equipment template's profession and its items
// with their upgrades, one row per item.
#include <algorithm>

#include "client/char/cli/chcliapi.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templatespreview.h"
#include "ui/game/templates/templatessummary.h"

namespace templatesequippreview {

// Slots the preview leaves out.
const uint32_t SLOT_HIDDEN_FIRST = 7;
const uint32_t SLOT_HIDDEN_LAST = 8;
const float ROW_HEIGHT = 36;
const float IMAGE_SIDE = 29.25f;

// Codes are grouped by upgrade, then by entry: upgrade 2 of entry 3 is the first code plus two
// strides plus 3. The stride must be at least ACCOUNT_TEMPLATE_EQUIP_ITEMS, or the codes of two
// images would collide.
uint32_t UpgradeChild(uint32_t entry, uint32_t upgrade) {
    return TEMPLATES_EQUIP_CHILD_UPGRADE_FIRST + TEMPLATES_EQUIP_UPGRADE_STRIDE * upgrade + entry;
}

// Accept keeps a cleaned copy of the template, Fill writes it into the child frames, and Measure
// and Place work out the rows from that same copy. EntryShown decides for all of them which
// entries take part, so a change to it moves the contents and the geometry together.
class EquipPreview : public TemplatesPreview<AccountTemplateDataEquip> {
public:
    // Images for the largest possible template are made up front. Filling and placing can then
    // look up a child for any entry and upgrade without creating one or checking that it exists.
    void OnCreate(void*) override {
        FrameCreate(m_frameId, 0, TEMPLATES_EQUIP_CHILD_PROFESSION, CtlTextMlProc, nullptr, nullptr);
        for (uint32_t entry = 0; entry < ACCOUNT_TEMPLATE_EQUIP_ITEMS; ++entry) {
            CreateImage(TEMPLATES_EQUIP_CHILD_ITEM_FIRST + entry);
            for (uint32_t upgrade = 0; upgrade < ACCOUNT_TEMPLATE_UPGRADES; ++upgrade)
                CreateImage(UpgradeChild(entry, upgrade));
        }
    }

private:

    void CreateImage(uint32_t code) {
        const uint32_t image = FrameCreate(m_frameId, 0, code, GmItemImageProc, nullptr, nullptr);
        const GmItemImageSize size = {IMAGE_SIDE, IMAGE_SIDE};
        FrameSendMessage(image, GM_ITEM_IMAGE_MSG_SET_SIZE, const_cast<GmItemImageSize*>(&size), nullptr);
        // An image stays hidden until FillEntry has an item to put in it.
        FrameShow(image, false);
    }

    // Entries the codec refuses name items the tables do not hold: they are left out.
    void Accept(const AccountTemplateDataEquip& data) override {
        m_data = data;
        // Only the copy is cleaned; the sender's data stays as it was.
        TemplatesEquipmentDropInvalid(&m_data);
    }

    void Fill() override {
        FillProfession();
        for (uint32_t entry = 0; entry < ACCOUNT_TEMPLATE_EQUIP_ITEMS; ++entry)
            FillEntry(entry);
    }

    void FillProfession() {
        // Without an agent of its own the preview judges the template for the character the player
        // controls.
        const uint32_t agent = m_agent ? m_agent : CharCliAgentGetControlled();
        uint32_t flags = 0, profession = TEMPLATES_PROFESSION_ANY;
        // Called for its two outputs alone. The answer is ignored because the preview shows a
        // template whether or not the character could wear it.
        TemplatesEquipmentCanApply(agent, m_data, &flags, &profession);
        const uint32_t line = Child(TEMPLATES_EQUIP_CHILD_PROFESSION);
        // Only a value below CHAR_PROFESSIONS has its name looked up. Otherwise the line is
        // hidden, and ProfessionHeight then gives it no room.
        const bool shown = profession < CHAR_PROFESSIONS;
        FrameShow(line, shown);
        if (!shown)
            return;
        TArray<wchar_t> text;
        TemplatesAppendMarked(&text, TextEncode(ConstCharGetProfessionName(profession)),
                              (flags & TEMPLATES_REFUSED_PROFESSION) != 0);
        CtlTextMlSetCodedText(line, text.Ptr());
    }

    // Entries from count on are unused. Of the used ones, slots 7 and 8 are left out, while 6 and
    // 9 would show.
    bool EntryShown(uint32_t entry) const {
        if (entry >= m_data.count)
            return false;
        const uint32_t slot = m_data.items[entry].equipSlot;
        return slot < SLOT_HIDDEN_FIRST || slot > SLOT_HIDDEN_LAST;
    }

    // An entry of upgrades alone shows nothing.
    void FillEntry(uint32_t entry) {
        const AccountTemplateEquipItem& item = m_data.items[entry];
        const bool shown = EntryShown(entry) && item.pvpItemIndex != 0;
        const uint32_t image = Child(TEMPLATES_EQUIP_CHILD_ITEM_FIRST + entry);
        FrameShow(image, shown);
        if (shown) {
            const GmItemImageItem pvp = {item.dyeColor, item.pvpItemIndex, GM_CTL_ITEM_TYPE_PVP};
            FrameSendMessage(image, GM_ITEM_IMAGE_MSG_SET_ITEM, const_cast<GmItemImageItem*>(&pvp), nullptr);
        }
        for (uint32_t upgrade = 0; upgrade < ACCOUNT_TEMPLATE_UPGRADES; ++upgrade) {
            const uint32_t upgradeImage = Child(UpgradeChild(entry, upgrade));
            // Upgrades follow their item: none shows without it, and with unlockCount 2 only
            // upgrades 0 and 1 do. Images left over from an earlier template are hidden here too.
            const bool upgradeShown = shown && upgrade < item.unlockCount;
            FrameShow(upgradeImage, upgradeShown);
            if (!upgradeShown)
                continue;
            // An upgrade has no dye of its own, so the first field is 0.
            const GmItemImageItem unlock = {0, item.unlockId[upgrade], GM_CTL_ITEM_TYPE_UNLOCK};
            FrameSendMessage(upgradeImage, GM_ITEM_IMAGE_MSG_SET_ITEM, const_cast<GmItemImageItem*>(&unlock), nullptr);
        }
    }

    // The height depends on the width the line is given, so Measure and Place each pass the width
    // they work with. A hidden line counts as 0 and the rows move up to the top edge.
    float ProfessionHeight(float width) const {
        Vec2 size = {0, 0};
        if (FrameIsShown(Child(TEMPLATES_EQUIP_CHILD_PROFESSION)))
            FrameMeasure(&size, Child(TEMPLATES_EQUIP_CHILD_PROFESSION), Vec2{width, 0});
        return size.y;
    }

    // Frame coordinates grow upwards: the profession at the top, then a row per shown entry.
    void Place(const FrameMsgLayout& layout) const override {
        const float profession = ProfessionHeight(layout.clientWidth);
        FrameSetRect(Child(TEMPLATES_EQUIP_CHILD_PROFESSION), Vec2{0, layout.clientHeight - profession},
                     Vec2{layout.clientWidth, profession});
        // The variable holds the upper edge of the next row. With a client height of 200 and a
        // profession line of 20 it starts at 180, and the first two rows have their lower edges at
        // 144 and 108.
        float top = layout.clientHeight - profession;
        for (uint32_t entry = 0; entry < ACCOUNT_TEMPLATE_EQUIP_ITEMS; ++entry) {
            // A skipped entry leaves the upper edge where it was, so the shown rows close up
            // without a hole.
            if (!EntryShown(entry))
                continue;
            const float y = top - ROW_HEIGHT;
            FrameSetRect(Child(TEMPLATES_EQUIP_CHILD_ITEM_FIRST + entry), Vec2{0, y}, Vec2{IMAGE_SIDE, IMAGE_SIDE});
            // Upgrades stand in columns 36 units apart to the right of the item: upgrade 0 at x
            // 36, upgrade 1 at 72.
            for (uint32_t upgrade = 0; upgrade < ACCOUNT_TEMPLATE_UPGRADES; ++upgrade)
                FrameSetRect(Child(UpgradeChild(entry, upgrade)), Vec2{ROW_HEIGHT * (upgrade + 1), y},
                             Vec2{IMAGE_SIDE, IMAGE_SIDE});
            top = y;
        }
    }

    void Measure(const FrameMsgMeasure& measure) const override {
        float width = 0, rows = 0;
        for (uint32_t entry = 0; entry < ACCOUNT_TEMPLATE_EQUIP_ITEMS; ++entry) {
            if (!EntryShown(entry))
                continue;
            // The count comes from the template data, while only ACCOUNT_TEMPLATE_UPGRADES images
            // exist per entry, so a larger count must not widen the preview.
            const uint32_t upgrades = std::min(m_data.items[entry].unlockCount, ACCOUNT_TEMPLATE_UPGRADES);
            // The widest row sets the width, one column for the item and one for each upgrade: two
            // upgrades need 36 * 3 = 108. With no shown entry the width stays 0.
            width = std::max(width, ROW_HEIGHT * (upgrades + 1));
            rows += ROW_HEIGHT;
        }
        *measure.result = Vec2{width, ProfessionHeight(width) + rows};
    }
};

}  // namespace templatesequippreview

uint32_t TemplatesEquipPreviewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<templatesequippreview::EquipPreview>(hdr, data, result);
}
