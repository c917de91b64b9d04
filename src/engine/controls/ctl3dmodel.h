// The 3D model view control: one animated model instance in a frame, lit by a light of its own and
// seen from an eye point towards a target point. The owner creates the frame with
// FRAME_STYLE_UNIT_COORDS, a viewport of its own that the render cache asks to render (message 49),
// and sets a model and a light; until both exist the frame draws nothing (logged once).
// Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmatrix.h"

// Messages.
const uint32_t CTL3DMODEL_MSG_SET_EYE = 70;         // data: GrVec3
const uint32_t CTL3DMODEL_MSG_SET_LIGHT = 71;       // data: Ctl3dModelLight
const uint32_t CTL3DMODEL_MSG_SET_MODEL = 73;       // data: Ctl3dModelFile
const uint32_t CTL3DMODEL_MSG_START_SEQUENCE = 74;  // data: Ctl3dModelSequence
const uint32_t CTL3DMODEL_MSG_SET_TARGET = 75;      // data: GrVec3

// Colours are ARGB values; alpha is not read. Both intensities 0 leave the control without light.
struct Ctl3dModelLight {
    uint32_t secondaryColor;
    float secondaryIntensity;
    GrVec3 direction;
    uint32_t color;
    float intensity;
};

struct Ctl3dModelFile {
    const wchar_t* fileName;  // as ModelCreate takes it
};

struct Ctl3dModelSequence {
    uint32_t flags;
    uint32_t key;
};

// The control's class; its create parameter is not read.
uint32_t Ctl3dModelProc(const FrameMsgHdr* hdr, void* data, void* result);

void Ctl3dModelSetEye(uint32_t frameId, const GrVec3& eye);
void Ctl3dModelSetLight(uint32_t frameId, const GrVec3& direction, uint32_t color, float intensity,
                        uint32_t secondaryColor, float secondaryIntensity);
// Replaces the model by an instance of the model file `fileName` at the origin.
void Ctl3dModelSetModel(uint32_t frameId, const wchar_t* fileName);
// Shows the model's sequence of `key` (ModelSeqStart's flags).
void Ctl3dModelStartSequence(uint32_t frameId, uint32_t key, uint32_t flags);
