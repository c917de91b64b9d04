// QuestChallengePageProc of questdetails.h: a quest's objectives, caption line and description.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/quest/questdetails.h"
#include "ui/game/quest/questint.h"
#include "ui/game/quest/questobjectives.h"

namespace {

const uint32_t PAGE_CHILD_STYLE = 0x300;
const uint32_t CAPTION_COLOR = 0xFFFFEAB8;
const uint32_t TEXT_CAPTION_ONE = 1126;
const uint32_t TEXT_CAPTION_TWO = 1127;
// Wraps an objective's words as a literal.
const uint32_t TEXT_LITERAL = 8;
// STACK_PLACE gives a child the height it asks for, and REST_PLACE gives it all that is left. The
// description uses the first when measuring and the second when laid out.
const uint32_t STACK_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;
const uint32_t REST_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;

// The page's whole state, kept as the frame's panel record. Texts are not stored here; they are
// read again from the character client whenever they are needed.
struct ChallengePage {
    uint32_t frameId;
    uint32_t id;
};

uint32_t Child(const ChallengePage* page, uint32_t code) {
    return FrameGetChild(page->frameId, code);
}

// The caption is built from two optional parts, the challenge's own line and its map name. Both
// present give text 1127 with the line first, one alone gives text 1126, and with neither the
// caption is hidden.
void FillCaption(const ChallengePage* page, const CharCliChallengeDetails& details) {
    const uint32_t line = Child(page, QUEST_CHALLENGE_PAGE_CHILD_CAPTION);
    const wchar_t* caption = QuestCheckedText(details.third, "caption", page->id);
    const wchar_t* map = QuestMapName(details.extra, "caption", page->id);
    const wchar_t* coded = nullptr;
    if (map && caption)
        coded = TextEncodeArgs(TEXT_CAPTION_TWO, TEXT_PARAM_SEG1, caption, TEXT_PARAM_SEG2, map, TEXT_PARAM_END);
    else if (map || caption)
        coded = TextEncodeArgs(TEXT_CAPTION_ONE, TEXT_PARAM_SEG1, map ? map : caption, TEXT_PARAM_END);
    FrameShow(line, coded != nullptr);
    // The text is replaced even when the line is hidden, so no earlier caption remains in the
    // control.
    CtlTextSetCodedText(line, coded ? coded : TextEncode(QUEST_TEXT_NONE));
}

void FillDescription(const ChallengePage* page, const CharCliChallengeDetails& details) {
    const wchar_t* description = QuestCheckedText(details.detail1, "description", page->id);
    // A missing description is logged and replaced by the none text, so the control does not keep
    // showing what it held before.
    if (!description) {
        LogMsg(QUEST_WARNING, "No description text found for challenge %u", page->id);
        description = TextEncode(QUEST_TEXT_NONE);
    }
    CtlTextMlSetCodedText(Child(page, QUEST_CHALLENGE_PAGE_CHILD_DESCRIPTION), description);
}

// Starts the decoding only: the list is filled when FRAME_MSG_TEXT_DECODED reaches the page.
// Without objectives no decoding is started, so the list has to be cleared here instead.
void DecodeObjectives(const ChallengePage* page, const CharCliChallengeDetails& details) {
    if (const wchar_t* objectives = QuestCheckedText(details.detail2, "objectives", page->id))
        FrameDecodeText(page->frameId, objectives, 0);
    else
        CtlFrameListClear(Child(page, QUEST_CHALLENGE_PAGE_CHILD_OBJECTIVES));
}

// False, with nothing changed, while the details have not arrived.
bool ChallengeFill(const ChallengePage* page) {
    CharCliChallengeDetails details = {};
    if (!CharCliChallengeGetDetails(page->id, &details))
        return false;
    FillCaption(page, details);
    DecodeObjectives(page, details);
    FillDescription(page, details);
    // The caption may have appeared or gone, which moves the description. The objectives ask for
    // another layout once they are decoded.
    FrameInvalidateLayout(page->frameId);
    return true;
}

// Carries what AddObjective needs through the parser's untyped user pointer. words is a scratch
// buffer, cleared and reused for each line.
struct ObjectivesTarget {
    uint32_t list;
    uint32_t id;
    TArray<wchar_t> words;
};

// The decoded text quotes the markup characters of its literals: the piece is made plain before
// it becomes a literal again, which quotes them anew.
void AddObjective(const QuestObjectiveLine& line, void* user) {
    ObjectivesTarget* target = static_cast<ObjectivesTarget*>(user);
    TArray<wchar_t> piece;
    // The line comes as a pointer and a length, so it is copied and given the terminator that
    // TextAppendPlain relies on.
    piece.Set(line.text, line.length);
    piece.Add(L'\0');
    target->words.Clear();
    TextAppendPlain(&target->words, piece.Ptr());
    // A piece with no plain text left would make an empty entry in the list, so it is dropped
    // without a warning.
    if (!target->words.Ptr()[0])
        return;
    // A nonzero result is the character that a literal cannot hold. Only this objective is left
    // out; the parser goes on with the next.
    if (const wchar_t unfit = TextLiteralUnfit(target->words.Ptr())) {
        LogMsg(QUEST_WARNING, "Quest %u: an objective holds character %u; left out", target->id, uint32_t(unfit));
        return;
    }
    // create is a local, so QuestTaskProc has to take what it needs from it while the item is
    // being added.
    QuestTaskCreate create = {
        TextEncodeArgs(TEXT_LITERAL, TEXT_PARAM_STR1, target->words.Ptr(), TEXT_PARAM_END), line.completed};
    CtlFrameListAddItem(target->list, 0, 0, QuestTaskProc, &create);
}

void ChallengeObjectivesDecoded(const ChallengePage* page, const FrameMsgTextDecoded& decoded) {
    ObjectivesTarget target = {Child(page, QUEST_CHALLENGE_PAGE_CHILD_OBJECTIVES), page->id, {}};
    // Clearing right before the refill means a second decoding, such as after a language change,
    // replaces the entries and does not add to them.
    CtlFrameListClear(target.list);
    QuestObjectivesParse(decoded.text, AddObjective, &target);
    FrameInvalidateLayout(page->frameId);
}

void ChallengeCreate(const FrameMsgHdr* hdr, const QuestTag* tag) {
    ASSERT_MSG(tag && tag->questType == QUEST_TYPE_CHALLENGE, "QUEST_TYPE_CHALLENGE == questTag.questType");
    // Only the id is set here, yet frameId is used at once below: GmPanelRecordCreate has to have
    // filled it.
    ChallengePage* page = GmPanelRecordCreate<ChallengePage>(hdr);
    page->id = tag->id;
    FrameSubscribe(page->frameId, FRAME_MSG_TEXT_LANGUAGE);
    // Subscribed before the details can be requested at the end, so the notice of their arrival is
    // not missed.
    FrameSubscribe(page->frameId, UI_MSG_CHALLENGE_DETAILS);
    FrameCreate(page->frameId, PAGE_CHILD_STYLE, QUEST_CHALLENGE_PAGE_CHILD_OBJECTIVES, CtlFrameListProc, nullptr,
                nullptr);
    FrameCreate(page->frameId, PAGE_CHILD_STYLE, QUEST_CHALLENGE_PAGE_CHILD_DESCRIPTION, CtlTextMlProc, nullptr,
                nullptr);
    // The creation order is not the visual order: the layout puts the caption between the
    // objectives and the description.
    const uint32_t caption =
        FrameCreate(page->frameId, PAGE_CHILD_STYLE, QUEST_CHALLENGE_PAGE_CHILD_CAPTION, CtlTextProc, nullptr, nullptr);
    CtlTextSetColor(caption, CAPTION_COLOR);
    // Hidden until FillCaption has a text for it, so a page still waiting for its details leaves
    // no room for a caption.
    FrameShow(caption, false);
    // Details the client already holds are shown at once. Otherwise they are requested, and
    // ChallengeDetailsArrived fills the page later.
    if (!ChallengeFill(page))
        CharCliChallengeRequestDetails(page->id);
}

void ChallengeDetailsArrived(const ChallengePage* page, const void* notice) {
    // The notice names the challenge in its first word, and a page ignores the arrival of another
    // challenge's details.
    if (GmPanelWord(notice) != page->id)
        return;
    const bool set = ChallengeFill(page);
    // The notice says that this challenge's details are there, so failing to read them now would
    // break the client's contract.
    ASSERT_MSG(set, "set");
}

// The language may change after the quest went and before the log drops its page.
void ChallengeLanguage(const ChallengePage* page) {
    CharCliChallengeDetails details = {};
    // Only the objectives are decoded again, because their list entries were cut from text decoded
    // in the earlier language. A challenge no longer held is left as it is.
    if (QuestChallengeHeld(page->id) && CharCliChallengeGetDetails(page->id, &details))
        DecodeObjectives(page, details);
}

// Answers 0 for a hidden caption, so layout and measure skip it together with its gap.
uint32_t ShownCaption(const ChallengePage* page) {
    const uint32_t caption = Child(page, QUEST_CHALLENGE_PAGE_CHILD_CAPTION);
    return FrameIsShown(caption) ? caption : 0;
}

// Stacks objectives, caption and description with a gap of one font height. With a font height of
// 12, objectives 40 high and a caption 12 high, the description starts at 40 + 12 + 12 + 12 = 76;
// without a caption it starts at 52.
void ChallengeLayout(const ChallengePage* page, const FrameMsgLayout& layout) {
    const float gap = FrameGetFontHeight(page->frameId);
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsPlace(Child(page, QUEST_CHALLENGE_PAGE_CHILD_OBJECTIVES), STACK_PLACE, &margins, nullptr);
    FrameMarginsAdjust(gap, FRAME_EDGE_TOP, &margins);
    if (uint32_t caption = ShownCaption(page)) {
        FrameMarginsParams placed = {};
        FrameMarginsPlace(caption, STACK_PLACE, &margins, &placed);
        // A shown caption that came out with no height gets no gap, which would otherwise double
        // the one above it.
        if (placed.resultHeight > 0)
            FrameMarginsAdjust(gap, FRAME_EDGE_TOP, &margins);
    }
    FrameMarginsPlace(Child(page, QUEST_CHALLENGE_PAGE_CHILD_DESCRIPTION), REST_PLACE, &margins, nullptr);
}

// Repeats the walk of ChallengeLayout, and the two must change together or the page asks for a
// different height than it fills.
void ChallengeMeasure(const ChallengePage* page, const FrameMsgMeasure& measure) {
    const float gap = FrameGetFontHeight(page->frameId);
    MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
    Vec2 occupied = {0, 0};
    FrameMarginsAdd(Child(page, QUEST_CHALLENGE_PAGE_CHILD_OBJECTIVES), STACK_PLACE, &margins, &occupied, nullptr);
    // Unlike the adjustment in the layout, this also adds the gap to occupied, so the gap counts
    // towards the answer.
    FrameMarginsReserve(gap, FRAME_EDGE_TOP, &margins, &occupied);
    if (uint32_t caption = ShownCaption(page)) {
        FrameMarginsParams placed = {};
        FrameMarginsAdd(caption, STACK_PLACE, &margins, &occupied, &placed);
        if (placed.resultHeight > 0)
            FrameMarginsReserve(gap, FRAME_EDGE_TOP, &margins, &occupied);
    }
    // Measured by its own height: a place that fills would claim the rest of the offered height
    // instead of what the text needs.
    FrameMarginsAdd(Child(page, QUEST_CHALLENGE_PAGE_CHILD_DESCRIPTION), STACK_PLACE, &margins, &occupied, nullptr);
    *measure.result = occupied;
}

}  // namespace

uint32_t QuestChallengePageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled before the record lookup, since the record does not exist until ChallengeCreate
    // makes it. data points to the create parameter, which is itself a pointer to the tag.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ChallengeCreate(hdr, *static_cast<const QuestTag* const*>(data));
        return 0;
    }
    const ChallengePage* page = GmPanelRecordGet<ChallengePage>(hdr);
    // Messages that come while the frame has no record go straight to the default handling.
    if (!page)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // Leaves the switch for the default procedure, which does not use page; the record must not be
    // touched after this point.
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<ChallengePage>(hdr); break;
    case QUEST_PAGE_MSG_GET_TAG: *static_cast<QuestTag*>(data) = {QUEST_TYPE_CHALLENGE, page->id}; return 0;
    case UI_MSG_CHALLENGE_DETAILS: ChallengeDetailsArrived(page, data); return 0;
    // Also passed on to the default procedure, unlike the cases that return 0.
    case FRAME_MSG_TEXT_LANGUAGE: ChallengeLanguage(page); break;
    case FRAME_MSG_TEXT_DECODED: ChallengeObjectivesDecoded(page, *static_cast<const FrameMsgTextDecoded*>(data)); return 0;
    case FRAME_MSG_LAYOUT: ChallengeLayout(page, *static_cast<const FrameMsgLayout*>(data)); return 0;
    case FRAME_MSG_MEASURE: ChallengeMeasure(page, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
