// Puts string files into an archive: the texts of one language, read from UTF-8 sources of lines
// "id<TAB>text" (blank lines and lines starting with '#' skipped; "\n" in a text stands for the
// line break a line cannot hold), go into the string files that the constant tables name for that
// language, 1024 strings a file. Files without a text of the sources are left alone; a file is
// written whole, so every text of a language is given in one run.
//
//   kv_strwriter <archive path> <language> <source path> [<source path> ...]
//
// It prints the files it wrote and exits non-zero, writing nothing, when the archive or a source
// cannot be read, an id is not a decimal number or is given twice, or a text is too long for a
// record.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "engine/const/consttext.h"
#include "strfile/strfile.h"

namespace {

// The id of a source line: decimal digits alone, at most 32 bits.
bool ParseId(const std::string& text, uint32_t* id) {
    if (text.empty())
        return false;
    uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + uint32_t(ch - '0');
        if (value > UINT32_MAX)
            return false;
    }
    *id = uint32_t(value);
    return true;
}

// Takes the text of one source line; false, with the reason on stderr, when the line is refused.
bool ReadLine(const std::string& line, const std::string& where, uint32_t number,
              std::map<uint32_t, std::wstring>* texts) {
    size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos)
        return true;
    uint32_t id = 0;
    std::string idText = line.substr(0, tab);
    if (!ParseId(idText, &id)) {
        std::fprintf(stderr, "kv_strwriter: %sline %u: the id \"%s\" is not a decimal number of 32 bits\n",
                     where.c_str(), number, idText.c_str());
        return false;
    }
    std::wstring text(line.size() + 1, L'\0');
    text.resize(StrFromUtf8(text.data(), line.c_str() + tab + 1, text.size()));
    for (size_t escape = text.find(L"\\n"); escape != std::wstring::npos; escape = text.find(L"\\n", escape + 1))
        text.replace(escape, 2, 1, L'\n');
    // A record's size is a 16-bit field: a longer text would wrap it and leave a file nobody can read.
    uint64_t bytes = StrFileRecordBytes(text);
    if (bytes > STRFILE_RECORD_MAX_BYTES) {
        std::fprintf(stderr, "kv_strwriter: %sline %u: the text of id %u needs a record of %llu bytes, more than %u\n",
                     where.c_str(), number, id, static_cast<unsigned long long>(bytes), STRFILE_RECORD_MAX_BYTES);
        return false;
    }
    // One text would silently replace the other: the sources disagree about what the id shows.
    if (!texts->emplace(id, text).second) {
        std::fprintf(stderr, "kv_strwriter: %sline %u: id %u has a text already\n", where.c_str(), number, id);
        return false;
    }
    return true;
}

// False, with the reason on stderr, when the source cannot be read or one of its lines is refused.
// The source's number `index` (from 1) names it in the reasons when there are several.
bool ReadSource(const wchar_t* path, uint32_t index, uint32_t count, std::map<uint32_t, std::wstring>* texts) {
    std::string where = count > 1 ? "source " + std::to_string(index) + ", " : std::string();
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file) {
        std::fprintf(stderr, "kv_strwriter: cannot read source %u\n", index);
        return false;
    }
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    std::string source(static_cast<const char*>(data), bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    size_t start = 0;
    for (uint32_t number = 1; start < source.size(); ++number) {
        size_t end = source.find('\n', start);
        std::string line = source.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? source.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!ReadLine(line, where, number, texts))
            return false;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kv_strwriter <archive path> <language> <source path> [<source path> ...]\n");
        return 2;
    }
    uint32_t language = StrToUnsigned(argv[2]);
    std::map<uint32_t, std::wstring> texts;
    if (language >= LANGUAGES) {
        std::fprintf(stderr, "kv_strwriter: no such language\n");
        return 1;
    }
    uint32_t sources = uint32_t(argc - 3);
    for (uint32_t source = 1; source <= sources; ++source) {
        if (!ReadSource(argv[2 + source], source, sources, &texts))
            return 1;
    }
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(argv[1], FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        std::fprintf(stderr, "kv_strwriter: cannot open the archive (error %u)\n", error);
        return 1;
    }
    const wchar_t* const* names = ConstTextGetFileIds(language);
    for (uint32_t file = 0; file < CONST_STRING_FILES && names[file]; ++file) {
        uint32_t first = file * CONST_STRINGS_PER_FILE;
        auto text = texts.lower_bound(first);
        if (text == texts.end() || text->first >= first + CONST_STRINGS_PER_FILE)
            continue;
        std::string data = StrFileBuild(texts, first, CONST_STRINGS_PER_FILE);
        uint32_t fileId = ExtractArchiveFileId(names[file], nullptr);
        HFile handle = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
        if (!handle || !FileWrite(handle, data.data(), uint32_t(data.size()))) {
            std::fprintf(stderr, "kv_strwriter: cannot write file %u\n", fileId);
            HandleCloseSafe(handle);
            HandleClose(archive);
            return 1;
        }
        HandleClose(handle);
        std::printf("kv_strwriter: language %u file %u (archive id %u)\n", language, file, fileId);
    }
    HandleClose(archive);
    return 0;
}
