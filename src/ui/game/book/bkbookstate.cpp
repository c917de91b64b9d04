// The page turning of bkbookstate.h.
#include "ui/game/book/bkbookstate.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"

namespace {

// Works out which page is open and how far a page has turned, from go-to calls, drags and elapsed
// time. A go-to or a drag sets targets; BkBookSpringStep eases the position towards its target
// and, on arrival, moves m_pageFront one page at a time until it equals m_pageTarget. A completed
// forward turn runs from BK_BOOK_WIDTH to 0, a backward one from 0 to BK_BOOK_WIDTH. At rest
// turningPage is -1, and dragZone is PAGE_ELEMENTS unless a drag is held. BkBookStateReset sets
// all of this up for a new book.
struct Zone {
    float x0, y0, x1, y1;
};
// The rows follow the zone numbers. The corners come before the halves they overlap because the
// first match wins: the point 20, 20 lies in the left half too but counts as corner 0.
const Zone ZONES[PAGE_ELEMENTS] = {
    {0, 0, 64, 64}, {448, 0, 512, 64}, {0, 386, 64, 450}, {448, 386, 512, 450}, {0, 0, 256, 450}, {256, 0, 512, 450},
};

// A larger smooth time is slower: the spring's rate is 2 divided by it, 20 for a turn and about
// 13.3 for a drag.
const float SMOOTH_TURN = 0.1f;
const float SMOOTH_DRAG = 0.15f;
// A position this close to its target is there.
const float SNAP = 1.0f;
// A released drag completes past these lines, 35% and 65% of the width.
const float RELEASE_BACKWARD_X = 179.2f;
const float RELEASE_FORWARD_X = 332.8f;
// A quick release flips; a slow one settles.
const uint32_t QUICK_RELEASE_MS = 1000;
// From this many pages away the book jumps to within 3 pages first.
const int32_t FAR_TURN = 4;
// More than FLIP_EACH_WITHIN, so after a jump the remaining turn plays the riffle and not a flip
// for each page.
const int32_t TURNED_PAGES_SEEN = 3;
const int32_t FLIP_EACH_WITHIN = 2;

void Play(const BkBookState* book, uint32_t fileId) {
    if (book->playSound)
        book->playSound(fileId);
}

float ClampX(float x) {
    return std::min(std::max(x, 0.0f), BK_BOOK_WIDTH);
}

bool IsForwardZone(uint32_t zone) {
    return zone == BK_ZONE_BOTTOM_RIGHT || zone == BK_ZONE_TOP_RIGHT || zone == BK_ZONE_RIGHT;
}

bool IsCorner(uint32_t zone) {
    // Relies on the corner zones being numbered below the two halves.
    return zone < BK_ZONE_LEFT;
}

void CheckPage(const BkBookState* book, int32_t page) {
    ASSERT_MSG(page >= 0 && page < book->m_pageCount, "page < m_pageCount");
}

// One page of the turn is done: the next starts at once while the target lies further.
void AdvancePage(BkBookState* book) {
    // The direction is taken before the front page moves, because on the last page front and
    // target become equal and no longer tell it.
    const bool forward = book->m_pageFront < book->m_pageTarget;
    const int32_t step = forward ? 1 : -1;
    book->m_pageFront += step;
    CheckPage(book, book->m_pageFront);
    if (book->m_pageFront == book->m_pageTarget) {
        book->turningPage = -1;
        return;
    }
    // The next page starts again from the edge. Going from 0 to 2, front becomes 1, page 2 starts
    // turning and the position returns to the full width.
    book->position = forward ? BK_BOOK_WIDTH : 0;
    book->targetPosition = forward ? 0 : BK_BOOK_WIDTH;
    book->turningPage = book->m_pageFront + step;
    // The first page's flip was already played by BkBookTurnTo.
    if (book->flags & BK_BOOK_FLAG_FLIP_EACH)
        Play(book, BK_SOUND_FLIP);
}

}  // namespace

uint32_t BkBookHitTest(Vec2 point) {
    for (uint32_t zone = 0; zone < PAGE_ELEMENTS; ++zone) {
        const Zone& z = ZONES[zone];
        // Lower edges belong to a zone and upper ones do not, so x = 256 is in the right half and
        // x = 512 is outside the book.
        if (z.x0 <= point.x && point.x < z.x1 && z.y0 <= point.y && point.y < z.y1)
            return zone;
    }
    return PAGE_ELEMENTS;
}

void BkBookStateReset(BkBookState* book, int32_t pageCount, int32_t page) {
    // The count is stored first because CheckPage compares the page with it; with a count of 0 no
    // page passes.
    book->m_pageCount = pageCount;
    CheckPage(book, page);
    book->flags &= ~BK_BOOK_FLAG_FLIP_EACH;
    book->position = book->targetPosition = 0;
    book->velocity = 0;
    book->smoothTime = SMOOTH_TURN;
    book->m_pageTarget = book->m_pageFront = page;
    book->dragZone = PAGE_ELEMENTS;
    book->turningPage = -1;
    book->direction = BK_TURN_NONE;
}

void BkBookTurnTo(BkBookState* book, int32_t page, bool jump) {
    CheckPage(book, page);
    book->m_pageTarget = page;
    book->dragZone = PAGE_ELEMENTS;
    // A turn already under way keeps its position and only gets a new target, so the sheet does
    // not leap back to an edge.
    const bool moving = book->turningPage != -1;
    if (jump) {
        book->position = book->targetPosition = 0;
        book->m_pageFront = page;
        book->turningPage = -1;
        book->direction = BK_TURN_NONE;
    } else if (book->m_pageFront < page) {
        book->targetPosition = 0;
        if (!moving)
            book->position = BK_BOOK_WIDTH;
        book->direction = BK_TURN_FORWARD;
        book->turningPage = book->m_pageFront + 1;
    } else if (page < book->m_pageFront) {
        book->targetPosition = BK_BOOK_WIDTH;
        if (!moving)
            book->position = 0;
        book->direction = BK_TURN_BACKWARD;
        book->turningPage = book->m_pageFront - 1;
    }
    book->flags &= ~BK_BOOK_FLAG_FLIP_EACH;
    if (!jump) {
        if (std::abs(page - book->m_pageFront) <= FLIP_EACH_WITHIN) {
            book->flags |= BK_BOOK_FLAG_FLIP_EACH;
            Play(book, BK_SOUND_FLIP);
        } else {
            Play(book, BK_SOUND_RIFFLE);
        }
    }
    book->smoothTime = SMOOTH_TURN;
}

void BkBookGoTo(BkBookState* book, int32_t page) {
    CheckPage(book, page);
    // Going from 0 to 10 jumps silently to 7 and then turns 8, 9 and 10. The distance of at least
    // 4 keeps the page jumped to between the front page and the target, and so within the book.
    if (page - book->m_pageFront >= FAR_TURN)
        BkBookTurnTo(book, page - TURNED_PAGES_SEEN, true);
    else if (book->m_pageFront - page >= FAR_TURN)
        BkBookTurnTo(book, page + TURNED_PAGES_SEEN, true);
    BkBookTurnTo(book, page, false);
}

void BkBookSpringStep(BkBookState* book, float dt) {
    if (book->position != book->targetPosition) {
        // A critically damped spring.
        const float omega = 2 / book->smoothTime;
        const float x = omega * dt;
        // Approximates e to the power -x, which keeps the step stable for long frames. With dt
        // 0.033 and smooth time 0.1, x is 0.66 and k about 0.52, so a page starting at rest at 512
        // with target 0 moves to about 441.
        const float k = 1 / (1 + x + 0.5f * x * x + 0.16666667f * x * x * x);
        const float change = book->position - book->targetPosition;
        const float temp = (book->velocity + omega * change) * dt;
        book->velocity = (book->velocity - omega * temp) * k;
        book->position = book->targetPosition + (change + temp) * k;
        if (std::fabs(book->position - book->targetPosition) < SNAP)
            book->position = book->targetPosition;
    }
    // While a drag is held the page stays in the turn even when it has caught up with the pointer.
    if (book->dragZone != PAGE_ELEMENTS || book->position != book->targetPosition)
        return;
    if (book->m_pageFront != book->m_pageTarget)
        AdvancePage(book);
    else
        book->turningPage = -1;  // a cancelled drag has settled: the book is at rest
}

void BkBookDragStart(BkBookState* book, uint32_t button, Vec2 point, uint32_t nowMs) {
    // A drag cannot begin until the front page has reached its target, so it never interrupts a
    // turn over several pages.
    if (button != 0 || book->m_pageTarget != book->m_pageFront)
        return;
    const uint32_t zone = BkBookHitTest(point);
    if (zone == PAGE_ELEMENTS)
        return;
    const bool forward = IsForwardZone(zone);
    // There must be a page to turn to: forward stops at the last page and backward at page 0.
    if (forward ? book->m_pageFront + 1 >= book->m_pageCount : book->m_pageFront <= 0)
        return;
    // The sheet starts at the edge it is lifted from and glides to the pointer, which is only its
    // target.
    book->position = forward ? BK_BOOK_WIDTH : 0;
    book->turningPage = book->m_pageFront + (forward ? 1 : -1);
    book->smoothTime = SMOOTH_DRAG;
    book->targetPosition = ClampX(point.x);
    book->direction = forward ? BK_TURN_FORWARD : BK_TURN_BACKWARD;
    book->dragZone = zone;
    book->pressPoint = point;
    book->pressTime = nowMs;
}

void BkBookDragMove(BkBookState* book, Vec2 point) {
    if (book->dragZone != PAGE_ELEMENTS)
        book->targetPosition = ClampX(point.x);
}

void BkBookDragEnd(BkBookState* book, uint32_t button, Vec2 point, uint32_t nowMs) {
    if (button != 0 || book->dragZone == PAGE_ELEMENTS)
        return;
    uint32_t release = BkBookHitTest(point);
    // A release outside the book counts for the half on its side, so it cannot match the corner
    // that was pressed.
    if (release == PAGE_ELEMENTS)
        release = point.x < BK_BOOK_WIDTH / 2 ? BK_ZONE_LEFT : BK_ZONE_RIGHT;
    const bool forward = book->direction == BK_TURN_FORWARD;
    // A press and release in the same corner acts as a click and completes wherever the lines lie.
    // Otherwise the pointer must have crossed its line: forward, a release at 300 completes and
    // one at 340 falls back.
    const bool complete = (IsCorner(book->dragZone) && release == book->dragZone) ||
                          (!forward && point.x > RELEASE_BACKWARD_X) || (forward && point.x < RELEASE_FORWARD_X);
    if (complete) {
        // Only the target page changes here; the front page follows in AdvancePage when the spring
        // arrives.
        book->m_pageTarget = book->m_pageFront + (forward ? 1 : -1);
        book->targetPosition = forward ? 0 : BK_BOOK_WIDTH;
    } else {
        book->m_pageTarget = book->m_pageFront;
        book->targetPosition = forward ? BK_BOOK_WIDTH : 0;
    }
    // The signed difference stays right when the millisecond counter wraps between press and
    // release. Speed affects only the sound, not whether the turn completes.
    const bool quick = int32_t(nowMs - book->pressTime) <= int32_t(QUICK_RELEASE_MS);
    Play(book, complete && quick ? BK_SOUND_FLIP : BK_SOUND_SLOW);
    book->dragZone = PAGE_ELEMENTS;
}
