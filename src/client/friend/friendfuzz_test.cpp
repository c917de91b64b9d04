// Mutated reports of the login server (event 35 blocks of codes 38, 39, 40 and 44) applied to the
// friend table, which is then read back as the friends window reads it. Nothing may crash, hang
// or assert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/friend/friendint.h"
#include "testkit/fuzz.h"

namespace {

// A block: its code in the first byte, then its data.
std::string Block(uint8_t code, const std::vector<uint32_t>& words, const std::vector<std::wstring>& names,
                  uint8_t guidSeed, bool guidFirst) {
    std::string block(1, char(code));
    auto word = [&block](uint32_t value) { block.append(reinterpret_cast<const char*>(&value), 4); };
    auto guid = [&block, guidSeed] {
        for (uint8_t i = 0; i < FRIEND_GUID_BYTES; ++i)
            block += char(guidSeed + i);
    };
    if (guidFirst)
        guid();
    for (uint32_t value : words)
        word(value);
    if (!guidFirst && guidSeed)
        guid();
    for (const std::wstring& name : names) {
        wchar_t field[FRIEND_NAME_CHARS] = {};
        std::memcpy(field, name.data(), name.size() * sizeof(wchar_t));
        block.append(reinterpret_cast<const char*>(field), sizeof(field));
    }
    return block;
}

// A whole conversation: entries reported, renamed, moved and changing status.
std::vector<std::string> FriendFuzzSamples() {
    return {
        Block(38, {0, 1}, {L"Char", L"pal"}, 1, false) + Block(38, {0, 2}, {L"Other", L"foe"}, 9, false),
        Block(39, {0}, {L"buddy"}, 1, false),
        Block(40, {}, {L"pal"}, 0, false) + std::string(16, '\1'),
        Block(44, {}, {L"pal", L"NewChar"}, 1, true) + std::string("\2\0\0\0", 4),
    };
}

void ApplyBlocks(const uint8_t* data, size_t bytes) {
    // Blocks are cut at each code byte the samples place; a mutation moves the cuts.
    size_t start = 0;
    while (start < bytes) {
        size_t end = start + 1;
        while (end < bytes && data[end] != 38 && data[end] != 39 && data[end] != 40 && data[end] != 44)
            ++end;
        const EventAppHead head = {0, data[start], uint32_t(end - start - 1)};
        std::vector<uint8_t> body(data + start + 1, data + end);
        IFriendOnReport(head, body.data());
        start = end;
    }
}

void ReadBackFriends() {
    for (uint32_t category = 0; category < FRIEND_CATEGORIES; ++category)
        FriendCliGetCategoryCount(category);
    for (uint32_t index = 0; const FriendEntry* entry = FriendCliEnum(&index);) {
        FriendCliFindByName(entry->friendName);
        FriendCliFindByCharName(entry->characterName);
        FriendCliFindByGuid(entry->userGuid);
        FriendCliIsIgnored(entry->characterName);
        FriendCliGetData(entry->id);
    }
}

}  // namespace

TEST(FriendFuzzTest, MutatedReportsDoNoHarm) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    std::vector<std::string> samples = FriendFuzzSamples();
    std::string all;
    for (const std::string& sample : samples)
        all += sample;
    samples.push_back(all);
    TestFuzz(samples, 0x46, 2000, [](const uint8_t* data, size_t bytes) {
        FriendCliClear();
        ApplyBlocks(data, bytes);
        ReadBackFriends();
    });
    FriendCliClear();
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
