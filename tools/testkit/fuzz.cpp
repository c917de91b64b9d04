#include "testkit/fuzz.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/rtl/mem.h"

namespace {

// Values that sizes and counts go wrong with.
const uint32_t FUZZ_EXTREMES[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
const size_t FUZZ_PROGRESS_EVERY = 1000;
// A grown input adds at most this many bytes.
const size_t FUZZ_MAX_GROWTH = 4096;

void PutLittleEndian(std::string* data, size_t at, uint32_t value, size_t width) {
    for (size_t i = 0; i < width && at + i < data->size(); ++i)
        (*data)[at + i] = char(value >> (8 * i));
}

void MutateOnce(std::string* data, std::mt19937* random) {
    std::mt19937& r = *random;
    size_t size = data->size();
    switch (r() % 6) {
        case 0:  // flip a few bits
            for (unsigned n = 1 + r() % 4; size && n; --n)
                (*data)[r() % size] ^= char(1u << (r() % 8));
            break;
        case 1:  // cut short
            if (size)
                data->resize(r() % size);
            break;
        case 2:  // grow, with random bytes or a copy of its own start
            for (size_t n = 1 + r() % FUZZ_MAX_GROWTH; n; --n)
                data->push_back(size && (r() & 1) ? (*data)[r() % size] : char(r()));
            break;
        case 3:  // a count or size replaced by an extreme, in one of the widths formats use
            if (size) {
                static const size_t widths[] = {1, 2, 4};
                PutLittleEndian(data, r() % size, FUZZ_EXTREMES[r() % std::size(FUZZ_EXTREMES)], widths[r() % 3]);
            }
            break;
        case 4:  // a run of bytes set to one value
            if (size) {
                size_t at = r() % size;
                size_t run = 1 + r() % 16;
                std::memset(&(*data)[at], int(r() & 0xFF), std::min(run, size - at));
            }
            break;
        default:  // a range repeated elsewhere
            if (size > 1) {
                size_t from = r() % size, to = r() % size;
                size_t run = std::min<size_t>(1 + r() % 64, size - std::max(from, to));
                std::memmove(&(*data)[to], &(*data)[from], run);
            }
            break;
    }
}

double FuzzSecondsFromScript() {
    const char* text = std::getenv("KV_FUZZ_SECONDS");
    return text ? std::atof(text) : 0.0;
}

// The one case `scripts/fuzz NAME --case N` replays, through KV_FUZZ_CASE.
bool FuzzCaseFromScript(size_t* index) {
    const char* text = std::getenv("KV_FUZZ_CASE");
    if (!text || !*text)
        return false;
    *index = size_t(std::strtoull(text, nullptr, 10));
    return true;
}

// What a failure prints, rewritten before every case: a fatal assertion writes it after its own
// lines, a crash through the filter below, a failed check of the test after the case.
char s_failedCase[512];
LPTOP_LEVEL_EXCEPTION_FILTER s_previousFilter;

void NameCase(size_t index) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::snprintf(s_failedCase, sizeof(s_failedCase), "fuzz: case %zu failed; replay it with scripts/fuzz '%s.%s' --case %zu\n",
                  index, test ? test->test_suite_name() : "*", test ? test->name() : "*", index);
}

LONG WINAPI NameCrashedCase(EXCEPTION_POINTERS* exception) {
    // Straight to the handle: the debugger that ends a crashed process flushes no stream.
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), s_failedCase, DWORD(std::strlen(s_failedCase)), &written, nullptr);
    return s_previousFilter ? s_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// While it lives, a fatal assertion and a crash name the case they happened in.
class CFuzzCaseNaming {
public:
    CFuzzCaseNaming() {
        ErrDumpTestSetNote(s_failedCase);
        s_previousFilter = SetUnhandledExceptionFilter(NameCrashedCase);
    }
    ~CFuzzCaseNaming() {
        SetUnhandledExceptionFilter(s_previousFilter);
        ErrDumpTestSetNote(nullptr);
    }
};

int FailureCount() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? test->result()->total_part_count() : 0;
}

// Hands one case to the reader in guarded memory; names the case when the reader's checks fail.
void RunCase(const std::vector<std::string>& samples, uint32_t seed, size_t index, const TestFuzzReader& reader) {
    std::string input = TestFuzzMutate(samples[index % samples.size()], seed, index);
    NameCase(index);
    int failures = FailureCount();
    MemTestUseGuardPages(true);
    uint8_t* data = static_cast<uint8_t*>(MemAllocCopy(input.data(), input.size(), 0, __FILE__, __LINE__));
    reader(data, input.size());
    MemFree(data);
    MemTestUseGuardPages(false);
    if (FailureCount() != failures)
        std::fputs(s_failedCase, stderr);
}

}  // namespace

std::string TestFuzzMutate(const std::string& sample, uint32_t seed, size_t index) {
    std::mt19937 random(seed ^ uint32_t(index * 0x9E3779B9u));
    std::string data = sample;
    for (unsigned n = 1 + random() % 3; n; --n)
        MutateOnce(&data, &random);
    return data;
}

void TestFuzz(const std::vector<std::string>& samples, uint32_t seed, size_t cases, const TestFuzzReader& reader) {
    if (samples.empty())
        return;
    CFuzzCaseNaming naming;
    size_t replay;
    if (FuzzCaseFromScript(&replay)) {
        std::fprintf(stderr, "fuzz: case %zu alone\n", replay);
        RunCase(samples, seed, replay, reader);
        return;
    }
    double seconds = FuzzSecondsFromScript();
    auto start = std::chrono::steady_clock::now();
    auto due = [&](size_t index) {
        if (seconds <= 0)
            return index < cases;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds;
    };
    size_t index = 0;
    for (; due(index); ++index) {
        // Now and then the case number goes out, to show a long run's progress.
        if (index % FUZZ_PROGRESS_EVERY == 0)
            std::fprintf(stderr, "fuzz: from case %zu\n", index);
        RunCase(samples, seed, index, reader);
    }
    std::fprintf(stderr, "fuzz: %zu cases\n", index);
}
