// Debug materials: for the debug modes that replace the look of surfaces (2 to 5), the object a
// device holds with substitute materials made of tiny solid-colour textures, chosen per drawn
// material by its flags; modes 2 and 3 also force every clear to a fixed colour. Every mode change
// also tells the back end whether its performance display (mode 1) is on.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"

class CIGrMaterial;

// One substitute: a material (one reference held) and its four draw words.
struct GrDebugEntry {
    CIGrMaterial* m_material;
    uint32_t shaderId;
    uint32_t shaderFlags;
    uint32_t collageId;
    uint32_t materialFlags;
};

class CIGrDebug : public CHandleObject {
public:
    ~CIGrDebug() override;
    // Replaces the draw words of a material about to be drawn by those of its substitute.
    virtual void SelectMaterial(uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* collageId,
                                uint32_t* materialFlags) const = 0;

    uint32_t m_forceClear = 0;

protected:
    // Stores entry `index`'s words into the outputs.
    void Take(const GrDebugEntry& entry, uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* collageId,
              uint32_t* materialFlags) const;

public:
    GrDebugEntry m_entries[6] = {};
    uint32_t m_entryCount = 0;
};

// The object for `debugMode` (2 to 5) with one reference for the caller, null for modes 0 and 1;
// in every case queues the performance display switch (on for mode 1) to the default device.
CIGrDebug* IGrDebugCreate(uint32_t debugMode);
// With a mode that forces clears, adds the colour flag to `*flags` and sets the colour to 0x80.
void IGrDebugAdjustClear(CIGrDebug* debug, uint32_t* flags, uint32_t* color);
