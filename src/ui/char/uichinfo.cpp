// The info panel of uichinfo.h.
#include "ui/char/uichinfo.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/const/constchar.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/char/uichint.h"
#include "ui/char/uichsummary.h"

namespace {

// The values are the codes the child frames are created with and looked up by, not their order on
// screen, which INFO_CHILD_ORDER gives.
enum InfoChild : uint32_t {
    CHILD_CHAPTER = 0,
    CHILD_LEVEL = 1,
    CHILD_PLACE = 2,
    CHILD_NAME = 3,
    CHILD_PROFESSIONS = 4,
    CHILD_INVALID = 5,
    CHILD_KIND = 6,
};
// Creation, layout and measuring all walk this array, so a line left out of it would never be
// created, and moving an entry moves the line on screen. CHILD_INVALID stands last and is shown
// only with the name line, as Show hides the other lines whenever it shows this one.
const uint32_t INFO_CHILD_ORDER[] = {CHILD_NAME, CHILD_PROFESSIONS, CHILD_KIND, CHILD_CHAPTER,
                                     CHILD_LEVEL, CHILD_PLACE, CHILD_INVALID};

const uint32_t NAME_TEXT_STYLE = 8;
const uint32_t TEXT_NAME = 8;
const uint32_t TEXT_SEX_OTHER = 10;
const uint32_t TEXT_SEX_FIRST = 11;
const uint32_t TEXT_INVALID = 460;
const uint32_t TEXT_PLACE = 455;
const uint32_t TEXT_INSTANCE = 511;
const uint32_t TEXT_CAMPAIGN = 456;
const uint32_t TEXT_PVP = 457;
const uint32_t TEXT_LEVEL = 458;
const uint32_t TEXT_TWO_PROFESSIONS = 767;
const uint32_t TEXT_NO_PROFESSION = 3;
// Stands for an absent profession in CharInfo and in the answers to the profession messages.
// Summary values of 11 and above are stored as 11, so readers need only compare with this one
// value.
const uint32_t NO_PROFESSION = 11;
const uint32_t CHAPTERS_LABELLED = 5;

// The lines stand from the top down, indented from the left edge and half a line apart; the panel
// is never smaller than its art's frame.
const float LINE_INDENT = 15;
const uint32_t LINE_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const float LEAST_WIDTH = 256;
const float LEAST_HEIGHT = 140;

// The PvP message hands out this bit unshifted, so it must stay bit 0 for the answer to read as 1.
const uint32_t FLAG_PVP = 0x1;
const uint32_t FLAG_VALID = 0x2;
const uint32_t FLAG_SUMMARY = 0x4;

// The state of one panel. InfoCreate allocates it and the destroy message frees it; in between the
// frame's param slot holds the pointer. The defaults equal what Show stores for a character that
// is not valid.
struct CharInfo {
    wchar_t m_characterName[GC_CHARACTER_NAME_CHARS] = {};
    int32_t chapter = -1;
    uint32_t flags = 0;
    uint32_t primary = NO_PROFESSION;
    uint32_t secondary = NO_PROFESSION;
};

CharInfo* Info(const FrameMsgHdr* hdr) {
    return static_cast<CharInfo*>(*hdr->param);
}

void SetLine(uint32_t panel, uint32_t code, const wchar_t* coded) {
    CtlTextSetCodedText(FrameGetChild(panel, code), coded);
}

const wchar_t* ProfessionName(uint32_t profession) {
    return TextEncode(ConstCharGetProfessionName(profession));
}

// Fills the lines of a decoded summary and records what the query messages answer. Show must have
// made the lines visible first, because the PvP case hides one of them again.
void ShowValid(uint32_t panel, CharInfo* info, const UiCharSummary& summary, uint32_t sex) {
    info->chapter = int32_t(summary.chapter);
    info->flags = FLAG_VALID | (summary.pvp ? FLAG_PVP : 0) | (summary.flag ? FLAG_SUMMARY : 0);
    uint32_t primary = UiCharSummaryGetPrimaryProfession(summary);
    info->primary = primary < NO_PROFESSION ? primary : NO_PROFESSION;
    info->secondary = summary.secondary < NO_PROFESSION ? summary.secondary : NO_PROFESSION;
    if (uint32_t place = UiCharInfoPlaceText(UiCharSummaryHasInstanceKey(summary), summary.map))
        SetLine(panel, CHILD_PLACE, TextEncodeArgs(TEXT_PLACE, TEXT_PARAM_SEG1, TextEncode(place), TEXT_PARAM_END));
    if (summary.pvp) {
        // A PvP character has no chapter line. Hiding it lasts only until the next Show, which
        // sets the visibility of each line anew.
        SetLine(panel, CHILD_KIND, TextConcat(TextEncode(TEXT_PVP), sex));
        FrameShow(FrameGetChild(panel, CHILD_CHAPTER), false);
    } else {
        SetLine(panel, CHILD_KIND, TextConcat(TextEncode(TEXT_CAMPAIGN), sex));
        if (summary.chapter >= 1 && summary.chapter <= CHAPTERS_LABELLED)
            SetLine(panel, CHILD_CHAPTER, TextConcat(TextEncode(ConstChapterGetName(summary.chapter)), sex));
    }
    SetLine(panel, CHILD_LEVEL, TextConcat(TextEncodeArgs(TEXT_LEVEL, TEXT_PARAM_NUM1, summary.level, TEXT_PARAM_END), sex));
    // For the text, 0 also means no profession, so the stored 11 is turned into 0 here. Primary 3
    // with secondary 11 gives first 3 and second 0, and the line holds one name; 11 and 11 give
    // the text for no profession.
    uint32_t first = info->primary < NO_PROFESSION ? info->primary : 0;
    uint32_t second = info->secondary < NO_PROFESSION ? info->secondary : 0;
    const wchar_t* professions = second ? TextEncodeArgs(TEXT_TWO_PROFESSIONS, TEXT_PARAM_SEG1, ProfessionName(first),
                                                         TEXT_PARAM_SEG2, ProfessionName(second), TEXT_PARAM_END)
                                 : first ? ProfessionName(first)
                                         : TextEncode(TEXT_NO_PROFESSION);
    SetLine(panel, CHILD_PROFESSIONS, TextConcat(professions, sex));
}

// Looks the name up, decodes its summary and refreshes the lines. It serves both creation and the
// show message, so it must overwrite whatever the previous character left in the state.
void Show(uint32_t panel, CharInfo* info, const wchar_t* name) {
    // The lookup, the comparison and the name line all use this copy, so it is made first. A null
    // name becomes an empty one.
    StrCopy(info->m_characterName, name ? name : L"", GC_CHARACTER_NAME_CHARS);
    GcCharacterEntry record;
    UiCharSummary summary;
    // Stays false unless the decoder sets it, so an unknown name, a record of another name and a
    // byte count larger than the summary field all end in the same single line.
    bool valid = false;
    bool found = GcFindCharacter(info->m_characterName, &record);
    // The list may have changed under the panel: a record of another name shows as not valid.
    if (!found || StrCmp(info->m_characterName, record.name, GC_CHARACTER_NAME_CHARS)) {
        LogMsg(1, "UiCharInfo: no record of the character shown");
    } else if (record.summaryBytes <= sizeof(record.summary)) {
        UiCharSummaryDecode(&summary, record.summaryBytes, record.summary, &valid);
    }
    // This text is appended to the lines built with TextConcat; the name and place lines go
    // without it.
    uint32_t sex = UiCharSummaryGetSex(summary) ? TEXT_SEX_OTHER : TEXT_SEX_FIRST;
    SetLine(panel, CHILD_NAME, TextEncodeArgs(TEXT_NAME, TEXT_PARAM_STR1, info->m_characterName, TEXT_PARAM_END));
    // Visibility is set before ShowValid runs; the other way round, the chapter line hidden for
    // PvP would come back.
    for (uint32_t code : {CHILD_CHAPTER, CHILD_LEVEL, CHILD_PLACE, CHILD_PROFESSIONS, CHILD_KIND})
        FrameShow(FrameGetChild(panel, code), valid);
    FrameShow(FrameGetChild(panel, CHILD_INVALID), !valid);
    if (!valid) {
        // Clears the answers of the character shown before, so a query now gets chapter -1,
        // professions 11 and neither flag.
        info->chapter = -1;
        info->primary = info->secondary = NO_PROFESSION;
        info->flags = 0;
        SetLine(panel, CHILD_INVALID, TextConcat(TextEncode(TEXT_INVALID), sex));
        return;
    }
    ShowValid(panel, info, summary, sex);
}

void InfoCreate(const FrameMsgHdr* hdr, const wchar_t* name) {
    CharInfo* info = MemNewObject<CharInfo>(__FILE__, __LINE__);
    *hdr->param = info;
    uint32_t panel = hdr->frameId;
    // All lines are created up front, since Show finds them by code and only changes their text
    // and visibility.
    for (uint32_t code : INFO_CHILD_ORDER) {
        uint32_t text =
            FrameCreate(panel, code == CHILD_INVALID ? 0 : UI_CHAR_TEXT_STYLE, code, CtlTextProc, nullptr, nullptr);
        if (code == CHILD_NAME)
            CtlTextSetTextStyle(text, NAME_TEXT_STYLE);
    }
    Show(panel, info, name);
}

// Layout and measuring share this gap so that the measured height agrees with the placed lines. A
// font height of 16 gives 8.
float LineGap(uint32_t panel) {
    return FrameGetFontHeight(panel) / 2;
}

// Each placed line takes its height off the top of the margins, so the next one lands below it.
// InfoMeasure takes the same steps in the same order; change both together.
void InfoLayout(uint32_t panel, const FrameMsgLayout& layout) {
    if (layout.clientWidth <= 0 || layout.clientHeight <= 0)
        return;
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsAdjust(LINE_INDENT, FRAME_EDGE_LEFT, &margins);
    float gap = LineGap(panel);
    for (uint32_t code : INFO_CHILD_ORDER) {
        uint32_t line = FrameGetChild(panel, code);
        // A hidden line is skipped before its gap is taken, so it leaves no hole.
        if (!FrameIsShown(line))
            continue;
        FrameMarginsAdjust(gap, FRAME_EDGE_TOP, &margins);
        FrameMarginsPlace(line, LINE_PLACE, &margins, nullptr);
    }
}

void InfoMeasure(uint32_t panel, const FrameMsgMeasure& measure) {
    MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
    Vec2 occupied = {0, 0};
    FrameMarginsReserve(LINE_INDENT, FRAME_EDGE_LEFT, &margins, &occupied);
    float gap = LineGap(panel);
    for (uint32_t code : INFO_CHILD_ORDER) {
        uint32_t line = FrameGetChild(panel, code);
        if (!FrameIsShown(line))
            continue;
        FrameMarginsReserve(gap, FRAME_EDGE_TOP, &margins, &occupied);
        FrameMarginsAdd(line, LINE_PLACE, &margins, &occupied, nullptr);
    }
    // One more gap closes the panel below the last line: six shown lines have seven gaps. The
    // width gets the indent again on the right before the minimum applies, so an occupied width of
    // 250 gives 265, while 200 gives 215 and is raised to 256.
    FrameMarginsReserve(gap, FRAME_EDGE_TOP, &margins, &occupied);
    *measure.result = {MathMaxF(occupied.x + LINE_INDENT, LEAST_WIDTH), MathMaxF(occupied.y, LEAST_HEIGHT)};
}

}  // namespace

uint32_t UiCharInfoPlaceText(bool hasInstanceKey, uint32_t map) {
    if (hasInstanceKey)
        return TEXT_INSTANCE;
    // Maps from the last recorded one on have no record: they name no place.
    if (!map || map >= MISSIONS)
        return 0;
    return ConstMissionGetClientData(map)->name;
}

// Create, destroy and layout go on to FrameDefProc after the panel's own work; measuring and the
// panel's own messages return 0 at once.
uint32_t UiCharInfoProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // On creation the data points to the name pointer, whereas the show message passes the
        // name itself as its data.
        InfoCreate(hdr, *static_cast<const wchar_t* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(Info(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_LAYOUT:
        InfoLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_MEASURE:
        InfoMeasure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case UI_CHAR_INFO_MSG_CHAPTER:
        ASSERT_MSG(result, "chapter");
        *static_cast<int32_t*>(result) = Info(hdr)->chapter;
        return 0;
    case UI_CHAR_INFO_MSG_IS_PVP:
        ASSERT_MSG(result, "isPvp");
        *static_cast<uint32_t*>(result) = Info(hdr)->flags & FLAG_PVP;
        return 0;
    case UI_CHAR_INFO_MSG_PRIMARY:
        ASSERT_MSG(result, "profPrimary");
        *static_cast<uint32_t*>(result) = Info(hdr)->primary;
        return 0;
    case UI_CHAR_INFO_MSG_SECONDARY:
        ASSERT_MSG(result, "profSecondary");
        *static_cast<uint32_t*>(result) = Info(hdr)->secondary;
        return 0;
    case UI_CHAR_INFO_MSG_VALID:
        ASSERT_MSG(result, "summaryIsValid");
        *static_cast<uint32_t*>(result) = (Info(hdr)->flags & FLAG_VALID) ? 1 : 0;
        return 0;
    case UI_CHAR_INFO_MSG_SHOW: Show(hdr->frameId, Info(hdr), static_cast<const wchar_t*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
