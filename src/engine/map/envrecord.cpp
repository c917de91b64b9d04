// Implements envrecord.h: the default record and the name pool.
#include "engine/map/envrecord.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

// The record starts zeroed, so the fields not set below, such as the names, the wind and the
// centre, stay null or zero. Colour bytes read blue first: {128, 255, 255} is a light yellow.
EnvRecord MakeDefaultRecord() {
    EnvRecord r = {};
    r.blockFlags = ENV_BLOCK_ALL;
    r.cloudOpacity = 1.0f;
    r.cloudHeight = 1600.0f;
    r.cloudTexScale = 4.0f;
    r.cloudSpeed = 0.5f;
    r.screenValue1 = 1.0f;
    r.screenColor = {255, 255, 255};
    r.hazeColor = {128, 128, 96};
    r.hazeStart = 5000.0f;
    r.hazeEnd = 15000.0f;
    r.hazeHeight0 = -1000.0f;
    r.hazeHeight1 = -1000.0f;
    r.secondColor = {255, 200, 200};
    r.secondIntensity = 0.7f;
    r.sunColor = {128, 255, 255};
    r.sunIntensity = 0.8f;
    r.sunAngle = 0.7853982f;
    r.skyCloudDomeScale = 1.0f;
    r.waterType = 1;
    r.waterFlags = ENV_WATER_FLAGS;
    const float waterParams[ENV_WATER_PARAMS] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.5f};
    std::memcpy(r.waterParams, waterParams, sizeof(waterParams));
    r.waterColor0 = {208, 176, 128, 192};
    r.waterColor1 = {128, 128, 128, 96};
    return r;
}

// The table finds a node's key in its first field.
struct EnvPooledName {
    THashKeyStrI key;
    THashLink<EnvPooledName> link;
    // Counts the references handed out; the node and its string live until this returns to zero.
    std::atomic<int32_t> refs;
};

// Built on the first call, so a name can be pooled even while other static objects are still being
// constructed.
THashTable<EnvPooledName, THashKeyStrI>& Pool() {
    static THashTable<EnvPooledName, THashKeyStrI> pool(offsetof(EnvPooledName, link));
    return pool;
}

// Every name field of a record, in the order the record holds them.
template <class Record, class Proc>
void ForEachName(Record& record, Proc proc) {
    // Acquiring, pooling and releasing all run through this list: a name field added to EnvRecord
    // must be added here too, or its references go uncounted.
    proc(record.cloudTexture);
    proc(record.extraName);
    proc(record.skyRamp);
    proc(record.skyAlpha);
    proc(record.skyClouds);
    proc(record.sunTexture);
    proc(record.waterPatternTexture);
    proc(record.waterPerturbationTexture);
}

}  // namespace

const EnvRecord EnvDefaultRecord = MakeDefaultRecord();

const wchar_t* EnvNameAcquire(const wchar_t* name) {
    if (!name)
        return nullptr;
    EnvPooledName* entry = Pool().Find(name);
    if (!entry) {
        entry = MemNewObject<EnvPooledName>(__FILE__, __LINE__);
        // The first caller's spelling is kept; a later request that differs only in case gets this
        // same string.
        entry->key.m_str = StrDup(name);
        entry->refs = 0;
        Pool().Add(entry, THashKeyStrI::Hash(name));
    }
    ++entry->refs;
    return entry->key.m_str;
}

void EnvNameRelease(const wchar_t* name) {
    if (!name)
        return;
    EnvPooledName* entry = Pool().Find(name);
    ASSERT_MSG(entry, "obj");
    // Yields the count before the decrement: 2 means another holder remains, 1 means this was the
    // last.
    const int32_t prevCount = entry->refs--;
    ASSERT_MSG(prevCount > 0, "prevCount");
    if (prevCount > 1)
        return;
    // The node leaves the table before its key string and itself are freed, so the table never
    // holds a dead entry.
    Pool().Remove(entry);
    MemFree(const_cast<wchar_t*>(entry->key.m_str));
    MemDeleteObject(entry);
}

// Ignores the returned pointers, so the record must already hold pooled names, as after a plain
// struct copy.
void EnvRecordAcquireNames(const EnvRecord& record) {
    ForEachName(record, [](const wchar_t* name) { EnvNameAcquire(name); });
}

// Overwrites the old pointers without releasing them; they must be strings owned elsewhere.
void EnvRecordPoolNames(EnvRecord* record) {
    ForEachName(*record, [](const wchar_t*& name) { name = EnvNameAcquire(name); });
}

// Leaves the pointers in the record, which may now dangle; they must not be read or released
// again.
void EnvRecordReleaseNames(const EnvRecord& record) {
    ForEachName(record, [](const wchar_t* name) { EnvNameRelease(name); });
}

void EnvRecordCopyBlocks(EnvRecord* target, const EnvRecord& source) {
    // Four floats and the flags come first, so copying starts at byte 20, at cloudOpacity. A field
    // moved ahead of blockFlags would no longer be copied.
    const size_t from = offsetof(EnvRecord, blockFlags) + sizeof(uint32_t);
    std::memcpy(reinterpret_cast<uint8_t*>(target) + from, reinterpret_cast<const uint8_t*>(&source) + from,
                sizeof(EnvRecord) - from);
}

void EnvRecordGetLights(const EnvRecord& record, uint32_t out[5]) {
    // Red lands in bits 16 to 23 and blue in the lowest byte: the default second colour, blue 255,
    // green 200, red 200, becomes 0xFFC8C8FF.
    auto word = [](const EnvColor3& c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    out[0] = word(record.secondColor);
    std::memcpy(&out[1], &record.secondIntensity, sizeof(float));
    out[2] = word(record.sunColor);
    std::memcpy(&out[3], &record.sunIntensity, sizeof(float));
    std::memcpy(&out[4], &record.sunAngle, sizeof(float));
}
