// The impostor manager's records: impostor records, target sets and the sheets, shared by the
// manager and its rendering of images and billboards.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexsheet.h"
#include "engine/model/mdlimpostor.h"

const uint32_t IMP_STATUS_NOT_AVAILABLE = 0;
const uint32_t IMP_STATUS_AVAILABLE = 1;
const uint32_t IMP_COUNTER_TARGETS = 0;
const uint32_t IMP_SHEET_COUNT = 14;
const uint32_t IMP_SHEET_SIZE = 256;
// The camera that takes an impostor's images stands out at cos 15 degrees of its distance and looks
// at this height above the ground.
const float IMP_HORIZONTAL = 0.9659258f;
const float IMP_LOOK_HEIGHT = 76.0f;

struct ImpTarget {
    GrVec3 eye = {};
    int32_t lastUse = 0;
    uint32_t useCount = 0;
    uint32_t width = 32, height = 32;
    HGrMaterial material = nullptr;
    HGrTexture image = nullptr;  // the rectangle of a sheet
    uint32_t status = IMP_STATUS_NOT_AVAILABLE;
    float rect[4] = {};  // s0, t0, s1, t1 in fractions of the sheet
};

struct ImpTargetSet {
    uint32_t hash = 0;
    const CMdlGeom* geom = nullptr;
    const CMdlSkel* skel = nullptr;
    uint32_t sector = 0;
    uint32_t buildFlag = 0;
    bool singlePass = false;
    uint32_t refCount = 0;
    GrVec3 position = {};
    float facing[2] = {};
    float window[4] = {};
    float nearDistance = 0;
    float farDistance = 0;  // of the cylinder's corner farthest from the eye
    ImpTarget targets[MODEL_IMPOSTOR_ANGLES];
};

struct ImpRecord {
    HGrModel billboard = nullptr;
    HGrMaterial material = nullptr;  // shown on the billboard; not referenced
    uint32_t angles = MODEL_IMPOSTOR_ANGLES;
    uint32_t targetId = 0;
    GrVec3 position = {};
    int32_t lastUpdate = -1;
    int32_t fade = -1;
    float q0[4] = {0, 0, 0, 1};
    float q1[4] = {0, 0, 0, 1};
    uint32_t index = 0;
    uint32_t billboardAlpha = 255;
};

class CImpostorManager {
public:
    CImpostorManager();
    ~CImpostorManager();

    uint32_t Create(const CMdlSkel* skel, const CMdlGeom* geom, uint32_t angles, const float position[3],
                    const float forward[3], const float up[3], uint32_t buildFlag);
    void Release(uint32_t id);
    void Move(uint32_t id, const float position[3], const float forward[3], const float up[3]);
    bool Decide(uint32_t id, const float view[3], float distance2, int32_t clock, uint32_t flags, bool* considered);
    void Frame(int32_t clock);
    void Startup();
    void Shutdown();

    ImpRecord& Record(uint32_t id);

    std::vector<ImpRecord> m_records;  // entry 0 never used
    std::vector<uint32_t> m_freeRecords;
    std::vector<ImpTargetSet> m_sets;  // entry 0 never used
    std::vector<uint32_t> m_freeSets;
    std::unordered_multimap<uint32_t, uint32_t> m_setIndex;
    std::vector<HGrTextureSheet> m_freeSheets, m_fullSheets;
    uint32_t m_sheetSize = IMP_SHEET_SIZE;
    bool m_available = false;
    bool m_refreshRequested = false;
    uint32_t m_frameCount = 0;
    int32_t m_lastRefresh = 0;
    uint32_t m_counts[1] = {};
    HGrMaterial m_dummyMaterial = nullptr;

private:
    uint32_t AcquireSet(const CMdlGeom* geom, const CMdlSkel* skel, uint32_t sector, uint32_t buildFlag,
                        const float position[3], const float forward[3]);
    void ReleaseSet(uint32_t index);
    ImpTarget& TargetOf(const ImpRecord& record, const float view[3], uint32_t* angle);
    bool Room(const ImpTarget& target) const;
    bool Allocate(uint32_t setIndex, uint32_t angle);
    void ReleaseImage(uint32_t setIndex, uint32_t angle);
    void MoveSheets();
    void Refresh(int32_t clock);
    void MakeSheets();
    // In mdlimpostorrender.cpp: the billboard quad, the image of a target and showing it.
    void MakeBillboard(ImpRecord* record);
    void Render(uint32_t setIndex, uint32_t angle);
    void ShowImage(ImpRecord* record, const ImpTarget& target);
};

CImpostorManager& IMdlImpostorManager();

// A new white material, which billboards show without an image.
HGrMaterial MdlImpostorMakeWhite();
