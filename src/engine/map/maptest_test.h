// Map files as the map tests build them: chunk payloads and whole containers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/riff.h"
#include "engine/map/mapfile.h"

struct TestMapChunk {
    uint32_t id;
    std::string data;
};

template <class T>
void TestAppend(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

inline std::string TestMapContainer(uint32_t riffType, const std::vector<TestMapChunk>& chunks) {
    HRiff riff = RiffCreate(riffType);
    for (const TestMapChunk& chunk : chunks) {
        TArray<uint8_t>* buffer = RiffChunkWriteLock(riff, chunk.id);
        buffer->AddRange(reinterpret_cast<const uint8_t*>(chunk.data.data()), uint32_t(chunk.data.size()));
        RiffChunkWriteUnlock(riff, chunk.id);
    }
    TArray<uint8_t> saved;
    RiffSave(riff, &saved);
    HandleClose(riff);
    return std::string(reinterpret_cast<const char*>(saved.Ptr()), saved.Count());
}

inline std::string TestHeaderPayload(uint32_t version = MAP_HEADER_VERSION) {
    std::string out;
    TestAppend(&out, MAP_HEADER_SIGNATURE);
    TestAppend(&out, version);
    return out;
}

inline std::string TestParamsPayload(float x0, float y0, float x1, float y1, uint32_t flags,
                                     const uint32_t keys[4] = nullptr) {
    std::string out;
    TestAppend(&out, uint32_t(0x5943EEEF));
    TestAppend(&out, uint8_t(2));
    for (float value : {x0, y0, x1, y1})
        TestAppend(&out, value);
    TestAppend(&out, flags);
    for (int i = 0; i < 4; ++i)
        TestAppend(&out, keys ? keys[i] : 0u);
    return out;
}

// A dependency-list payload of `names`, the last one without its terminator when `cutLast`.
inline std::string TestDepsPayload(const std::vector<std::wstring>& names, bool cutLast = false) {
    std::string out;
    TestAppend(&out, MAP_PATH_SIGNATURE);
    TestAppend(&out, MAP_PATH_VERSION);
    for (size_t i = 0; i < names.size(); ++i) {
        for (wchar_t c : names[i])
            TestAppend(&out, uint16_t(c));
        if (!(cutLast && i + 1 == names.size()))
            TestAppend(&out, uint16_t(0));
    }
    return out;
}

inline uint32_t TestDataId(uint32_t kind, MapStage stage = MAP_STAGE_BLOAT) {
    return MapMakeChunkId(kind, MAP_CHUNK_TYPE_DATA, stage);
}

inline uint32_t TestDepsId(uint32_t kind, MapStage stage = MAP_STAGE_BLOAT) {
    return MapMakeChunkId(kind, MAP_CHUNK_TYPE_DEPENDENCIES, stage);
}

// The smallest client map in `stage`: header and a 2 x 2 chunk rectangle, plus `more`.
inline std::string TestClientMap(std::vector<TestMapChunk> more = {}, MapStage stage = MAP_STAGE_BLOAT) {
    std::vector<TestMapChunk> chunks = {
        {TestDataId(MAP_CHUNK_HEADER, stage), TestHeaderPayload()},
        {TestDataId(MAP_CHUNK_PARAMETERS, stage), TestParamsPayload(-3072, -3072, 3072, 3072, 3u << 24)},
    };
    chunks.insert(chunks.end(), more.begin(), more.end());
    return TestMapContainer(MAP_RIFF_TYPE_CLIENT, chunks);
}

// Replaces the steps of one chunk kind for the life of the object.
class CTestStepHook {
public:
    CTestStepHook(uint32_t kind, const MapChunkInfo& info) : m_kind(kind), m_saved(MapTestSetChunkInfo(kind, info)) {}
    ~CTestStepHook() { MapTestSetChunkInfo(m_kind, m_saved); }
    CTestStepHook(const CTestStepHook&) = delete;
    CTestStepHook& operator=(const CTestStepHook&) = delete;

private:
    uint32_t m_kind;
    MapChunkInfo m_saved;
};

// The kind the file tests fill with arbitrary payloads and lists: while a CTestDummyKind lives its
// steps accept anything and bloat nothing, so the file's passes show without any member's format.
const uint32_t TEST_DUMMY_KIND = MAP_CHUNK_CUBEMAP;

inline void TestDummyCreate(const MapWorldSize&, MapType, MapStage, MsProgress*, Map*) {}
inline void TestDummyDestroy(MapStage, Map*) {}
inline bool TestDummyLoad(MapStage, const wchar_t*, MapType, uint32_t, const void*, const wchar_t*, MsProgress*, Map*) {
    return true;
}

class CTestDummyKind : public CTestStepHook {
public:
    CTestDummyKind()
        : CTestStepHook(TEST_DUMMY_KIND, {MapGetChunkInfo(TEST_DUMMY_KIND).name, TestDummyCreate, TestDummyDestroy,
                                          TestDummyLoad, nullptr}) {}
};

// A downloaded Zones chunk: one zone without a definition, a triangle.
inline std::string TestZonesStripped() {
    std::string out;
    TestAppend(&out, uint32_t(0x59220320));
    TestAppend(&out, uint8_t(10));
    TestAppend(&out, uint8_t(1));
    TestAppend(&out, uint32_t(0));
    TestAppend(&out, uint8_t(2));
    TestAppend(&out, uint32_t(1));
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, uint8_t(3));
    TestAppend(&out, uint32_t(1));
    TestAppend(&out, uint32_t(0));
    TestAppend(&out, uint8_t(3));
    TestAppend(&out, uint16_t(32768));
    TestAppend(&out, uint32_t(3));
    for (float f : {-1000.0f, -1000.0f, -1000.0f, 1000.0f, 1000.0f, 1000.0f})
        TestAppend(&out, f);
    TestAppend(&out, uint8_t(255));
    TestAppend(&out, uint32_t(0));
    return out;
}
