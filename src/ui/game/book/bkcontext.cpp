// The book window's context and page queries of bkcontext.h.
#include "ui/game/book/bkcontext.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "engine/text/text.h"

namespace {

// Owns the single BkContext and answers questions about the pages of the book it describes.
// BkContextCreate must come first, and bookDef must then receive a valid book index, because the
// page definition queries go through CurrentRow, which asserts on the initial one. Pages count
// from 1 with the contents at 0, while the definitions, the mask bits and the item client's pages
// count from 0, hence the page - 1 throughout.
const uint32_t TEXT_CONTENTS = 71972;

// The item client's four texts of a page, in this order.
const uint32_t PAGE_TEXT_TITLE = 0;
const uint32_t PAGE_TEXT_MISSING = 1;
const uint32_t PAGE_TEXT_BODY = 2;
const uint32_t PAGE_TEXT_FOURTH = 3;

BkContext* s_context;

const ConstItemBook* CurrentRow() {
    const BkBookDef& book = BkContextGet()->bookDef;
    ASSERT_MSG(book.bookIndex < ITEM_BOOKS, "book != ITEM_BOOKS");
    return ConstItemGetBook(book.bookIndex);
}

}  // namespace

void BkContextCreate() {
    ASSERT_MSG(!s_context, "!s_context");
    s_context = MemNewObject<BkContext>(__FILE__, __LINE__);
    // Positional, so the values must follow the field order of BkBookDef. The book index and type
    // start one past their last valid value, meaning no book is open.
    s_context->bookDef = {0, ITEM_BOOKS, 0, 0, 0, BK_BOOK_TYPES, 0, 0};
}

void BkContextDestroy() {
    ASSERT_MSG(s_context, "s_context");
    MemDeleteObject(s_context);
    s_context = nullptr;
}

BkContext* BkContextGet() {
    ASSERT_MSG(s_context, "s_context");
    return s_context;
}

uint32_t BkUtilGetPageDefCount() {
    const ConstItemBook* row = CurrentRow();
    // pageEnd is exclusive and the contents are not counted, so 18 definitions belong to a
    // pageCount of 19.
    return uint32_t(row->pageEnd - row->pageStart);
}

const ConstItemBookPage* BkUtilGetPageDef(uint32_t page) {
    ASSERT_MSG(page != PAGE_INDEX_TOC, "pageIndex != PAGE_INDEX_TOC");
    // Unsigned arithmetic would wrap page 0 to a huge value; the assertion above reports that case
    // by name.
    ASSERT_MSG(page - 1 < BkUtilGetPageDefCount(), "pageIndex - 1 < pageDefCount");
    return CurrentRow()->pageStart + (page - 1);
}

bool BkUtilIsPagePresent(uint32_t page) {
    ASSERT_MSG(page != PAGE_INDEX_TOC, "pageIndex != PAGE_INDEX_TOC");
    // Page 1 is bit 0, so the 32-bit mask can describe pages 1 to 32.
    return (BkContextGet()->bookDef.pageMask >> (page - 1)) & 1;
}

uint32_t BkUtilFindPageItem(uint32_t page) {
    // Must precede BkUtilGetPageDef, which asserts on the contents page.
    if (page == PAGE_INDEX_TOC)
        return 0;
    const ConstItemBookPage* definition = BkUtilGetPageDef(page);
    if (definition->itemKind == ITEM_BOOK_PAGE_NO_ITEM)
        return 0;
    return ItemCliFindInBackpack(definition->itemKind, 0);
}

int32_t BkUtilPageOfItem(uint32_t itemId) {
    uint32_t kind = 0;
    if (!ItemCliGetItemDef(itemId, &kind))
        return -1;
    const ConstItemBook* row = CurrentRow();
    for (const ConstItemBookPage* definition = row->pageStart; definition != row->pageEnd; ++definition) {
        // The first match wins if two pages share a kind; the offset gains 1 because definition 0
        // is page 1.
        if (definition->itemKind == kind)
            return int32_t(definition - row->pageStart) + 1;
    }
    return -1;
}

void BkUtilGetPageInfo(uint32_t page, BkPageInfo* info) {
    const BkBookDef& book = BkContextGet()->bookDef;
    ASSERT_MSG(page < book.pageCount, "pageIndex < context->bookDef.pageCount");
    *info = {page, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (page == PAGE_INDEX_TOC) {
        // For the contents this holds the page count, contents included, instead of a yes or no.
        info->present = book.pageCount;
        return;
    }
    info->pageItem = BkUtilFindPageItem(page);
    info->present = BkUtilIsPagePresent(page);
    info->definition = BkUtilGetPageDef(page);
    // Starts as nulls, so a text the item client does not fill in stays null in `info`.
    const wchar_t* texts[ITEM_BOOK_PAGE_TEXTS] = {};
    ItemCliGetBookPage(book.itemId, page - 1, texts);
    info->title = texts[PAGE_TEXT_TITLE];
    info->missingText = texts[PAGE_TEXT_MISSING];
    info->body = texts[PAGE_TEXT_BODY];
    info->fourthText = texts[PAGE_TEXT_FOURTH];
}

const wchar_t* BkUtilGetBookName() {
    const wchar_t* name = nullptr;
    ItemCliBuildName(BkContextGet()->bookDef.itemId, 0, 0, 0, &name, nullptr);
    return name;
}

const wchar_t* BkUtilGetPageTitle(const BkPageInfo& info) {
    if (info.page == PAGE_INDEX_TOC)
        return TextEncode(TEXT_CONTENTS);
    // A missing page without a missing text falls through to its ordinary title, which may be
    // null.
    if (!info.present && info.missingText)
        return info.missingText;
    return info.title;
}
