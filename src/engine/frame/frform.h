// Forms: named layouts for the children of a frame, designed at a fixed size. For each child a
// form gives a position, a size, anchor letters that say how the child follows when its parent is
// larger or smaller than designed, and a default size. Forms come from form files (profile files,
// one section per form, key "DefSize" and one key per child frame by name) or are defined by code;
// loading a form into a frame binds its children, which the layout pass then places. The interface
// loads its form files and defines its forms at start-up.
#pragma once

#include <cstdint>
#include <source_location>

// Anchor bits of a form control: the edges of the parent it keeps its distance to; with
// FRAME_FORM_SCREEN the reference is the whole screen.
const uint32_t FRAME_FORM_BOTTOM = 0x1;
const uint32_t FRAME_FORM_LEFT = 0x2;
const uint32_t FRAME_FORM_RIGHT = 0x4;
const uint32_t FRAME_FORM_TOP = 0x8;
const uint32_t FRAME_FORM_SCREEN = 0x10;

// A control defined by code; y counts down from the form's top edge.
struct FrameFormControl {
    uint32_t childCode;
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    uint32_t anchors;
    uint32_t defWidth;
    uint32_t defHeight;
};

// Loads every form of the profile file at `path` (a disk path or an archive file-id name). A form
// whose name is taken already, and any damaged key, is logged and skipped; the first definition
// of a name wins.
void FrameLoadFormFile(const wchar_t* path);

// Defines the form `name` of `width` x `height` from `controls` unless a form of that name exists,
// then loads it into the frame (0: the root).
void FrameDefineForm(uint32_t frameId, const wchar_t* name, uint32_t width, uint32_t height, uint32_t count,
                     const FrameFormControl* controls);

// Binds the frame's (0: the root) children to the controls of form `name` and queues their layout;
// false when no such form exists, which is reported missing (logmissing.h) as asked for by `caller`.
bool FrameLoadForm(uint32_t frameId, const wchar_t* name,
                   const std::source_location& caller = std::source_location::current());

// FrameLoadForm for a frame that lays its children out itself unless a form of `name` exists: no
// such form is no fault.
bool FrameTryLoadForm(uint32_t frameId, const wchar_t* name);
