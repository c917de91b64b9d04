// The party windows' image lists: each class makes the lists it draws from archive art when it is
// first used and releases them when it is last used.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/img/imgfmt.h"

// An image list as cut from its art file.
struct PtArtList {
    uint32_t format;
    uint32_t texOp;
    uint32_t layerFlags;
    Coord2u image;
    Coord2u art;
    uint32_t fileId;
    uint32_t images;
};

// The party mode buttons' six images, and the hover highlight of the party buttons.
const PtArtList PT_ART_MODE_BUTTONS = {2, 7, 18, {22, 22}, {128, 64}, 293027, 6};
const PtArtList PT_ART_HIGHLIGHT = {21, 14, 0x100000, {32, 32}, {32, 32}, 152636, 1};
// The small buttons' images: 6 to 8 the invite button, 19 and 20 ready and not ready.
const PtArtList PT_ART_SMALL_BUTTONS = {2, 7, 18, {22, 22}, {256, 64}, 301079, 21};
// The party search's request marks: incoming, outgoing, both.
const PtArtList PT_ART_SEARCH_REQUESTS = {2, 7, 0, {32, 16}, {128, 16}, 265576, 3};
const PtArtList PT_ART_READY_BACKGROUND = {19, 7, 18, {24, 24}, {64, 64}, 293022, 3};

// One list a class draws from: where the class keeps it, what it is cut from, and the fatal
// assertions of making it twice and of releasing it missing.
struct PtArtClassList {
    HFrameImageList* list;
    const PtArtList* art;
    const char* existsName;
    const char* missingName;
};

// Makes a class's lists on its first use (message 5) and releases them after its last (message
// 6); true for those two messages, which the class then answers with 0.
bool PtArtClassMessage(uint32_t msgId, const PtArtClassList* lists, uint32_t count);
template <uint32_t N>
bool PtArtClassMessage(uint32_t msgId, const PtArtClassList (&lists)[N]) {
    return PtArtClassMessage(msgId, lists, N);
}
