// The chat filter's player word list on a corpus of chat lines beside grep -F -i -w -f with the
// same words on the Linux side: both find whole words, ignoring case. Figures in MB/s of corpus
// text (UTF-16 for ours, UTF-8 for grep's); a ratio above 1 means ours is faster.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/prop.h"
#include "base/rtl/random.h"
#include "base/rtl/time.h"
#include "benchfigure.h"
#include "client/chat/chatcli.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

// Builds the same word list and chat lines on each run, times the filter over them in this
// thread's CPU time and grep by the wall clock, and reports a figure only if an untimed pass of
// the filter hashes to FILTERED_HASH. The word count, the line count and both generators shape
// that hash, so changing one of them calls for a new recorded value.
const int WORDS = 40;
const int LINES = 20000;
const double MIN_SECONDS = 1.0;
// FNV-1a of every filtered line, as the filter has always left them.
const uint64_t FILTERED_HASH = 0x29C4933B44D00ECDull;

// Mixes in whole UTF-16 units rather than bytes, and closes each line with 0xFFFF so that moving
// text from one line to the next changes the result.
uint64_t HashLine(uint64_t hash, const wchar_t* text) {
    for (; *text; ++text)
        hash = (hash ^ uint64_t(*text)) * 0x100000001B3ull;
    return (hash ^ 0xFFFF) * 0x100000001B3ull;
}

// Takes one syllable per decimal digit of the seed, lowest first: 11 gives "ro", "ro", "ka".
// Digits above the third are ignored.
std::string Word(uint32_t seed) {
    static const char* const syllables[] = {"ka", "ro", "mi", "tel", "zu", "var", "ne", "os", "bri", "lu"};
    std::string word;
    for (int i = 0; i < 3; ++i, seed /= 10)
        word += syllables[seed % 10];
    return word;
}

}  // namespace

int main() {
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    TimeSetContextTime(1, 1000);

    std::vector<std::string> words;
    // The leading bytes are a UTF-8 byte order mark, which iconv carries over as FF FE at the head
    // of the UTF-16 file.
    std::string ini = "\xEF\xBB\xBF[ChatFilter]\r\n";
    std::string wordFile;
    for (int i = 0; i < WORDS; ++i) {
        words.push_back(Word(uint32_t(i * 37 + 11)));
        ini += words.back() + "=Censor,Word\r\n";
        wordFile += words.back() + "\n";
    }
    // Lines of eight words, one in five of them a listed word.
    std::string corpus;
    uint32_t state = 12345;
    for (int line = 0; line < LINES; ++line) {
        for (int w = 0; w < 8; ++w) {
            state = state * 1103515245u + 12345u;
            // The low bits of this generator repeat after short periods, so the upper 16 are used.
            uint32_t pick = state >> 16;
            corpus += (pick % 5 == 0 ? words[pick % WORDS] : Word(pick % 1000)) + (w < 7 ? " " : "\n");
        }
    }

    std::wstring folder = TestScratchFolder() + L"chatfilterbench";
    PathCreateDirectory(folder.c_str(), PATH_DIR_ALL);
    std::string linuxFolder = LinuxPathOf(folder);
    LinuxRun({"libc-bin", "coreutils"}, "iconv -f UTF-8 -t UTF-16LE > " + LinuxQuote(linuxFolder + "/ChatFilter.ini"),
             ini);
    LinuxRun({"coreutils"}, "cat > " + LinuxQuote(linuxFolder + "/words"), wordFile);
    LinuxRun({"coreutils"}, "cat > " + LinuxQuote(linuxFolder + "/corpus"), corpus);
    ChatCliTestSetUserFolder(folder.c_str());

    std::vector<std::wstring> lines;
    for (size_t start = 0, end; (end = corpus.find('\n', start)) != std::string::npos; start = end + 1)
        lines.emplace_back(corpus.begin() + start, corpus.begin() + end);
    // Newlines are left out because the filter never sees them; each remaining ASCII character
    // counts as two bytes.
    double bytes = double(corpus.size() - lines.size()) * 2;
    wchar_t buffer[256];
    size_t censored = 0;
    double ours = BenchSpeed(bytes, MIN_SECONDS, [&] {
        // Restarted on each pass, so the printed count is that of one pass however many BenchSpeed
        // makes.
        censored = 0;
        for (const std::wstring& line : lines) {
            // The filter edits its buffer in place, so each call needs a fresh copy.
            std::wcsncpy(buffer, line.c_str(), 255);
            buffer[255] = 0;
            ChatCliFilterText(buffer, 0);
            // The generated words hold only letters, so a dash can come only from the filter.
            censored += std::wcschr(buffer, L'-') != nullptr;
        }
    });

    uint64_t filteredHash = 0xCBF29CE484222325ull;
    for (const std::wstring& line : lines) {
        std::wcsncpy(buffer, line.c_str(), 255);
        buffer[255] = 0;
        ChatCliFilterText(buffer, 0);
        filteredHash = HashLine(filteredHash, buffer);
    }
    bool same = filteredHash == FILTERED_HASH;
    if (!same)
        std::printf("the filtered lines differ from the stored result: hash %016llx\n",
                    (unsigned long long)filteredHash);

    std::string script = "cd " + LinuxQuote(linuxFolder) +
                         " && s=$(date +%s%N) && for i in 1 2 3 4 5 6 7 8 9 10; do grep -F -i -w -c -f words corpus "
                         ">/dev/null; done && e=$(date +%s%N) && echo $(( (e - s) / 10 ))";
    LinuxResult reference = LinuxRun({"grep", "coreutils"}, script);
    double grepNs = std::atof(reference.out.c_str());
    // Without a time from the script atof gives 0, and speed and ratio then stay 0 instead of
    // dividing by it.
    double theirs = grepNs > 0 ? double(corpus.size()) / (grepNs * 1e-9) / 1e6 : 0;
    std::printf(
        "chat filter, %d whole words on %d lines: ours %.1f MB/s (%zu lines censored), grep -F -i -w %.1f MB/s\n",
        WORDS, LINES, ours, censored, theirs);
    if (same)
        BenchFigure("chatfilter_mbps", ours, theirs, theirs > 0 ? ours / theirs : 0);
    ChatCliTestSetUserFolder(nullptr);
    PropContextSet(nullptr);
    PropContextDestroy(context);
    return same ? 0 : 1;
}
