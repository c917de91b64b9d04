// The fireworks a show launches, shared by the show and its tests.
#pragma once

#include "engine/map/fireworks.h"

// A running firework: its update returns whether it stays alive.
class CFirework {
public:
    explicit CFirework(FireworksShow* show);
    virtual ~CFirework();
    CFirework(const CFirework&) = delete;
    CFirework& operator=(const CFirework&) = delete;
    virtual bool Update(float dt) = 0;

protected:
    FireworksShow* m_show;
};

enum FireworkKind { FIREWORK_FLASH, FIREWORK_RING, FIREWORK_SPHERE };

// A new firework of `kind` for `show`.
CFirework* FireworkCreate(FireworksShow* show, FireworkKind kind);

// A point of the sky dome where fireworks burst.
Vec3 FireworksSkyPoint();
// The unit vector of a random point of the cube [-1, 1]^3; (0, 0, -1) for one too near the centre.
Vec3 FireworksRandomDirection();
