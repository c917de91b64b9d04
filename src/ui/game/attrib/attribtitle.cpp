// The title reading and the title tooltip of attribtitle.h, and the row order of attribpages.h.
#include "ui/game/attrib/attribtitle.h"

#include <algorithm>

#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribpages.h"
#include "ui/uictltip.h"

namespace {

// Turns the character client's block of words for one title into an AttribTitle, then derives from
// that copy whether the title is complete, how far it has come, its texts and its place among the
// rows. The tooltip and the comparison both start from AttribTitleGet, so they use current data at
// each call. A tier the client does not know yields value 0 or the empty text instead of being
// read. Several texts are temporary, so the tooltip copies each one into an array of its own
// before it builds the next.
const uint32_t TITLE_TEXT_NONE = 100298;
const uint32_t TITLE_TEXT_LINE_BREAK = 2;
const uint32_t TEXT_TIP_COMPLETE = 27531;
const uint32_t TEXT_TIP_DISPLAYABLE_FROM = 32619;
// The appearance slot whose value chooses the tier names' forms.
const uint32_t APPEARANCE_SLOT_TIER_FORM = 6;
const uint32_t PLAYER_INFO_WORD_APPEARANCE = 3;

// Sort categories: whole points, tenths, a tier without a value.
const uint32_t CATEGORY_WHOLE = 0;
const uint32_t CATEGORY_TENTHS = 1;
const uint32_t CATEGORY_NO_VALUE = 2;

// Lower categories come first in the rows. The tier's value is tested before the flag, so a title
// in tenths whose tier has no value still falls into the last category.
uint32_t Category(const AttribTitle& title) {
    if (!AttribTitleTierValue(title.tier))
        return CATEGORY_NO_VALUE;
    return title.flags & ATTRIB_TITLE_FLAG_TENTHS ? CATEGORY_TENTHS : CATEGORY_WHOLE;
}

// The base must stay the first member: TitleTipFactory receives a pointer to it and casts that
// back to the whole record.
struct TitleTipRecord {
    UiTipFactoryRecord base;
    uint32_t title;
};

class TitleTip : public UiTipContent {
public:
    explicit TitleTip(uint32_t title) : m_title(title) {}

    const wchar_t* Text() override;
    // The changed title's number travels in the result pointer itself; it is not an address to
    // read from.
    bool OnMessage(const FrameMsgHdr* hdr, void*, void* result) override {
        return hdr->msgId == UI_MSG_TITLE_CHANGED && reinterpret_cast<uintptr_t>(result) == m_title;
    }
    void Messages(TArray<uint32_t>* msgIds) override { msgIds->Add(UI_MSG_TITLE_CHANGED); }

private:
    uint32_t m_title;
    // Holds the text whose pointer Text returns, so it must outlive the call.
    TArray<wchar_t> m_text;
};

// A complete title gives its tier name and its own name; any other gives the server's description
// of the next tier, perhaps with a line on when the title can be displayed.
const wchar_t* TitleTip::Text() {
    const AttribTitle title = AttribTitleGet(m_title);
    const uint32_t appearance = AttribTitleAppearance();
    TArray<wchar_t> name;
    TextAppendCodedTo(&name, AttribTitleConstName(m_title));
    if (AttribTitleIsComplete(title)) {
        TArray<wchar_t> tier;
        TextAppendCodedTo(&tier, AttribTitleTierName(title.tier, appearance, false));
        return TextEncodeArgsTo(&m_text, TEXT_TIP_COMPLETE, TEXT_PARAM_SEG1, tier.Ptr(), TEXT_PARAM_SEG2, name.Ptr(),
                                TEXT_PARAM_END);
    }
    TArray<wchar_t> next, points;
    TextAppendCodedTo(&next, AttribTitleTierName(title.nextTier, appearance, false));
    TextAppendCodedTo(&points, CharCliTitleFormatValue(title.flags, title.nextPoints));
    const wchar_t* description = AttribTitleServerText(m_title, true, next.Ptr(), points.Ptr());
    // Empties the array first, because it may still hold the text of an earlier call and the lines
    // below append.
    m_text.SetCount(0);
    TextAppendCodedTo(&m_text, description ? description : TextEncode(TITLE_TEXT_NONE));
    // The extra line needs a tier that began above 0 points and a tier number below the
    // displayable one. With tier 1 begun at 10 and displayable tier 3, the line names tier 3.
    if (title.tierStart && title.tier < title.displayableTier) {
        TArray<wchar_t> displayable;
        TextAppendCodedTo(&displayable, AttribTitleTierName(title.displayableTier, appearance, false));
        TextAppendTo(&m_text, TITLE_TEXT_LINE_BREAK);
        TextAppendArgsTo(&m_text, TEXT_TIP_DISPLAYABLE_FROM, TEXT_PARAM_SEG1, displayable.Ptr(), TEXT_PARAM_END);
    }
    return m_text.Ptr();
}

UiTipContent* TitleTipFactory(const UiTipFactoryRecord* record) {
    return MemNewObject<TitleTip>(__FILE__, __LINE__, reinterpret_cast<const TitleTipRecord*>(record)->title);
}

}  // namespace

// The values are assigned by position, so their order here must match the fields of AttribTitle.
// The result is a copy and does not follow later changes.
AttribTitle AttribTitleGet(uint32_t title) {
    const uint32_t* block = CharCliTitleGetData(title);
    return {block[CHAR_TITLE_WORD_FLAGS],         block[CHAR_TITLE_WORD_POINTS],
            block[CHAR_TITLE_WORD_TIER],          block[CHAR_TITLE_WORD_TIER_START],
            block[CHAR_TITLE_WORD_NEXT_TIER],     block[CHAR_TITLE_WORD_NEXT_POINTS],
            block[CHAR_TITLE_WORD_DISPLAYABLE_TIER]};
}

// When this returns false, nextPoints is greater than tierStart. AttribTitleProgress and
// TitleUpdateBar rely on that when they subtract the two and use the difference as divisor or
// maximum.
bool AttribTitleIsComplete(const AttribTitle& title) {
    return title.nextPoints == ATTRIB_TITLE_NO_NEXT || title.nextPoints <= title.tierStart;
}

float AttribTitleProgress(const AttribTitle& title) {
    // Tenths are handled before completeness, so such a title fills by its points alone: 500 gives
    // 0.5, and 1700 is capped to 1.
    if (title.flags & ATTRIB_TITLE_FLAG_TENTHS)
        return float(std::min(title.points, ATTRIB_TITLE_TENTHS_FULL)) / float(ATTRIB_TITLE_TENTHS_FULL);
    if (AttribTitleIsComplete(title))
        return 1;
    // Points below the tier's start count as 0, as the unsigned subtraction would wrap around.
    // With 150 points, a start of 100 and the next tier at 300, the progress is 50 / 200 = 0.25.
    const uint32_t gained = title.points > title.tierStart ? title.points - title.tierStart : 0;
    return float(gained) / float(title.nextPoints - title.tierStart);
}

// An unknown tier and a known tier of value 0 look the same to callers; Category and the row's
// tier text treat both as having no value.
uint32_t AttribTitleTierValue(uint32_t tier) {
    if (!CharCliTitleHasTier(tier))
        return 0;
    CharCliTierData data;
    CharCliTitleGetTier(tier, &data);
    return data.value;
}

const wchar_t* AttribTitleTierName(uint32_t tier, uint32_t appearance, bool withValue) {
    if (!CharCliTitleHasTier(tier))
        return TextEncode(TITLE_TEXT_NONE);
    CharCliTierData data;
    CharCliTitleGetTier(tier, &data);
    // The name is required only for the form without the value; with the value, the client builds
    // the text even for a nameless tier.
    if (!withValue && (!data.name || !*data.name))
        return TextEncode(TITLE_TEXT_NONE);
    return CharCliTierGetText(tier, appearance, withValue);
}

const wchar_t* AttribTitleConstName(uint32_t title) {
    // The range check comes before the table access, because title numbers come from the server
    // and may lie beyond the constant table.
    return TextEncode(title < CONST_TITLES ? ConstTitleGetClientData(title)->name : TITLE_TEXT_NONE);
}

// Yields 0 when there is no local player or its id is out of range, so the player's info is read
// only for an id that can have one.
uint32_t AttribTitleAppearance() {
    const uint32_t player = MissionCliGetPlayerId();
    if (!player || player >= CHAR_PLAYER_ID_LIMIT)
        return 0;
    return CharCliAppearanceUnpack(APPEARANCE_SLOT_TIER_FORM,
                                   CharCliPlayerGetInfo(player)->word[PLAYER_INFO_WORD_APPEARANCE]);
}

// The text is a coded template from the server, so it is validated before parameters are put into
// it. Callers get null for an empty or invalid one and choose their own replacement. A null seg2
// means the template takes one parameter, as for the bar's progress text.
const wchar_t* AttribTitleServerText(uint32_t title, bool description, const wchar_t* seg1, const wchar_t* seg2) {
    const wchar_t* text = description ? CharCliTitleGetSecondName(title) : CharCliTitleGetName(title);
    if (!text || !*text || !TextValidateCoded(text))
        return nullptr;
    if (seg2)
        return TextEncodeCodedArgs(text, TEXT_PARAM_SEG1, seg1, TEXT_PARAM_SEG2, seg2, TEXT_PARAM_END);
    return TextEncodeCodedArgs(text, TEXT_PARAM_SEG1, seg1, TEXT_PARAM_END);
}

void AttribTitleSetTip(uint32_t frameId, uint32_t title) {
    const TitleTipRecord record = {{TitleTipFactory}, title};
    FrameSetTooltip(frameId, 0, UiTipFactoryProc, &record, sizeof(record));
    FrameUpdateTooltip(frameId, FRAME_TIP_UPPER | FRAME_TIP_LEFT, FRAME_TIP_LOWER | FRAME_TIP_LEFT, Vec2{32, 0});
}

// Nonzero means that a goes after b. The keys are tried in turn: complete titles first, then the
// lower category, the higher tier value, the greater progress and at last the lower title number.
// Each key decides only when all before it are equal, so a title at 0.01 of a tier of value 3
// precedes one at 0.9 of a tier of value 1.
uint32_t AttribTitlesCompare(uint32_t a, uint32_t b) {
    const AttribTitle ta = AttribTitleGet(a), tb = AttribTitleGet(b);
    const bool completeA = AttribTitleIsComplete(ta), completeB = AttribTitleIsComplete(tb);
    if (completeA != completeB)
        return completeB;
    const uint32_t categoryA = Category(ta), categoryB = Category(tb);
    if (categoryA != categoryB)
        return categoryA > categoryB;
    const uint32_t valueA = AttribTitleTierValue(ta.tier), valueB = AttribTitleTierValue(tb.tier);
    if (valueA != valueB)
        return valueA < valueB;
    const float progressA = AttribTitleProgress(ta), progressB = AttribTitleProgress(tb);
    if (progressA != progressB)
        return progressA < progressB;
    // A strict order: equal titles keep one order, whichever of them changed last.
    return a > b;
}
