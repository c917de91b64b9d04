// The turning of the page-turning book's pages: a spring that moves the turn position towards its
// target, page by page until the book lies open at the page asked for, and the drags, clicks and
// page choices that start a turn. Kept apart from the book's frames (bkbook.cpp), which give it
// the pointer, the clock and the elapsed time and place the sheets by what it holds.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// The book is 512 by 450 units; a turn moves the fold from one edge to the other.
const float BK_BOOK_WIDTH = 512;
const float BK_BOOK_HEIGHT = 450;

// Turn directions.
const uint32_t BK_TURN_BACKWARD = 0;
const uint32_t BK_TURN_FORWARD = 1;
const uint32_t BK_TURN_NONE = 2;

// The hit rectangles of the book, tested in order: the four corners, then the two halves.
const uint32_t BK_ZONE_BOTTOM_LEFT = 0;
const uint32_t BK_ZONE_BOTTOM_RIGHT = 1;
const uint32_t BK_ZONE_TOP_LEFT = 2;
const uint32_t BK_ZONE_TOP_RIGHT = 3;
const uint32_t BK_ZONE_LEFT = 4;
const uint32_t BK_ZONE_RIGHT = 5;
const uint32_t PAGE_ELEMENTS = 6;  // also: no zone

// The sounds of turning.
const uint32_t BK_SOUND_FLIP = 332789;
const uint32_t BK_SOUND_SLOW = 332785;
const uint32_t BK_SOUND_RIFFLE = 332791;

// Flag: every page of a multi-page turn flips with a sound.
const uint32_t BK_BOOK_FLAG_FLIP_EACH = 0x1;

struct BkBookState {
    float smoothTime = 0.15f;
    float position = 0;
    float targetPosition = 0;
    float velocity = 0;
    uint32_t flags = 0;
    uint32_t direction = BK_TURN_NONE;
    uint32_t dragZone = PAGE_ELEMENTS;
    Vec2 pressPoint = {0, 0};
    uint32_t pressTime = 0;
    int32_t turningPage = -1;
    int32_t m_pageCount = 0;
    int32_t m_pageFront = -1;
    int32_t m_pageTarget = -1;
    // Plays a turning sound; the book plays interface sounds, tests listen.
    void (*playSound)(uint32_t fileId) = nullptr;
};

// The zone of `point` (book coordinates, y up), PAGE_ELEMENTS when outside all.
uint32_t BkBookHitTest(Vec2 point);

// Lays the book open at `page` (below the page count `pageCount`) at rest.
void BkBookStateReset(BkBookState* book, int32_t pageCount, int32_t page);
// Turns to `page` (below the page count): at once with `jump`, else page by page from the open one.
void BkBookTurnTo(BkBookState* book, int32_t page, bool jump);
// Turns to `page`; from 4 pages or more away it first jumps to the page 3 before it, so that the
// last three pages are seen turning.
void BkBookGoTo(BkBookState* book, int32_t page);
// Moves the turn by `dt` seconds: the spring, then, at the target and without a drag, the next page.
void BkBookSpringStep(BkBookState* book, float dt);

// A drag of the pointer with button `button` at `point` at time `nowMs` (milliseconds): the press
// starts a turn from a zone at rest, moves make the turn follow, the release completes or cancels it.
void BkBookDragStart(BkBookState* book, uint32_t button, Vec2 point, uint32_t nowMs);
void BkBookDragMove(BkBookState* book, Vec2 point);
void BkBookDragEnd(BkBookState* book, uint32_t button, Vec2 point, uint32_t nowMs);
