// Constant tables of a chunk's quadtree of boxes and of the triangle bintree of a box, built once
// at start-up, so that the level-of-detail code and the queries work by look-up.
//
// Boxes: box 0 is the chunk (32 tiles), the children of box i are 4i + 1 (top left), 4i + 2 (top
// right), 4i + 3 (bottom left), 4i + 4 (bottom right). Bintree nodes: node 0 has apex (0, 0) and
// hypotenuse (32, 0)-(0, 32), node 1 apex (32, 32); the children of node n are 2n + 2 and 2n + 3.
// Coordinates are tiles, x to the right and y down.
#pragma once

#include <cstdint>

const uint32_t CHUNK_BOXES = 1365;
const uint32_t CHUNK_SPLITTABLE_BOXES = 341;
const uint32_t CHUNK_TRI_NODES = 4094;
const uint32_t CHUNK_TRI_PARENTS = 2046;     // nodes below this have children
const uint32_t CHUNK_TRI_VERTICES = 1089;    // 33 x 33

// Edge mask bits.
const uint8_t CHUNK_EDGE_LEFT = 1;
const uint8_t CHUNK_EDGE_RIGHT = 2;
const uint8_t CHUNK_EDGE_TOP = 4;
const uint8_t CHUNK_EDGE_BOTTOM = 8;

enum ChunkSide { CHUNK_SIDE_LEFT, CHUNK_SIDE_RIGHT, CHUNK_SIDE_TOP, CHUNK_SIDE_BOTTOM, CHUNK_SIDES };

struct ChunkBoxTables {
    uint8_t size[CHUNK_BOXES];
    uint8_t origin[CHUNK_BOXES][2];
    uint8_t edgeMask[CHUNK_BOXES];
    uint16_t across[CHUNK_BOXES][CHUNK_SIDES];   // the box of the same size beyond each side
    uint16_t triangleOffset[CHUNK_BOXES];        // bits into the triangle map
    uint16_t covering[CHUNK_BOXES][2];           // the size-32 bintree nodes that make up the box
    // Children of a split box are visited from child 4i + 1 + hilbertStart[i] along
    // hilbertNext, so that the leaves follow one curve over the chunk: the root's quarters top
    // left, top right, bottom right, bottom left, consecutive leaves sharing an edge.
    uint8_t hilbertStart[CHUNK_BOXES];
    uint16_t hilbertNext[CHUNK_BOXES];           // the sibling after this box; 0 after the last
};

struct ChunkTriTables {
    uint8_t vertex[CHUNK_TRI_VERTICES][2];       // coarse levels first
    uint16_t node[CHUNK_TRI_NODES][3];           // apex, hypotenuse ends
    uint16_t vertexIndex[33][33];                // [y][x]
    uint16_t basePartner[CHUNK_TRI_NODES];
    uint8_t border[CHUNK_TRI_NODES];
    uint8_t squareSize[CHUNK_TRI_NODES];
    uint8_t squareOrigin[CHUNK_TRI_NODES][2];
    uint8_t orientation[CHUNK_TRI_NODES];        // hypotenuse midpoint to apex, see the source
};

// The tables, built on first use.
const ChunkBoxTables& ChunkBoxTablesGet();
const ChunkTriTables& ChunkTriTablesGet();

// The bintree level of node n: 0 for nodes 0 and 1.
uint32_t ChunkTriLevel(uint32_t node);
