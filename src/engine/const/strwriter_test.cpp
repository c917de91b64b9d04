// The string-file writer program (tools/strfile), run as the program's run starts it: it fills the
// string files this module names, and the text system reads back what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/const/consttext.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"

namespace {

// Bounds the wait for one run of the writer.
const uint32_t WRITER_TIMEOUT_MS = 60000;

// What one run of the writer left in its folder.
struct WriterRun {
    // Differs from the 0 and 1 that the tests expect, so a run whose code was never stored cannot
    // pass for either.
    uint32_t exitCode = UINT32_MAX;
    std::string out;
    std::string err;
    std::wstring archive;
};

// Runs the writer on `sources` for English into a new archive in a scratch folder.
WriterRun RunWriter(const std::vector<std::wstring>& sourcePaths) {
    std::wstring folder = TestScratchFolder();
    WriterRun run;
    run.archive = folder + L"strings.dat";
    // The archive is named without a folder because the writer is started in the scratch folder,
    // where run.archive points too. The 0 is the language, English.
    std::wstring arguments = L"strings.dat 0";
    // Quotes keep a path with spaces one argument.
    for (const std::wstring& path : sourcePaths)
        arguments += L" \"" + path + L"\"";
    TestChild writer;
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning
    // WriterRun cannot do.
    EXPECT_TRUE(TestChildStart(&writer, TestProgramFolder() + L"kv_strwriter.exe", arguments, folder));
    run.exitCode = TestChildWait(&writer, WRITER_TIMEOUT_MS);
    // Both outputs are read after the wait, when the writer has finished with them.
    run.out = TestReadFile(folder + L"stdout.txt");
    run.err = TestReadFile(folder + L"stderr.txt");
    return run;
}

WriterRun RunWriter(const std::wstring& sourcePath) {
    return RunWriter(std::vector<std::wstring>{sourcePath});
}

// Runs the writer on sources of the texts `sources`, in that order.
WriterRun RunWriterOn(const std::vector<std::string>& sources) {
    std::vector<std::wstring> paths;
    for (const std::string& source : sources) {
        // The number comes from the paths gathered so far, so the files are source1.txt,
        // source2.txt and so on, in the order in which the writer numbers its sources.
        paths.push_back(TestScratchFolder() + L"source" + std::to_wstring(paths.size() + 1) + L".txt");
        EXPECT_TRUE(TestWriteFile(paths.back(), source));
    }
    return RunWriter(paths);
}

WriterRun RunWriterOn(const std::string& source) {
    return RunWriterOn(std::vector<std::string>{source});
}

// The path of the text source `name` of the program's run (tools/strfile).
std::wstring RunSource(const char* name) {
    std::string path = std::string(KV_SOURCE_ROOT) + "/tools/strfile/" + name;
    // Widens byte by byte, which is right for ASCII paths only.
    return L"Z:" + std::wstring(path.begin(), path.end());
}

// `param` is the std::wstring that receives the text. It must stay where it is until the decode is
// cancelled.
void OnDecoded(void* param, const wchar_t* text) {
    *static_cast<std::wstring*>(param) = text;
}

// Does nothing when asked for a download, so what the tests read can come from the archive alone.
void NoDownload(uint32_t) {}

// Reads the English texts of `ids` from the archive through the text system, as the program does;
// a text that never arrives reads "(none)".
std::vector<std::wstring> ReadBack(const std::wstring& archivePath, const std::vector<uint32_t>& ids) {
    HArchive archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ, nullptr, nullptr);
    EXPECT_TRUE(archive);
    if (!archive)
        return {};
    // The archive becomes the default, and a property context is set, before the text system is
    // given its files. The end of the function undoes this in reverse, closing the archive last.
    ArchiveSetDefault(archive);
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    TextSetDownloadFunc(NoDownload, CONST_STRINGS_PER_FILE);
    TextSetLanguageFiles(LANGUAGE_ENGLISH, CONST_STRING_FILES, ConstTextGetFileIds(LANGUAGE_ENGLISH));
    // Sized once before the loop, because OnDecoded holds pointers to the elements and a growing
    // vector would move them.
    std::vector<std::wstring> texts(ids.size(), L"(none)");
    for (size_t i = 0; i < ids.size(); ++i) {
        TextDecode(TextEncode(ids[i]), OnDecoded, &texts[i]);
        // The text may arrive during TextDecode or in a later TextUpdate. The loop gives it up to
        // 2000 rounds with a sleep of at least 1 ms each, about two seconds, and then leaves
        // "(none)" in place.
        for (int wait = 0; wait < 2000 && texts[i] == L"(none)"; ++wait) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Without this a late answer could write into `texts` after the function has returned it.
        TextCancelDecode(OnDecoded, &texts[i]);
    }
    // Unset first, so the thread's current context never points at a destroyed one.
    PropContextSet(nullptr);
    PropContextDestroy(context);
    HandleClose(archive);
    return texts;
}

// Whether the writer wrote the English file of `id`.
bool Written(const std::wstring& archivePath, uint32_t id) {
    HArchive archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ, nullptr, nullptr);
    // An archive that cannot be opened counts as not written, which is what the tests of refused
    // sources expect.
    if (!archive)
        return false;
    // The quotient picks the file: 2563 / 1024 is 2, the file of ids 2048 to 3071, and 171 lies in
    // file 0.
    uint32_t fileId = ExtractArchiveFileId(ConstTextGetFileIds(LANGUAGE_ENGLISH)[id / CONST_STRINGS_PER_FILE], nullptr);
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_READ, nullptr);
    HandleCloseSafe(file);
    HandleClose(archive);
    // The handle is closed by now; its value only tells whether the open succeeded.
    return file != nullptr;
}

std::string Utf8(const std::wstring& text) {
    // Allocates by the size StrUtf8Size reports, then cuts the string to the length that StrToUtf8
    // returns.
    std::string out(StrUtf8Size(text.c_str()), '\0');
    out.resize(StrToUtf8(out.data(), text.c_str(), out.size()));
    return out;
}

}  // namespace

TEST(StrWriterTest, TheLargestRecordIsWrittenAndReadBackAndALargerOneRefused) {
    // 'x' and U+01A4 pack into 9-bit codes: 58,248 characters fill 65,529 bytes, which with the
    // 6-byte header is the largest size the record's 16-bit field holds.
    std::wstring largest = std::wstring(58247, L'x') + L"\u01A4";
    ASSERT_EQ(StrFileRecordBytes(largest), STRFILE_RECORD_MAX_BYTES);
    std::wstring larger = L"x" + largest;
    // One more character makes 58,249 * 9 = 524,241 bits, rounded up to 65,531 bytes, and 65,537
    // with the header. The size steps over 65,536 because a 9-bit code can begin a second new
    // byte.
    ASSERT_EQ(StrFileRecordBytes(larger), 65537u);

    // The three ids are neighbours in one file, so a wrong size in the large record would also
    // spoil the text after it.
    WriterRun fits = RunWriterOn("2563\tbefore\n2564\t" + Utf8(largest) + "\n2565\tafter\n");
    ASSERT_EQ(fits.exitCode, 0u) << fits.err;
    std::vector<std::wstring> texts = ReadBack(fits.archive, {2563, 2564, 2565});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], L"before");
    // EXPECT_TRUE with the size as message, since EXPECT_EQ would print tens of thousands of
    // characters on a failure.
    EXPECT_TRUE(texts[1] == largest) << texts[1].size();
    EXPECT_EQ(texts[2], L"after");

    WriterRun refused = RunWriterOn("2563\tbefore\n2564\t" + Utf8(larger) + "\n2565\tafter\n");
    EXPECT_EQ(refused.exitCode, 1u);
    EXPECT_NE(refused.err.find("kv_strwriter: line 2: the text of id 2564 needs a record of 65537 bytes, more than "
                               "65535"),
              std::string::npos)
        << refused.err;
    // Id 2563 is valid and comes before the refused line, yet it must be missing too: a refusal
    // writes nothing of its file.
    EXPECT_FALSE(Written(refused.archive, 2563));
}

TEST(StrWriterTest, AnIdThatIsNotADecimalNumberIsRefusedByLine) {
    // `line` counts from the line after the comment that opens each source. The rows cover
    // letters, trailing letters, a sign, a leading space, an empty id and 2^32, the first number
    // too large for 32 bits.
    const struct {
        const char* id;
        uint32_t line;
    } cases[] = {{"abc", 1}, {"12x", 2}, {"-1", 1}, {" 5", 1}, {"4294967296", 2}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string source = c.line == 1 ? "" : "2563\tEnglish\n";
        WriterRun run = RunWriterOn("# comment\r\n" + source + c.id + "\tText\r\n");
        EXPECT_EQ(run.exitCode, 1u);
        std::string expected = "kv_strwriter: line " + std::to_string(c.line + 1) + ": the id \"" + c.id +
                               "\" is not a decimal number of 32 bits";
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_FALSE(Written(run.archive, 2563));
    }
}

TEST(StrWriterTest, TheTextsOfSeveralSourcesShareTheirFiles) {
    // Ids 171 and 173 lie in one file, 41843 in another: a file written from one source alone
    // would lose the other source's text.
    WriterRun run = RunWriterOn(std::vector<std::string>{"171\tAccount\n41843\tSlots\n", "# second\n173\tLog In\n"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(ReadBack(run.archive, {171, 173, 41843}), (std::vector<std::wstring>{L"Account", L"Log In", L"Slots"}));
}

TEST(StrWriterTest, ABackslashAndNStandForALineBreak) {
    WriterRun run = RunWriterOn("2\t\\n\n7\t\\n\\n\n171\tAccount\\nname\n");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(ReadBack(run.archive, {2, 7, 171}), (std::vector<std::wstring>{L"\n", L"\n\n", L"Account\nname"}));
}

TEST(StrWriterTest, AnIdGivenTwiceIsRefusedWithWhereItWasGivenAgain) {
    // With one source the message names the line alone; with several it adds the source, and lines
    // count from 1 in each. The first case repeats the same text, so equal texts do not excuse a
    // second id.
    const struct {
        std::vector<std::string> sources;
        const char* reason;
    } cases[] = {
        {{"171\tAccount\n172\tPassword\n171\tAccount\n"}, "kv_strwriter: line 3: id 171 has a text already"},
        {{"171\tAccount\n", "173\tLog In\n171\tEmail\n"}, "kv_strwriter: source 2, line 2: id 171 has a text already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        WriterRun run = RunWriterOn(c.sources);
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(Written(run.archive, 171));
    }
}

TEST(StrWriterTest, TheRoadsTextsUseOnlyTheGlyphsOfTheRunsFontAndKnownPlaceholders) {
    // Every source of the run, written together as the run writes them: no id has two texts.
    TArray<PathFindRecord> found;
    PathFindFiles(&found, RunSource("*.txt").c_str(), PATH_FIND_FILE);
    std::vector<std::wstring> paths;
    for (const PathFindRecord& record : found)
        paths.push_back(record.path);
    // Guards against a search that found nothing, after which the loops below would pass without
    // checking a text.
    ASSERT_GT(paths.size(), 1u);
    WriterRun run = RunWriter(paths);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The run renders the interface font's first range only (tools/fontglyphs); a space has no glyph.
    const ConstFontRange& rendered = ConstFontGetRanges()[0];
    const std::wstring placeholders[] = {L"num1", L"num2", L"num3", L"num4", L"num5", L"num6", L"str1", L"str2", L"str3"};
    uint32_t texts = 0;
    for (const std::wstring& path : paths) {
        std::string source = TestReadFile(path);
        size_t start = 0;
        for (uint32_t number = 1; start < source.size(); ++number) {
            // A last line without a line break makes find return npos, which min turns into the
            // end of the source.
            size_t end = std::min(source.find('\n', start), source.size());
            std::string line = source.substr(start, end - start);
            // After the last line this lies past the end of the source, which ends the loop.
            start = end + 1;
            size_t tab = line.find('\t');
            // Counts the line even when it is skipped, because `number` advances in the loop
            // header; the trace then names the real line.
            if (line.empty() || line[0] == '#' || tab == std::string::npos)
                continue;
            SCOPED_TRACE(Utf8(path) + " line " + std::to_string(number));
            // UTF-8 never has fewer bytes than the wide text has characters, so the line's length
            // plus one for the terminator is enough room.
            std::wstring text(line.size() + 1, L'\0');
            text.resize(StrFromUtf8(text.data(), line.c_str() + tab + 1, text.size()));
            EXPECT_FALSE(text.empty());
            // The text is checked as it stands in the source, so a line break must be spelled as
            // backslash and n; a carriage return at the end of a line would fail here.
            for (wchar_t ch : text)
                EXPECT_TRUE(ch == L' ' || (ch >= rendered.first && ch < rendered.end)) << "U+" << std::hex << uint32_t(ch);
            // Takes percent signs in pairs. In "%str1% 100%%" the first pair encloses str1 and the
            // second encloses nothing, which is allowed.
            for (size_t open = text.find(L'%'); open != std::wstring::npos; open = text.find(L'%', open + 1)) {
                size_t close = text.find(L'%', open + 1);
                ASSERT_NE(close, std::wstring::npos) << Utf8(text);
                std::wstring name = text.substr(open + 1, close - open - 1);
                EXPECT_TRUE(name.empty() || std::find(std::begin(placeholders), std::end(placeholders), name) !=
                                                std::end(placeholders))
                    << Utf8(text);
                // Continues after the closing sign, which would otherwise be read as the opening
                // of the next pair.
                open = close;
            }
            ++texts;
        }
    }
    // Shows that the parsing above really reached the texts and did not skip them as malformed
    // lines.
    EXPECT_GT(texts, 100u);
}

TEST(StrWriterTest, TheStartUpTextsNameEveryLanguageThePlayerCanChoose) {
    WriterRun run = RunWriter(RunSource("startup.txt"));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    std::vector<uint32_t> ids;
    // Goes from selection index to language to the text id of its name, so a language added to the
    // selection needs its name in startup.txt.
    for (uint32_t index = 0; index < LANG_SELECTABLE; ++index)
        ids.push_back(LangGetName(LangGetEnum(index)));
    std::vector<std::wstring> names = ReadBack(run.archive, ids);
    ASSERT_EQ(names.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        // "(none)" means the text never arrived; the next check catches one that arrived empty.
        EXPECT_NE(names[i], L"(none)") << ids[i];
        EXPECT_NE(names[i], L"") << ids[i];
    }
}

TEST(StrWriterTest, DamagedSourcesAreRefusedOrWrittenAsFilesTheTextSystemReads) {
    // The undamaged sample mixes both line endings, a comment, a blank line, multi-byte
    // characters, markup, a placeholder and escapes. Its ids fall into files 2, 4 and 56, so one
    // run can write several files.
    std::string sample = "# languages\r\n2563\tEnglish\r\n2564\t\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 [s] <b>\n"
                         "5000\t%str1% 100%% \\[x\n\n57795\tJapanese\n";
    uint32_t written = 0;
    TestFuzz({sample}, 0x57F1, 8, [&written](const uint8_t* data, size_t bytes) {
        WriterRun run = RunWriterOn(std::string(reinterpret_cast<const char*>(data), bytes));
        // Damage may lead to a refusal or a success; any other code, as from a crash, fails.
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << " " << run.err;
        if (run.exitCode)
            return;
        // Every file it says it wrote reads: its first string arrives, whatever it holds.
        std::vector<uint32_t> firsts;
        // Reads the file numbers from the writer's output: the 6 skips " file ", stoul stops at
        // the first character that is no digit, and file 2 yields id 2048.
        for (size_t at = run.out.find(" file "); at != std::string::npos; at = run.out.find(" file ", at + 1))
            firsts.push_back(uint32_t(std::stoul(run.out.substr(at + 6))) * CONST_STRINGS_PER_FILE);
        for (const std::wstring& text : ReadBack(run.archive, firsts))
            EXPECT_NE(text, L"(none)");
        // Adds up over all the damaged sources, through the reference that the lambda captured.
        written += uint32_t(firsts.size());
    });
    // If every source were refused, the read-back above would never have run.
    EXPECT_GT(written, 0u);
}
