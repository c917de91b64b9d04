// Streams from outside may be anything: mutated and truncated streams must make the decoder fail
// or fill its output, never read or write outside its buffers (which end at inaccessible pages)
// and never assert.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/compress/cmp_test.h"

namespace {

struct Sample {
    std::string source;
    std::string old;
    std::string stream;
};

std::vector<Sample> Samples() {
    std::mt19937 random(11);
    std::string text = ReadMachineFile("/usr/share/common-licenses/GPL-3");
    std::string binary = ReadMachineFile("/usr/bin/gzip").substr(20000, 30000);
    std::string noisy;
    for (int i = 0; i < 20000; ++i)
        noisy += char(random() % 4 == 0 ? random() : 'a' + random() % 3);
    std::string edited = text.substr(0, 20000);
    for (int i = 0; i < 30; ++i)
        edited[random() % edited.size()] = char(random());

    std::vector<Sample> samples = {
        {text.substr(0, 24000), "", ""},
        {binary, "", ""},
        {noisy, "", ""},
        {std::string(30000, '\0') + "tail", "", ""},
        {edited, text.substr(0, 20000), ""},
    };
    for (Sample& sample : samples) {
        sample.stream = TestCompress(sample.source, sample.old.empty() ? nullptr : &sample.old);
        EXPECT_LT(sample.stream.size(), sample.source.size());
    }
    return samples;
}

}  // namespace

TEST(RobustTest, MutatedAndTruncatedStreamsFailCleanly) {
    std::vector<Sample> samples = Samples();
    std::mt19937 random(2024);
    int failed = 0;
    int decoded = 0;
    const int ROUNDS = 4000;
    for (int round = 0; round < ROUNDS; ++round) {
        for (const Sample& sample : samples) {
            std::string stream = sample.stream;
            switch (round % 5) {
                case 0:  // a few flipped bits
                    for (int flips = 1 + int(random() % 4); flips > 0; --flips)
                        stream[random() % stream.size()] ^= char(1 << (random() % 8));
                    break;
                case 1:  // cut short
                    stream.resize(random() % stream.size());
                    break;
                case 2:  // a run of random bytes somewhere
                    for (size_t at = random() % stream.size(), n = 1 + random() % 16; n && at < stream.size(); --n)
                        stream[at++] = char(random());
                    break;
                case 3:  // flipped bits in the tables at the start
                    for (int flips = 1 + int(random() % 3); flips > 0; --flips)
                        stream[random() % std::min<size_t>(stream.size(), 64)] ^= char(1 << (random() % 8));
                    break;
                default:  // nothing but noise behind a valid first word
                    for (size_t i = 4; i < stream.size(); ++i)
                        stream[i] = char(random());
                    break;
            }
            // The declared size is sometimes wrong too.
            size_t outputBytes = sample.source.size();
            if (random() % 4 == 0)
                outputBytes = stream.size() + 1 + random() % (2 * sample.source.size());
            if (stream.size() == outputBytes)
                stream.pop_back();
            std::string output;
            bool ok = TestDecompress(stream, outputBytes, &output, sample.old.empty() ? nullptr : &sample.old);
            ASSERT_EQ(output.size(), outputBytes);
            (ok ? decoded : failed) += 1;
        }
    }
    // Corruption is found often, but not always: the format carries no check of its own.
    EXPECT_GT(failed, ROUNDS);
    EXPECT_GT(decoded, 0);
    RecordProperty("failed", failed);
    RecordProperty("decoded", decoded);
}

TEST(RobustTest, RandomStreamsOfEveryMethodFailCleanly) {
    std::mt19937 random(77);
    std::string old(5000, 'o');
    for (int round = 0; round < 3000; ++round) {
        std::string stream(4 + random() % 400, '\0');
        for (char& c : stream)
            c = char(random());
        // Method 0 or 1 in the top bits of the first word, so that tables and symbols are read.
        stream[3] = char((stream[3] & 0x0F) | ((round & 1) << 4));
        std::string output;
        TestDecompress(stream, stream.size() + 1 + random() % 100000, &output, round % 4 < 2 ? &old : nullptr);
    }
}
