// The stylist's appearance rules of gmstylist.h: composing an appearance from the choices, the
// hair-colour previews' substitute styles and the number of choices of each kind.
#include "client/char/cli/chcliapi.h"
#include "client/composite/composite.h"
#include "engine/const/constchar.h"
#include "engine/const/constskill.h"
#include "ui/game/dialog/gmstylist.h"

namespace gmstylistlook {

// Packs stylist choices into the bit fields of one appearance value and answers how many choices a
// profession and sex have. Composing starts from a base appearance and replaces a slot only when
// its choice is below the limit, so an out-of-range value means keep what the base has. The
// preview substitutes are a separate lookup that composing does not apply.
const uint32_t STYLE_LIMIT = 64;
const uint32_t VALUE_LIMIT = 32;
const uint32_t SIZE_LIMIT = 16;
const uint32_t SIZE_MASK = 15;
const uint32_t SIZE_BIAS = 8;

uint32_t WithSlot(uint32_t bits, uint32_t slot, uint32_t value) {
    // Packing all ones yields the slot's mask, so the old value is cleared before the new one goes
    // in.
    return (bits & ~CharCliAppearancePack(slot, 0xFFFFFFFF)) | CharCliAppearancePack(slot, value);
}

// A style that shows a hair colour badly, and the one shown instead.
struct Substitute {
    uint32_t profession;
    uint32_t sex;
    uint32_t style;
    uint32_t shownAs;
};
// In search order: the first match wins.
const Substitute SUBSTITUTES[] = {
    {4, 0, 19, 15}, {3, 0, 0, 3},  {3, 0, 4, 3},  {3, 0, 5, 3},  {3, 0, 6, 3},  {3, 0, 7, 3},
    {3, 0, 8, 3},   {3, 0, 17, 3}, {3, 0, 18, 3}, {3, 0, 19, 3}, {3, 1, 4, 3},  {1, 0, 0, 3},
    {1, 0, 1, 3},   {1, 0, 21, 3}, {1, 1, 20, 10}, {2, 0, 17, 4}, {2, 0, 20, 4}, {2, 1, 22, 2},
    {10, 0, 1, 0},  {10, 1, 6, 3}, {8, 0, 2, 3},  {9, 0, 3, 2},
};

}  // namespace gmstylistlook

uint32_t GmStylistCurrentAppearance() {
    CompositeSummary summary = {};
    CompositeGetSummary(nullptr, &summary);
    return summary.appearance;
}

uint32_t GmStylistComposeAppearance(uint32_t base, uint32_t style, uint32_t color, uint32_t skin, uint32_t face,
                                    uint32_t size, bool swap) {
    using namespace gmstylistlook;
    uint32_t bits = base;
    if (style < STYLE_LIMIT)
        bits = WithSlot(bits, GM_STYLIST_SLOT_HAIR_STYLE, style);
    if (color < VALUE_LIMIT)
        bits = WithSlot(bits, GM_STYLIST_SLOT_HAIR_COLOR, color);
    if (skin < VALUE_LIMIT)
        bits = WithSlot(bits, GM_STYLIST_SLOT_SKIN_COLOR, skin);
    if (face < VALUE_LIMIT)
        bits = WithSlot(bits, GM_STYLIST_SLOT_FACE, face);
    // Sizes 0 to 15 become offsets from -8 to 7: size 3 gives -5, which wraps to 0xFFFFFFFB and is
    // cut to the slot by the packing.
    if (size < SIZE_LIMIT)
        bits = WithSlot(bits, GM_STYLIST_SLOT_SIZE, (size & SIZE_MASK) - SIZE_BIAS);
    // Flips whatever sex the base carries, 0 to 1 or 1 to 0.
    if (swap)
        bits = WithSlot(bits, GM_STYLIST_SLOT_SEX, CharCliAppearanceUnpack(GM_STYLIST_SLOT_SEX, bits) ^ 1);
    return bits;
}

// Profession 3, sex 0, style 5 answers 3; a combination with no row keeps its own style.
uint32_t GmStylistPreviewStyle(uint32_t profession, uint32_t sex, uint32_t style) {
    for (const gmstylistlook::Substitute& row : gmstylistlook::SUBSTITUTES) {
        if (row.profession == profession && row.sex == sex && row.style == style)
            return row.shownAs;
    }
    return style;
}

bool GmStylistKnowsProfession(uint32_t profession) {
    return profession != 0 && profession < CHAR_PROFESSIONS;
}

uint32_t GmStylistChoiceCount(uint32_t slot, uint32_t profession, uint32_t sex) {
    uint32_t count = 0;
    for (uint32_t chapter = 0; chapter < CHAR_CATALOGUES; ++chapter)
        count += ConstCharGetAppearanceCount(slot, chapter, profession, sex);
    return count;
}

GmStylistHighest GmStylistGetHighest(uint32_t profession, uint32_t sex) {
    // Totals become highest indexes, so a kind with no choices gives -1, which the picker takes as
    // an empty strip. The size maximum goes in as it stands.
    return GmStylistHighest{
        int32_t(ConstCharGetAppearance1Total(profession)) - 1,
        int32_t(ConstCharGetAppearance2Total(profession, sex)) - 1,
        int32_t(ConstCharGetAppearance7Total(profession)) - 1,
        int32_t(GmStylistChoiceCount(GM_STYLIST_SLOT_FACE, profession, sex)) - 1,
        int32_t(GM_STYLIST_SIZE_MAX),
    };
}
