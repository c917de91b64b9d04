// Inside model decompression: the sections of a downloaded skeleton chunk, each expanded into an
// array of its own and appended in the bloated order once all are read.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/model/mdldecompint.h"

const uint32_t MDL_SOUND_RECORD_BYTES_DL = 12;

struct MdlSkelSections {
    uint32_t geoAnimCount = 0;
    uint32_t geoAnimFlags = 0;
    TArray<uint8_t> geoAnims;       // 16-byte node records
    TArray<uint8_t> geoAnimKeys;    // their key blocks, in node order
    uint32_t texAnimCount = 0;
    uint32_t texAnimWord = 0;
    TArray<uint8_t> texAnims;       // 20-byte headers
    TArray<uint8_t> texAnimKeys;
    uint32_t spawnCount = 0;
    TArray<uint8_t> spawns;         // times, then {skip, file} pairs
    uint32_t soundEffectCount = 0;
    uint32_t soundRecordCount = 0;
    TArray<uint8_t> soundEffects;   // 21-byte effects
    TArray<uint8_t> soundRecords;   // 12-byte sound records
};

// Each reads its downloaded section at the reader and fills its part of `out`; false when the
// section does not fit.
bool IMdlDecompGeoAnims(MdlReader* in, MdlSkelSections* out);
bool IMdlDecompTexAnims(MdlReader* in, MdlSkelSections* out);
bool IMdlDecompSpawnEvents(MdlReader* in, MdlSkelSections* out);
bool IMdlDecompSoundTable(MdlReader* in, MdlSkelSections* out);
