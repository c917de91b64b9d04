// The auto-complete edit of ctleditac.h. Its words live in a table keyed without regard to case;
// each new word set toggles a generation flag, so the words the set no longer holds are the ones
// left with the old flag.
#include "engine/controls/ctleditac.h"

#include <cstddef>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextsel.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"

namespace {

// Adds a list of candidate words to an edit by sitting on top of CtlEditProc. The word table lasts
// as long as the edit, while the list is a child frame made and destroyed as focus and text
// change, its rows built anew from the table each time. A text change filters the rows and, when
// the text has grown, fills in the first shown one; the arrow keys and clicks put a row's text
// into the edit. A word and its row are tied by the word's code, and the text last typed is kept
// apart from what a row put in.
const uint32_t TYPED_CHUNK = 128;
const uint32_t LIST_STYLE = 0x20128;
const int32_t LIST_DEPTH = -1;
const uint32_t ROW_STYLE = 0xE001;
const float LIST_MAX_HEIGHT = 100;

// The word's coded text is its key, owned by the record.
struct Word {
    THashKeyStrI key;
    THashLink<Word> link;
    uint32_t generation;
    // The code of the word's row in the list, by which the row is removed. It comes from a counter
    // that only rises, so a removed word's code is not handed to the next one.
    uint32_t code;
};

// The word must already be out of the table, which links records through a member inside them and
// looks them up by the key freed here.
void DeleteWord(Word* word) {
    MemFree(const_cast<wchar_t*>(word->key.m_str));
    MemDeleteObject(word);
}

using WordTable = THashTable<Word, THashKeyStrI>;

// The characters of a text array, which holds none before its first text.
const wchar_t* Chars(const TArray<wchar_t>& text) {
    return text.Count() ? text.Ptr() : L"";
}

// The text of a row, empty until decoded.
TArray<wchar_t> RowText(uint32_t row) {
    TArray<wchar_t> text;
    CtlTextSelectableGetText(row, &text);
    return text;
}

// Whether a row's non-empty text begins with `typed`, regardless of case.
bool AutoCompleteMatches(const TArray<wchar_t>& text, const TArray<wchar_t>& typed) {
    // Compares only as many characters as were typed: He matches hello on two. With nothing typed
    // that compares zero characters and any text would match, so the test for a first character is
    // what keeps rows that are not decoded yet hidden.
    return Chars(text)[0] && !StrCmpI(Chars(text), Chars(typed), StrLen(Chars(typed)));
}

class AutoComplete : public CtlInstance {
public:
    ~AutoComplete() override {
        while (Word* word = m_words.Head()) {
            m_words.Remove(word);
            DeleteWord(word);
        }
    }
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t List() const { return FrameGetChild(m_frameId, CTL_EDIT_AC_CHILD_CANDIDATE_LIST); }
    uint32_t Page() const {
        uint32_t list = List();
        return list ? CtlViewGetPageFrame(list) : 0;
    }
    TArray<wchar_t> EditText() const {
        TArray<wchar_t> text;
        text.SetCount(CtlEditGetTextLength(m_frameId) + 1);
        CtlEditGetText(m_frameId, text.Ptr(), text.Count());
        return text;
    }
    // Starts from defaults and lets whoever handles the message on the edit's frame overwrite
    // them; unanswered, the defaults stand. It is asked again at each layout, so sizes and gaps
    // may change while the list is open.
    CtlEditAutoCompleteListDesc Desc() {
        CtlEditAutoCompleteListDesc desc = {CtlTextSelectableProc, CtlViewProc, 0, 0, 0, 0, LIST_MAX_HEIGHT};
        FrameSendMessage(m_frameId, CTL_EDIT_AC_MSG_GET_LIST_DESC, nullptr, &desc);
        return desc;
    }
    void AddRow(uint32_t page, const Word& word) {
        CtlFrameListAddItem(page, ROW_STYLE, word.code, m_rowProc, const_cast<wchar_t*>(word.key.m_str));
    }
    void SetWords(const CtlEditAutoCompleteWords& set);
    void CreateList();
    void DestroyList() {
        if (uint32_t list = List())
            FrameDestroy(list);
    }
    void OnTextChanged(uint32_t style);
    void OnRowNotify(const FrameNotifyRecord& row);
    void Walk(bool down);
    void Layout();

    // The text as of the last change, without the completion added to it. OnTextChanged measures
    // growth against it and Walk puts it back when the selection leaves the list.
    TArray<wchar_t> m_typed{TYPED_CHUNK};
    uint32_t m_wordCount = 0;
    WordTable m_words{int32_t(offsetof(Word, link))};
    uint32_t m_generation = 0;
    FrameProc m_rowProc = CtlTextSelectableProc;
};

// Takes terminated strings laid end to end, with a length that counts the terminators: for ab and
// cd it is 6, and the steps go from 0 to 3 to 6, where the loop stops. The last string needs its
// terminator too, since StrLen does not look at the end. A null or empty set adds nothing and so
// removes every word held.
void AutoComplete::SetWords(const CtlEditAutoCompleteWords& set) {
    uint32_t generation = m_generation ^ 1;
    uint32_t page = Page();
    const wchar_t* end = set.words ? set.words + set.length : nullptr;
    for (const wchar_t* at = set.words; at && at < end; at += StrLen(at) + 1) {
        if (!*at)
            continue;
        // A word kept from the last set, or given twice in this one, only gets the new flag; its
        // first spelling, its code and its row stay.
        if (Word* known = m_words.Find(at)) {
            known->generation = generation;
            continue;
        }
        Word* word = MemNewObject<Word>(__FILE__, __LINE__);
        word->key.m_str = StrDup(at);
        word->generation = generation;
        word->code = m_wordCount++;
        m_words.Add(word, StrHashI(at));
        if (page)
            AddRow(page, *word);
    }
    for (Word* word = m_words.Head(); word;) {
        // Fetched before the word may be deleted, since the link to the next one lies inside the
        // record.
        Word* next = m_words.Next(word);
        if (word->generation != generation) {
            if (uint32_t list = List())
                FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void*>(uintptr_t(word->code)),
                                 nullptr);
            m_words.Remove(word);
            DeleteWord(word);
        }
        word = next;
    }
    m_generation = generation;
}

void AutoComplete::CreateList() {
    ASSERT_MSG(!FrameGetChild(m_frameId, CTL_EDIT_AC_CHILD_CANDIDATE_LIST),
               "!FrameGetChild(m_frameId, CHILD_CANDIDATE_LIST)");
    if (List())
        return;
    CtlEditAutoCompleteListDesc desc = Desc();
    m_rowProc = desc.rowProc;
    CtlViewChild page = {0, CtlFrameListSelectProc, nullptr};
    uint32_t list = FrameCreate(m_frameId, LIST_STYLE, CTL_EDIT_AC_CHILD_CANDIDATE_LIST, desc.listProc, &page, nullptr);
    FrameSetDepth(list, LIST_DEPTH);
    uint32_t rows = CtlViewGetPageFrame(list);
    for (Word* word = m_words.Head(); word; word = m_words.Next(word))
        AddRow(rows, *word);
    CtlFrameListSetSortHandler(rows, CtlTextSelectableSortHandler);
}

void AutoComplete::OnTextChanged(uint32_t style) {
    TArray<wchar_t> typed = EditText();
    if (!Chars(typed)[0] && !(style & CTL_EDIT_AC_STYLE_LIST_ALWAYS)) {
        DestroyList();
    } else if (FrameHasFocus(m_frameId)) {
        if (uint32_t page = Page()) {
            for (uint32_t row = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); row;
                 row = FrameGetRelative(page, FRAME_REL_NEXT_SIBLING, row))
                CtlFrameListShowItem(page, FrameGetChildCode(row), AutoCompleteMatches(RowText(row), typed));
        } else {
            CreateList();
        }
    }
    uint32_t page = Page();
    size_t typedLength = StrLen(Chars(typed));
    // Only growth completes, or a deletion would be undone at once. Typing hel after he fills in
    // hello with the cursor at 5 and the anchor at 3, so the next character replaces lo. Backspace
    // then removes lo and leaves hel, no longer than the hel in m_typed, and nothing is filled in.
    if (typedLength > StrLen(Chars(m_typed))) {
        uint32_t first = 0;
        if (page)
            CtlFrameListGetShownItemRelative(page, CTL_FRAMELIST_FIRST, 0, &first, nullptr);
        TArray<wchar_t> completed = first ? RowText(first) : TArray<wchar_t>();
        size_t completedLength = StrLen(Chars(completed));
        if (first && completedLength >= typedLength) {
            CtlEditSetText(m_frameId, Chars(completed));
            CtlEditSetSelection(m_frameId, uint32_t(completedLength), uint32_t(typedLength));
        }
    } else if (page) {
        CtlFrameListClearSelection(page);
    }
    m_typed.Set(typed.Ptr(), typed.Count());
}

void AutoComplete::OnRowNotify(const FrameNotifyRecord& row) {
    uint32_t page = Page();
    if (!page)
        return;
    // A row has no text to sort or match by until it is decoded, so it gets its place in the order
    // and its visibility only now.
    if (row.notifyId == CTLTEXTSEL_NOTIFY_DECODED) {
        FrameSendMessage(page, CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void*>(uintptr_t(row.childCode)),
                         nullptr);
        CtlFrameListShowItem(page, row.childCode, AutoCompleteMatches(RowText(row.childId), EditText()));
    } else if (row.notifyId == CTLTEXTSEL_NOTIFY_CLICK) {
        // Copied out before the list is destroyed, as the row goes with it.
        TArray<wchar_t> text = RowText(row.childId);
        CtlEditSetText(m_frameId, Chars(text));
        CtlEditSetSelection(m_frameId, uint32_t(StrLen(Chars(text))), 0);
        DestroyList();
    }
}

// Moves the selection one shown row and puts its text into the edit. Stepping past either end
// clears the selection and restores the typed text, and the next press enters again at the first
// or last row. With rows a and b, four downs give a, b, the typed text, then a.
void AutoComplete::Walk(bool down) {
    uint32_t page = Page();
    if (!page)
        return;
    CtlFrameListSelection selection = CtlFrameListGetSelection(page);
    uint32_t row = 0;
    uint32_t code = 0;
    if (selection.hasSelection) {
        CtlFrameListGetShownItemRelative(page, down ? CTL_FRAMELIST_NEXT : CTL_FRAMELIST_PREV, selection.code, &row,
                                         &code);
        if (!row) {
            CtlFrameListClearSelection(page);
            CtlEditSetText(m_frameId, Chars(m_typed));
            return;
        }
    } else {
        CtlFrameListGetShownItemRelative(page, down ? CTL_FRAMELIST_FIRST : CTL_FRAMELIST_LAST, 0, &row, &code);
        if (!row)
            return;
    }
    CtlFrameListSelect(page, code);
    CtlEditSetText(m_frameId, Chars(RowText(row)));
    MathRect rect = CtlFrameListGetItemRect(page, code);
    Vec2 low = {0, 0};
    Vec2 high = {0, 0};
    FrameConvertPoint(&low, 0, Vec2{rect.x1, rect.y1}, page);
    FrameConvertPoint(&high, 0, Vec2{rect.x2, rect.y2}, page);
    CtlViewShowRect(List(), MathRect{low.x, low.y, high.x, high.y});
}

// The list hangs below the edit, or stands above it where below would leave the screen.
void AutoComplete::Layout() {
    uint32_t list = List();
    if (!list)
        return;
    CtlEditAutoCompleteListDesc desc = Desc();
    Vec2 editSize = {0, 0};
    FrameGetRects(m_frameId, nullptr, &editSize, nullptr, nullptr);
    float width = MathMaxF(0, editSize.x - desc.xOffset + desc.extraWidth);
    Vec2 size = {0, 0};
    FrameMeasure(&size, list, Vec2{width, desc.maxHeight});
    MathRect margins = FrameGetNonClientMargins(m_frameId);
    // Relative to the edit's client area, with y growing upward, hence the margins taken off. With
    // a margin of 4, no gap and a list 80 high, the corner is at -84; if the client area starts 54
    // above the screen's bottom, that lands at -30, and the list moves above the edit.
    Vec2 corner = {-margins.x1 + desc.xOffset, -margins.y1 + desc.gapBelow - size.y};
    Vec2 onRoot = {0, 0};
    FrameConvertPoint(&onRoot, m_frameId, corner, 0);
    if (onRoot.y < 0)
        corner.y = -margins.y1 + editSize.y + desc.gapAbove;
    FrameSetRect(list, corner, Vec2{width, size.y});
}

bool AutoComplete::OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) {
    (void)result;
    switch (hdr->msgId) {
    case CTL_EDIT_AC_MSG_SET_WORDS:
        SetWords(*static_cast<const CtlEditAutoCompleteWords*>(data));
        return true;
    case FRAME_MSG_KEY_DOWN: {
        uint32_t key = static_cast<const FrameMsgKey*>(data)->key;
        if (key != KEY_DOWN && key != KEY_UP)
            return false;
        Walk(key == KEY_DOWN);
        *answer = 1;
        return true;
    }
    case FRAME_MSG_FOCUS:
        if (!data)
            DestroyList();
        else if ((hdr->style & CTL_EDIT_AC_STYLE_LIST_ALWAYS) && !List())
            CreateList();
        return false;
    case FRAME_MSG_NOTIFY: {
        // A row's notification arrives wrapped in one from the list, whose value points to the
        // row's own record; only that inner record names the row.
        const auto* record = static_cast<const FrameNotifyRecord*>(data);
        if (record->childCode != CTL_EDIT_AC_CHILD_CANDIDATE_LIST || record->notifyId != CTL_FRAMELIST_NOTIFY_ITEM ||
            record->childId != List())
            return false;
        OnRowNotify(*reinterpret_cast<const FrameNotifyRecord*>(record->value));
        return true;
    }
    case FRAME_MSG_NOTIFY_CHILD: {
        const auto* record = static_cast<const FrameNotifyRecord*>(data);
        if (record->childId == m_frameId && record->notifyId == CTLEDIT_NOTIFY_CHANGED)
            OnTextChanged(hdr->style);
        return false;
    }
    case FRAME_MSG_LAYOUT:
        Layout();
        return false;
    default:
        return false;
    }
}

}  // namespace

uint32_t CtlEditAutoCompleteProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AutoComplete, CtlEditProc>(hdr, data, result);
}

void CtlEditAutoCompleteSetWords(uint32_t frameId, const wchar_t* words, uint32_t length) {
    CtlEditAutoCompleteWords set = {words, nullptr, length};
    FrameSendMessage(frameId, CTL_EDIT_AC_MSG_SET_WORDS, &set, nullptr);
}
