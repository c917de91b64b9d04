// The template load dialog: browses the stored templates of one type and puts the chosen one onto
// a character, the controlled one or a hero. A template the character cannot take is shown but
// not loaded, with the reason on the load button.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum TemplatesLoadChild : uint32_t {
    TEMPLATES_LOAD_CHILD_CLOSE = 0,
    TEMPLATES_LOAD_CHILD_LOAD = 1,
    TEMPLATES_LOAD_CHILD_OPEN_FOLDER = 2,
    TEMPLATES_LOAD_CHILD_REFRESH = 3,
    TEMPLATES_LOAD_CHILD_LIST = 4,
    TEMPLATES_LOAD_CHILD_SUMMARY = 5,
    TEMPLATES_LOAD_CHILD_WARNING = 6,  // once the character is gone
};

// Create parameter: TemplatesLoadOpen (templates.h) with a type and a character.
uint32_t TemplatesLoadProc(const FrameMsgHdr* hdr, void* data, void* result);
