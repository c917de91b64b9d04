// The template code dialog: a build as its code and back. Opened for a character it shows that
// character's build as code; opened with a code it decodes what is typed into it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum TemplatesCodeChild : uint32_t {
    TEMPLATES_CODE_CHILD_CLOSE = 0,
    TEMPLATES_CODE_CHILD_APPLY = 1,
    TEMPLATES_CODE_CHILD_SAVE = 2,
    TEMPLATES_CODE_CHILD_LINK = 3,
    TEMPLATES_CODE_CHILD_CODE = 4,
    TEMPLATES_CODE_CHILD_NAME = 5,
    TEMPLATES_CODE_CHILD_SUMMARY = 6,
    TEMPLATES_CODE_CHILD_NAME_LABEL = 8,
    TEMPLATES_CODE_CHILD_CODE_LABEL = 9,
};

// Create parameter: TemplatesCodeOpen (templates.h) with the source agent (0 for none), the type,
// and for no source the code and the name to start from.
uint32_t TemplatesCodeProc(const FrameMsgHdr* hdr, void* data, void* result);
