// The book window's shared state: the book item shown and its row of the book table, which the
// book-type frames and their pages read while the window exists, and the queries on its pages.
// Created and destroyed by the book window (bkmain.h); everything else only reads it.
#pragma once

#include <cstdint>

#include "engine/const/constitem.h"

// Page 0 of every book is its table of contents; pages 1 and up are the book's page definitions.
const uint32_t PAGE_INDEX_TOC = 0;
// The book types: the page-turning book, the model book, the album and the note.
const uint32_t BK_BOOK_TYPE_BOOK = 0;
const uint32_t BK_BOOK_TYPE_MODEL = 1;
const uint32_t BK_BOOK_TYPE_ALBUM = 2;
const uint32_t BK_BOOK_TYPE_NOTE = 3;
const uint32_t BK_BOOK_TYPES = 4;
// Book flag: the book's pages show the command button.
const uint32_t BK_BOOK_FLAG_COMMAND = 0x2;
// Page flags: bit 0 draws the page's image as an item icon, bit 1 as a 64 by 64 icon, bit 2 lets
// the page be taken out.
const uint32_t BK_PAGE_FLAG_ICON = 0x1;
const uint32_t BK_PAGE_FLAG_SMALL = 0x2;
const uint32_t BK_PAGE_FLAG_REMOVABLE = 0x4;

struct BkBookDef {
    uint32_t itemId;
    uint32_t bookIndex;  // ITEM_BOOKS until a book is opened
    uint32_t bookFlags;
    uint32_t artFileId;
    uint32_t titleText;
    uint32_t bookType;   // BK_BOOK_TYPES until a book is opened
    uint32_t pageCount;  // page definitions + 1
    uint32_t pageMask;   // bit p-1 set when page p is in the book
};

struct BkContext {
    BkBookDef bookDef;
};

// The context lives exactly as long as the book window; a second creation, or a use or
// destruction without one, is a fatal assertion.
void BkContextCreate();
void BkContextDestroy();
BkContext* BkContextGet();

// What a page shows: its item in the inventory (0 when none or for the contents), whether it is
// present (for the contents the page count), its four texts (null when the item client holds none)
// and its definition (null for the contents).
struct BkPageInfo {
    uint32_t page;
    uint32_t pageItem;
    uint32_t present;
    const wchar_t* title;
    const wchar_t* missingText;
    const wchar_t* body;
    const wchar_t* fourthText;
    const ConstItemBookPage* definition;
};

// Fills `info` for page `page` (below the page count) of the current book.
void BkUtilGetPageInfo(uint32_t page, BkPageInfo* info);
// The number of page definitions of the current book.
uint32_t BkUtilGetPageDefCount();
// The definition of page `page` (1 up to the page count - 1).
const ConstItemBookPage* BkUtilGetPageDef(uint32_t page);
// Whether page `page` (1 up to the page count - 1) is in the book.
bool BkUtilIsPagePresent(uint32_t page);
// 0 for the contents; otherwise the first item of the player's bags of page `page`'s kind, 0 for
// none.
uint32_t BkUtilFindPageItem(uint32_t page);
// The 1-based page whose kind is the item's; -1 when the item's kind is unknown or no page has it.
int32_t BkUtilPageOfItem(uint32_t itemId);
// The book item's coded name.
const wchar_t* BkUtilGetBookName();
// The coded title of the page: text 71972 for the contents, the missing text of a missing page
// that has one, else the page's title (null without one).
const wchar_t* BkUtilGetPageTitle(const BkPageInfo& info);
