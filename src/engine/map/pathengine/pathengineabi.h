// The interfaces of the outside path-finding library "PathEngine.dll" as the program calls them:
// objects reached through their tables of operations, each operation at a fixed place. Places the
// program does not call are kept by unused operations. The library's entry point, its ordinal 1,
// takes the program's error handler and answers the engine.
#pragma once

#include <cstdint>

// A point of the mesh: the cell is -1 off the mesh.
struct PePosition {
    int32_t x;
    int32_t y;
    int32_t cell;
};

#define PE_UNUSED(n) \
    virtual void Unused##n() {}

// Supplied by the program.
class IPeErrorHandler {
public:
    // Deletes the handler when bit 0 of `flags` is set.
    virtual void Destroy(uint32_t flags) = 0;
    // A problem the library met; answers 0.
    virtual int32_t Handle(const char* type, const char* description, const void* attributes) = 0;
};

class IPeShape {
public:
    virtual void Destroy(uint32_t flags) = 0;
};

class IPeObstruction {
public:
    virtual void Destroy(uint32_t flags) = 0;
    PE_UNUSED(1)
    // The edge that blocks the move: x0, y0, x1, y1.
    virtual void GetEdge(int32_t edge[4]) = 0;
};

class IPePath {
public:
    virtual void Destroy(uint32_t flags) = 0;
    PE_UNUSED(1)
    virtual uint32_t Size() = 0;
    PE_UNUSED(3)
    PE_UNUSED(4)
    virtual const PePosition* Positions() = 0;
};

class IPeMesh {
public:
    PE_UNUSED(0) PE_UNUSED(1) PE_UNUSED(2) PE_UNUSED(3) PE_UNUSED(4) PE_UNUSED(5) PE_UNUSED(6) PE_UNUSED(7)
    PE_UNUSED(8) PE_UNUSED(9) PE_UNUSED(10) PE_UNUSED(11) PE_UNUSED(12) PE_UNUSED(13) PE_UNUSED(14) PE_UNUSED(15)
    PE_UNUSED(16) PE_UNUSED(17)
    // The position of the point (x, y, z).
    virtual PePosition PositionFor(const int32_t point[3]) = 0;
    PE_UNUSED(19) PE_UNUSED(20) PE_UNUSED(21) PE_UNUSED(22) PE_UNUSED(23) PE_UNUSED(24) PE_UNUSED(25)
    PE_UNUSED(26) PE_UNUSED(27) PE_UNUSED(28) PE_UNUSED(29)
    virtual float HeightAt(const PePosition& position) = 0;
    PE_UNUSED(31) PE_UNUSED(32) PE_UNUSED(33) PE_UNUSED(34) PE_UNUSED(35) PE_UNUSED(36) PE_UNUSED(37)
    PE_UNUSED(38) PE_UNUSED(39) PE_UNUSED(40) PE_UNUSED(41) PE_UNUSED(42) PE_UNUSED(43)
    // Prepare the mesh for collisions and paths of the shape.
    virtual void PrepareCollision(IPeShape* shape, const char* const* options) = 0;
    virtual void PreparePaths(IPeShape* shape, const char* const* options) = 0;
    PE_UNUSED(46) PE_UNUSED(47) PE_UNUSED(48) PE_UNUSED(49) PE_UNUSED(50) PE_UNUSED(51) PE_UNUSED(52)
    PE_UNUSED(53) PE_UNUSED(54) PE_UNUSED(55) PE_UNUSED(56) PE_UNUSED(57) PE_UNUSED(58) PE_UNUSED(59)
    PE_UNUSED(60) PE_UNUSED(61) PE_UNUSED(62)
    // The straight move from `start` to (x, y): null when free, else what blocks it.
    virtual IPeObstruction* FirstCollision(IPeShape* shape, void* context, const PePosition& start, int32_t x,
                                           int32_t y, int32_t* cell) = 0;
    PE_UNUSED(64) PE_UNUSED(65)
    virtual IPePath* FindShortestPath(IPeShape* shape, void* context, const PePosition& start,
                                      const PePosition& goal) = 0;
};

class IPeEngine {
public:
    PE_UNUSED(0) PE_UNUSED(1) PE_UNUSED(2) PE_UNUSED(3) PE_UNUSED(4) PE_UNUSED(5) PE_UNUSED(6) PE_UNUSED(7)
    // A shape of `count` vertices, `coords` holding x and y of each.
    virtual IPeShape* NewShape(int32_t count, const int32_t* coords) = 0;
    // The mesh of `bytes` of `data` in format `format`, or null.
    virtual IPeMesh* LoadMesh(const char* format, const void* data, uint32_t bytes, const char* const* options) = 0;
    PE_UNUSED(10) PE_UNUSED(11) PE_UNUSED(12) PE_UNUSED(13) PE_UNUSED(14) PE_UNUSED(15) PE_UNUSED(16) PE_UNUSED(17)
    // Discards the loaded mesh; shapes stay.
    virtual void DiscardMesh() = 0;
};

typedef IPeEngine*(__cdecl* PeEntryProc)(IPeErrorHandler* handler);

#undef PE_UNUSED
