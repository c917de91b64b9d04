/*
 * Builds containers byte by byte and checks that opening, locking, writing and saving agree with
 * that layout: "ffvt", one type byte, then chunks made of a 4-byte id, a 4-byte size and the data.
 * Expected files are composed with the same helpers, so a saved result is compared as one whole
 * string. Reading a chunk goes lock, copy, unlock; writing goes write lock, append, write unlock;
 * a handle goes to HandleClose once its test is done with it. The last two tests cover strings
 * packed one after another and mutated input.
 */
#include "base/rtl/riff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/death.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "testkit/linux.h"

namespace {

// Least significant byte first whatever the host's byte order: 0x12345678 gives 78 56 34 12.
std::string Le32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

std::string Header(uint8_t type) {
    return std::string("ffvt") + char(type);
}

// The size field counts the data alone, so a chunk takes 8 bytes more than it states.
std::string Chunk(uint32_t id, const std::string& data) {
    return Le32(id) + Le32(uint32_t(data.size())) + data;
}

// Some callers pass a temporary string, which dies at the end of the calling statement; they use
// flags 0. The RIFF_OPEN_IN_PLACE passes use a named string that outlives the handle.
HRiff Open(const std::string& bytes, uint32_t flags = 0) {
    return RiffOpen(flags, uint32_t(bytes.size()), bytes.data());
}

std::string ChunkOf(HRiff riff, uint32_t id) {
    // A starting value other than 0 proves that a failed lock writes the size itself.
    uint32_t bytes = 99;
    const void* data = RiffChunkLock(riff, id, &bytes);
    if (!data) {
        EXPECT_EQ(bytes, 0u);
        return "<none>";
    }
    // The bytes are copied out before the unlock, so the result does not depend on the lock.
    std::string contents(static_cast<const char*>(data), bytes);
    RiffChunkUnlock(riff, id);
    return contents;
}

// Appends to the buffer from the write lock without clearing it. The tests that rewrite a chunk
// expect the new text alone, so they also check that the lock hands out an empty buffer.
void WriteChunk(HRiff riff, uint32_t id, const std::string& data) {
    TArray<uint8_t>* buffer = RiffChunkWriteLock(riff, id);
    buffer->AddRange(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()));
    RiffChunkWriteUnlock(riff, id);
}

// A marker byte goes in first and is cut off the result, so a save that overwrote the buffer
// instead of appending would fail here.
std::string Saved(HRiff riff) {
    TArray<uint8_t> buffer;
    buffer.Add(0xAA);  // saving appends
    RiffSave(riff, &buffer);
    EXPECT_EQ(buffer[0], 0xAA);
    return std::string(reinterpret_cast<const char*>(buffer.Ptr()) + 1, buffer.Count() - 1);
}

class RiffTest : public ::testing::Test {
protected:
    CTestLogCapture m_log;
};

}  // namespace

// Type 0 is the answer for a refused header. Four bytes lack the type byte, 8 is the highest type
// accepted and 9 is the first refused. Bytes after the header, such as "rest", play no part.
TEST_F(RiffTest, TheTypeComesFromAValidHeaderOnly) {
    const struct {
        std::string bytes;
        uint32_t type;
    } cases[] = {
        {"ffvt", 0}, {Header(8), 8}, {Header(1) + "rest", 1}, {Header(9), 0}, {"ffvT" + std::string(1, 2), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RiffGetType(uint32_t(c.bytes.size()), c.bytes.data()), c.type) << c.bytes;
}

TEST_F(RiffTest, OpenedChunksReadByIdAndSaveAsTheyWere) {
    // Id 0 is an ordinary id, and 300 bytes need a second size byte (2C 01 00 00).
    std::string file = Header(3) + Chunk(7, "seven") + Chunk(0, "zero id") + Chunk(0x12345678, std::string(300, 'x'));
    for (uint32_t flags : {0u, RIFF_OPEN_IN_PLACE}) {
        HRiff riff = Open(file, flags);
        ASSERT_TRUE(riff);
        EXPECT_EQ(ChunkOf(riff, 7), "seven");
        EXPECT_EQ(ChunkOf(riff, 0), "zero id");
        EXPECT_EQ(ChunkOf(riff, 0x12345678), std::string(300, 'x'));
        EXPECT_EQ(ChunkOf(riff, 8), "<none>");
        EXPECT_EQ(Saved(riff), file);
        HandleClose(riff);
    }

    // The five header bytes alone are a valid container without chunks.
    HRiff empty = Open(Header(2));
    ASSERT_TRUE(empty);
    EXPECT_EQ(ChunkOf(empty, 1), "<none>");
    EXPECT_EQ(Saved(empty), Header(2));
    HandleClose(empty);
}

TEST_F(RiffTest, EmptyChunksAreDroppedAndLaterOnesReplaceEarlier) {
    HRiff riff = Open(Header(1) + Chunk(4, "") + Chunk(5, "first") + Chunk(5, "second"));
    ASSERT_TRUE(riff);
    // Exactly one line is expected, so replacing the first chunk 5 must log nothing.
    EXPECT_EQ(m_log.Lines(), std::vector<std::wstring>{L"Riff: Discarding zero byte chunk 4"});
    EXPECT_EQ(ChunkOf(riff, 4), "<none>");
    EXPECT_EQ(ChunkOf(riff, 5), "second");
    EXPECT_EQ(Saved(riff), Header(1) + Chunk(5, "second"));
    HandleClose(riff);
}

TEST_F(RiffTest, BytesThatAreNoContainerAreRefused) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no header", "ffv"},
        {"a wrong signature", "FFVT" + std::string(1, 1) + Chunk(1, "one")},
        {"type 9", Header(9)},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the count of one below belongs to this case alone.
        m_log.Clear();
        EXPECT_FALSE(Open(c.bytes)) << c.what;
        EXPECT_EQ(m_log.Lines().size(), 1u) << c.what;
    }
}

// The good file is 5 + 11 + 11 = 27 bytes, and cutting one leaves chunk 2 with two of its three
// bytes. In the oversized case the data would start at 24, and 24 + 0xFFFFFFFF wraps to 23 in 32
// bits, so a bounds check that added the two would let it through.
TEST_F(RiffTest, ATailThatIsNoWholeChunkIsIgnored) {
    const std::string good = Header(4) + Chunk(1, "one") + Chunk(2, "two");
    const struct {
        const char* what;
        std::string bytes;
        std::string two;  // what chunk 2 reads
    } cases[] = {
        {"the last chunk cut short", good.substr(0, good.size() - 1), "<none>"},
        {"a size past the end", Header(4) + Chunk(1, "one") + Le32(2) + Le32(0xFFFFFFFF) + "x", "<none>"},
        {"a partial chunk header", good + "abc", "two"},
        {"seven bytes of a chunk header", good + "1234567", "two"},
    };
    for (const auto& c : cases) {
        for (uint32_t flags : {0u, RIFF_OPEN_IN_PLACE}) {
            m_log.Clear();
            HRiff riff = Open(c.bytes, flags);
            ASSERT_TRUE(riff) << c.what;
            // A bad tail is dropped silently, unlike an empty chunk or a refused header, which log
            // a line.
            EXPECT_TRUE(m_log.Lines().empty()) << c.what;
            EXPECT_EQ(ChunkOf(riff, 1), "one") << c.what;
            EXPECT_EQ(ChunkOf(riff, 2), c.two) << c.what;
            // Saving keeps the whole chunks only.
            EXPECT_EQ(Saved(riff), Header(4) + Chunk(1, "one") + (c.two == "two" ? Chunk(2, "two") : "")) << c.what;
            HandleClose(riff);
        }
    }
}

// The ids 7, 3, 5 are out of numeric order on purpose, so sorting by id would show in the saved
// bytes.
TEST_F(RiffTest, CreatedChunksSaveInOrderOfCreation) {
    HRiff riff = RiffCreate(5);
    WriteChunk(riff, 7, "g");
    WriteChunk(riff, 3, "ccc");
    WriteChunk(riff, 5, "ee");
    WriteChunk(riff, 9, "");  // never saved
    EXPECT_EQ(ChunkOf(riff, 9), "<none>");
    // Kept from before the rewrite below, which is why Python still reads "ccc" for chunk 3.
    std::string saved = Saved(riff);
    EXPECT_EQ(saved, Header(5) + Chunk(7, "g") + Chunk(3, "ccc") + Chunk(5, "ee"));
    // A rewritten chunk keeps its place between 7 and 5, though its size changes.
    WriteChunk(riff, 3, "rewritten");
    EXPECT_EQ(Saved(riff), Header(5) + Chunk(7, "g") + Chunk(3, "rewritten") + Chunk(5, "ee"));
    HandleClose(riff);

    // Python reads what was saved.
    LinuxResult read = LinuxRun({"python3"},
                                "python3 -c 'import struct,sys\n"
                                "d=sys.stdin.buffer.read(); assert d[:4]==b\"ffvt\"; print(d[4]); p=5\n"
                                "while p<len(d):\n"
                                "  i,n=struct.unpack_from(\"<II\",d,p); print(i,d[p+8:p+8+n].decode()); p+=8+n'",
                                saved);
    EXPECT_EQ(read.out, "5\n7 g\n3 ccc\n5 ee\n") << read.err;
}

// RIFF_CREATE_WRITE lets existing chunks be replaced and new ones added, RIFF_CREATE_APPEND only
// lets new ones be added, and flags 0 refuses any write lock.
TEST_F(RiffTest, OpenedChunksAreRewrittenOnlyAsTheModeAllows) {
    std::string file = Header(6) + Chunk(1, "one") + Chunk(2, "two");
    HRiff writable = Open(file, RIFF_CREATE_WRITE);
    WriteChunk(writable, 1, "the first chunk, longer");
    WriteChunk(writable, 4, "four");
    EXPECT_EQ(Saved(writable), Header(6) + Chunk(1, "the first chunk, longer") + Chunk(2, "two") + Chunk(4, "four"));
    HandleClose(writable);

    HRiff appendable = Open(file, RIFF_CREATE_APPEND);
    WriteChunk(appendable, 3, "three");
    EXPECT_EQ(Saved(appendable), file + Chunk(3, "three"));
    EXPECT_ASSERTION(WriteChunk(appendable, 1, "no"), "!(riff->flags & RIFF_CREATE_APPEND)");
    HandleClose(appendable);

    HRiff readOnly = Open(file);
    EXPECT_ASSERTION(RiffChunkWriteLock(readOnly, 1), "riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND)");
    uint32_t bytes;
    RiffChunkLock(readOnly, 1, &bytes);
    // Chunk 1 is locked but chunk 2 is not, so the lock state must be kept per chunk.
    EXPECT_ASSERTION(RiffChunkUnlock(readOnly, 2), "chunk->readLock");
    HandleClose(readOnly);

    // Read and write locks on one chunk exclude each other, and both orders are tried.
    HRiff created = RiffCreate(1);
    WriteChunk(created, 1, "x");
    RiffChunkLock(created, 1, &bytes);
    EXPECT_ASSERTION(RiffChunkWriteLock(created, 1), "!chunk->readLock");
    RiffChunkUnlock(created, 1);
    RiffChunkWriteLock(created, 1);
    EXPECT_ASSERTION(RiffChunkLock(created, 1, &bytes), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
    RiffChunkWriteUnlock(created, 1);
    HandleClose(created);
    EXPECT_ASSERTION(RiffCreate(9), "type != RIFF_TYPE_INVALID && type < RIFF_TYPES");
}

TEST(StrMultiTest, StringsPlacedOneAfterAnother) {
    const wchar_t block[] = L"a\0\0bc\0d";  // "d" has no terminator before the end
    const wchar_t* cursor = block;
    // The array holds eight characters with the implicit terminator at index 7. Ending at 7 leaves
    // that out, so "d" counts as unterminated and yields null.
    const wchar_t* end = block + 7;
    EXPECT_EQ(std::wstring(StrMultiNext(&cursor, end)), L"a");
    EXPECT_EQ(std::wstring(StrMultiNext(&cursor, end)), L"");
    EXPECT_EQ(std::wstring(StrMultiNext(&cursor, end)), L"bc");
    EXPECT_EQ(StrMultiNext(&cursor, end), nullptr);

    const char narrow[] = "x\0yz";
    const char* at = narrow;
    // Here sizeof takes in the implicit terminator, so "yz" is complete and null comes only at the
    // end.
    EXPECT_EQ(std::string(StrMultiNextA(&at, narrow + sizeof(narrow))), "x");
    EXPECT_EQ(std::string(StrMultiNextA(&at, narrow + sizeof(narrow))), "yz");
    EXPECT_EQ(StrMultiNextA(&at, narrow + sizeof(narrow)), nullptr);
}

// Nothing is compared: the test passes if every mutated input is opened or refused and its chunks
// are locked without a crash. The ids tried are those of the samples.
TEST(RiffFuzzTest, MutatedContainersNeverCrash) {
    std::vector<std::string> samples = {
        Header(1) + Chunk(1, "abc") + Chunk(0x20000001, std::string(300, 'x')) + Chunk(7, "last"),
        Header(8) + Chunk(0xFFFFFFFF, std::string(1, '\0')),
    };
    TestFuzz(samples, 0x51FF, 1000, [](const uint8_t* data, size_t bytes) {
        for (uint32_t flags : {0u, RIFF_OPEN_IN_PLACE}) {
            HRiff riff = RiffOpen(flags, uint32_t(bytes), data);
            // Refusing a mutated container is a valid outcome and leaves no handle to close.
            if (!riff)
                continue;
            for (uint32_t id : {1u, 7u, 0x20000001u, 0xFFFFFFFFu})
                if (uint32_t chunkBytes; RiffChunkLock(riff, id, &chunkBytes))
                    RiffChunkUnlock(riff, id);
            HandleClose(riff);
        }
    });
}
