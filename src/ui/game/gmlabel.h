// The map label: a large title over a subtitle in the middle of its parent, such as the name of the
// map just entered or a cut-scene's title, fading in, staying and fading out. Creating one closes
// those that live, so at most one is read at a time. The in-game view and the cinematic layer make
// them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Its children.
const uint32_t GM_LABEL_CHILD_TITLE = 0;
const uint32_t GM_LABEL_CHILD_SUBTITLE = 1;

// What a caller asks for: coded texts (the subtitle may be null or empty), whether a subtitle is
// shown in the smaller style, the display seconds (0 or less: the default 4) and an ARGB colour.
struct GmLabelRequest {
    const wchar_t* title;
    const wchar_t* subtitle;
    uint32_t subtitleFlag;
    float seconds;
    uint32_t color;
};

// Closes every label, then makes one as child `childCode` of `parent`, which fills it. Returns the
// label's frame.
uint32_t GmLabelCreate(uint32_t parent, uint32_t childCode, const GmLabelRequest& request);

// Shows the name of the map the player is on, with what kind of place it is, under `parent`; maps
// without a name label show nothing.
void GmLabelShowMapName(uint32_t parent);

// Fades out and ends every label that lives.
void GmLabelCloseAll();
