// A living Direct3D 9 device for the back end's drawing tests, made through the commands with a
// small core behind the callbacks, and a count of the state calls the device receives: its
// method table is swapped for a copy whose state setters count and forward.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gr/ddi.h"
#include "engine/gr/dx9/dx9int.h"

const uint32_t TEST_DEVICE_ID = 2;

// One state call the device received.
struct TestDeviceCall {
    enum EKind { RENDER, SAMPLER, STAGE, VS_CONST, PS_CONST, VERTEX_SHADER, PIXEL_SHADER, DRAW, KINDS } kind;
    uint32_t stage;  // or the first register
    uint32_t state;  // or the register count
    uint32_t value;
};

// The core's side of the callbacks the device needs; tests add their own slots before starting.
struct TestCore {
    uint32_t metrics[GR_MODES][GR_METRICS];
    bool set[GR_MODES][GR_METRICS];
    uint32_t counters[GR_COUNTERS];
};
TestCore& TestCoreGet();
DdiCallbacks TestCoreCallbacks();

// Creates device TEST_DEVICE_ID windowed at `width` x `height` with `callbacks` and applies every
// setting; the context, null on failure. TestDeviceStop destroys it.
DxDeviceContext* TestDeviceStart(const DdiCallbacks& callbacks, uint32_t width = 64, uint32_t height = 64);
void TestDeviceStop();

// Starts counting the state calls of the context's device (again from empty), or stops.
void TestCountCalls(DxDeviceContext* context, bool on);
const std::vector<TestDeviceCall>& TestCalls();
// The calls of one kind counted so far.
uint32_t TestCallCount(TestDeviceCall::EKind kind);
void TestCallsClear();

// A chunk of two samplers, a pixel and a vertex shader and two techniques ("high" of one pass,
// "low" of two passes with generated vertex shaders), for a material of two layers.
struct Dx9sChunk;
Dx9sChunk TestDx9sChunk();
