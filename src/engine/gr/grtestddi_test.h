// A back end for tests with the dispatcher's signature: it records every buffer a device hands
// it, answers each record by its command code (0 unless told otherwise) and can run a hook for a
// command as the back end would, calling the core back in the middle of a flush.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grtexture.h"
#include "testkit/gameclock.h"

struct GrTestBuffer {
    uint32_t deviceId;
    std::vector<uint32_t> words;
};

class CGrTestDdi {
public:
    // Answers for back end `interfaceId` while it lives; only one lives at a time.
    explicit CGrTestDdi(uint32_t interfaceId = GR_INTERFACE_NULL);
    ~CGrTestDdi();
    CGrTestDdi(const CGrTestDdi&) = delete;
    CGrTestDdi& operator=(const CGrTestDdi&) = delete;

    // A device on this back end, with the recordings of its creation dropped.
    HGrDevice CreateDevice();
    // From now on answers material validation as the Direct3D 9 back end does: a material whose
    // passes run material programs cannot be drawn, every other one can.
    void RefuseProgramPasses();
    // The buffers recorded so far, then forgets them.
    std::vector<GrTestBuffer> Take();
    // Every top-level record of the buffers recorded so far (batches whole), then forgets them.
    std::vector<std::vector<uint32_t>> TakeRecords();

    uint32_t m_interfaceId;
    std::vector<GrTestBuffer> m_buffers;
    // The answer for records of a command code; a buffer answers its last record's.
    std::map<uint32_t, int32_t> m_answers;
    // Run for each record of a command code while its buffer is being processed.
    std::map<uint32_t, std::function<void(uint32_t deviceId, const uint32_t* record)>> m_hooks;
    const DdiCallbacks* m_callbacks = nullptr;

private:
    static int32_t Process(uint32_t deviceId, uint32_t byteCount, const void* buffer);
};

// A game clock the test moves by hand, as the event layer moves it frame by frame, on a property
// context of its own for the test's lifetime.
class CGrTestClock : public CTestGameClock {
public:
    // Sets the clock's real time back, as when the system clock is corrected.
    void StepBack(uint64_t ticks);
};

// Whether a pass of the material shader `shaderId` runs a material program.
bool GrTestShaderRunsPrograms(uint32_t shaderId);

// A 4 x 4 ARGB 8888 texture of one colour.
HGrTexture GrTestSolidTexture(uint32_t argb);

// The words queued in `queue` of `device` and not yet flushed.
std::vector<uint32_t> GrTestPeekQueue(HGrDevice device, uint32_t queue);
// The words of a float, for comparing records.
uint32_t GrTestFloatWord(float value);

// Stores `bytes` as file `fileId` of the tests' default archive (made on first use) and returns
// the file's id name.
std::wstring GrTestPutArchiveFile(uint32_t fileId, const std::string& bytes);
