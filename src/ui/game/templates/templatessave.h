// The template save dialog: stores a character's current build, or given template data, under a
// name in a folder of the stored templates. Typing the name of a stored template (in any case)
// selects it, and saving then overwrites it; a folder name with a backslash opens that folder.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum TemplatesSaveChild : uint32_t {
    TEMPLATES_SAVE_CHILD_CLOSE = 0,
    TEMPLATES_SAVE_CHILD_OPEN_FOLDER = 1,
    TEMPLATES_SAVE_CHILD_SAVE = 2,
    TEMPLATES_SAVE_CHILD_REFRESH = 3,
    TEMPLATES_SAVE_CHILD_NAME = 4,
    TEMPLATES_SAVE_CHILD_LIST = 5,
    TEMPLATES_SAVE_CHILD_SUMMARY = 6,
    TEMPLATES_SAVE_CHILD_WARNING = 7,  // once the character whose equipment was awaited is gone
    TEMPLATES_SAVE_CHILD_LABEL = 8,
};

// Create parameter: TemplatesSaveOpen (templates.h): the type, and a character (0 for none) whose
// build is saved, or else the data to save.
uint32_t TemplatesSaveProc(const FrameMsgHdr* hdr, void* data, void* result);
