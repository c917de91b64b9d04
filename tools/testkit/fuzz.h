// Seeded mutation tests of readers of outside input. Valid samples are mutated (bits flipped, cut
// short, grown, counts and sizes replaced by extremes) and handed to the reader in a block of the
// client heap that ends at an inaccessible page, with the heap's guard-page mode on, so that an
// overrun or a use after free faults at once. The run is deterministic for a seed; a test passes
// when nothing crashes, hangs or asserts.
//
// In `scripts/test` each fuzz test runs its minimum number of cases; `scripts/fuzz NAME SECONDS`
// runs the tests matching NAME for SECONDS each instead (through KV_FUZZ_SECONDS). A case that
// fails (an assertion, a crash or a failed check of the test) is named on standard error by its
// number, and `scripts/fuzz NAME --case N` runs case N alone (through KV_FUZZ_CASE); a test keeps
// such a find as a fixture through TestFuzzMutate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The reader under test: it gets one mutated input and must not crash, hang or assert on it.
using TestFuzzReader = std::function<void(const uint8_t* data, size_t bytes)>;

// Hands `cases` mutations of `samples` (picked in turn) to `reader`, mutations chosen from `seed`.
// Under `scripts/fuzz` it runs for the seconds given there instead, or the one case asked for.
void TestFuzz(const std::vector<std::string>& samples, uint32_t seed, size_t cases, const TestFuzzReader& reader);

// Case `index` of a run with `seed` over `sample` (the sample at `index` modulo the sample count):
// the same mutation every time, for keeping a failed case as a fixture.
std::string TestFuzzMutate(const std::string& sample, uint32_t seed, size_t index);

// A sample of 32-bit words in memory order, for readers of word records.
inline std::string TestFuzzWords(std::initializer_list<uint32_t> words) {
    return std::string(reinterpret_cast<const char*>(words.begin()), words.size() * sizeof(uint32_t));
}
