// The input-method layer of osime.h: the manager's candidate lists turned into candidate payloads.
// A list is outside input: its counts and offsets are checked against the block the manager filled.
#include <cstring>

#include "base/os/win32/osimeint.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

const size_t IME_LIST_HEAD_BYTES = 24;  // size, style, count, selection, page start, page size
// Lists of long-phrase input methods run to some thousand candidates; nothing real comes near this.
const size_t IME_LIST_BYTES_MAX = 1 << 20;
// Pages formed by length close once their candidates hold more than this many characters.
const uint32_t IME_PAGE_CHARS = 9;

// Reads one 32-bit word, counting words from the start of the block: words 0 to 5 are the head,
// and word 6 + i is the offset of candidate i. Nothing is checked here, so the caller must first
// have held the head and the count against the block's size.
uint32_t WordAt(const uint8_t* list, size_t index) {
    uint32_t value;
    memcpy(&value, list + index * 4, 4);
    return value;
}

// The length of the zero-terminated string at `offset`; false when it does not end inside the block.
bool StringLength(const uint8_t* list, size_t bytes, uint32_t offset, uint32_t* chars) {
    // An offset below 24 would point into the head. The upper bound also keeps the subtraction
    // below from wrapping.
    if (offset < IME_LIST_HEAD_BYTES || offset >= bytes)
        return false;
    size_t units = (bytes - offset) / sizeof(wchar_t);
    for (size_t i = 0; i < units; ++i) {
        uint16_t unit;
        memcpy(&unit, list + offset + i * sizeof(wchar_t), sizeof(unit));
        if (!unit) {
            *chars = uint32_t(i);
            return true;
        }
    }
    return false;
}

// The page of a list paged by length that holds `selection` (the first page when none does).
void PageByLength(const uint32_t* lengths, uint32_t count, uint32_t selection, uint32_t* first, uint32_t* size) {
    *first = 0;
    *size = 0;
    // A page closes with the candidate that takes it past the limit, which still belongs to it.
    // Lengths 4, 4, 3, 2 add up to 4, 8, 11, so the first page holds three candidates and the last
    // one starts a page of its own; selection 3 then gives first 3, size 1.
    uint32_t pageFirst = 0;
    uint32_t chars = 0;
    for (uint32_t i = 0; i < count; ++i) {
        chars += lengths[i];
        if (chars <= IME_PAGE_CHARS && i + 1 - pageFirst < IME_CANDIDATE_PAGE_MAX && i + 1 < count)
            continue;
        // Only the first page has pageFirst 0. Its size is kept as the answer for a selection at
        // or beyond `count`.
        if (!pageFirst)
            *size = i + 1;
        if (selection >= pageFirst && selection <= i) {
            *first = pageFirst;
            *size = i + 1 - pageFirst;
            return;
        }
        pageFirst = i + 1;
        chars = 0;
    }
}

}  // namespace

void* IImeParseCandidateList(const uint8_t* list, size_t bytes, const ImeCandidateRules& rules) {
    if (bytes < IME_LIST_HEAD_BYTES) {
        LogMsg(1, "Ime: candidate list of %u bytes has no head", uint32_t(bytes));
        return nullptr;
    }
    uint32_t count = WordAt(list, 2);
    uint32_t selection = WordAt(list, 3);
    uint32_t pageStart = WordAt(list, 4);
    uint32_t listPageSize = WordAt(list, 5);
    // The sum is made in 64 bits because the count is unchecked: 0x40000000 candidates times 4
    // would wrap to 0 in 32 bits and pass.
    if (IME_LIST_HEAD_BYTES + uint64_t(count) * 4 > bytes) {
        LogMsg(1, "Ime: candidate list of %u candidates overruns its %u bytes", count, uint32_t(bytes));
        return nullptr;
    }
    uint32_t first = 0;
    uint32_t pageSize = 0;
    if (rules.pagesByLength) {
        // The 4 spare bytes keep the request above zero for an empty list.
        uint32_t* lengths = static_cast<uint32_t*>(MemAlloc(size_t(count) * 4 + 4, 0, __FILE__, __LINE__));
        bool valid = true;
        // Paging by length needs every length, so one bad string anywhere refuses the whole list.
        // The loop stops there and leaves the remaining lengths unset, which is why the paging
        // runs only when all were valid.
        for (uint32_t i = 0; i < count && valid; ++i)
            valid = StringLength(list, bytes, WordAt(list, 6 + i), &lengths[i]);
        if (valid)
            PageByLength(lengths, count, selection, &first, &pageSize);
        MemFree(lengths);
        if (!valid) {
            LogMsg(1, "Ime: a candidate runs past its list");
            return nullptr;
        }
    } else {
        // The page size ends up between 1 and IME_CANDIDATE_PAGE_MAX, so the division below is
        // never by zero and a page fits the arrays further down.
        pageSize = listPageSize && listPageSize < IME_CANDIDATE_PAGE_MAX ? listPageSize : IME_CANDIDATE_PAGE_MAX;
        first = pageStart;
        // With a page size of 5, selection 7 gives first 5. A selection equal to the manager's
        // page start leaves that start as it is, even off a page boundary.
        if (rules.alignToSelection && selection != pageStart && selection < count)
            first = selection / pageSize * pageSize;
    }
    // The manager's page start is unchecked; one past the end shows no candidates instead of
    // wrapping the subtraction.
    uint32_t shown = first < count ? count - first : 0;
    if (shown > pageSize)
        shown = pageSize;

    wchar_t copies[IME_CANDIDATE_PAGE_MAX][IME_CANDIDATE_CHARS_MAX + 1];
    const wchar_t* strings[IME_CANDIDATE_PAGE_MAX];
    for (uint32_t i = 0; i < shown; ++i) {
        uint32_t offset = WordAt(list, 6 + first + i);
        uint32_t chars;
        // On the road without paging by length this is the first check of the strings, and it
        // covers only those shown.
        if (!StringLength(list, bytes, offset, &chars)) {
            LogMsg(1, "Ime: candidate %u runs past its list", first + i);
            return nullptr;
        }
        // An overlong candidate is cut, not refused, leaving room for the terminator.
        if (chars > IME_CANDIDATE_CHARS_MAX)
            chars = IME_CANDIDATE_CHARS_MAX;
        memcpy(copies[i], list + offset, chars * sizeof(wchar_t));
        copies[i][chars] = 0;
        strings[i] = copies[i];
    }
    // The count, selection and first index refer to the whole list, while the strings are only the
    // page shown.
    ImeCandidateHead head = {rules.flagA ? 1u : 0u, count, rules.flagB ? 1u : 0u,
                             rules.showSelection ? int32_t(selection) : -1, first, pageSize, 0, 0};
    return ImeMakeCandidatePayload(head, strings, shown);
}

void* IImeReadCandidateList() {
    ImeState& ime = IImeState();
    ImeImm& imm = IImeImm();
    HIMC context = IImeGetContext();
    DWORD bytes = context && imm.getCandidateList ? imm.getCandidateList(context, 0, nullptr, 0) : 0;
    void* payload = nullptr;
    if (bytes > IME_LIST_BYTES_MAX) {
        LogMsg(1, "Ime: candidate list of %u bytes refused", bytes);
    } else if (bytes) {
        auto* list = static_cast<uint8_t*>(MemAlloc(bytes, 0, __FILE__, __LINE__));
        // The first call only asked for the size. The answer to this one is checked again, and
        // parsing is bounded by what was filled, not by what was allocated.
        DWORD filled = imm.getCandidateList(context, 0, reinterpret_cast<CANDIDATELIST*>(list), bytes);
        bool chinese = ime.language == IME_LANG_CHT || ime.language == IME_LANG_CHS;
        ImeCandidateRules rules = {};
        rules.flagA = ime.flagA;
        rules.flagB = ime.flagB;
        rules.showSelection = ime.language != IME_LANG_KOR && !(chinese && !ime.description.listed);
        rules.alignToSelection = ime.language == IME_LANG_JPN;
        rules.pagesByLength = ime.language == IME_LANG_CHS && (ime.description.listed || ime.description.subtype == 4);
        if (filled && filled <= bytes)
            payload = IImeParseCandidateList(list, filled, rules);
        else
            LogMsg(1, "Ime: candidate list answered %u of %u bytes", filled, bytes);
        MemFree(list);
    }
    IImeReleaseContext(context);
    return payload;
}
