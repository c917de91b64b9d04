// Writes skill templates into a template folder as the program keeps them: a file "<prefix> NN.txt"
// each, holding the template's code, numbered from 01. The templates take the professions in turn
// as their primary one and have no attributes or skills.
//
//   kv_templwriter <folder> <prefix> <count>
//
// The folder must exist. Exits non-zero when a file cannot be written.
#include <cstdio>
#include <cwchar>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/account/accountcli.h"

namespace {

const unsigned MAX_TEMPLATES = 99;
const uint32_t PROFESSIONS = 10;

bool WriteTemplate(const std::wstring& path, unsigned number) {
    AccountTemplateDataSkill skill = {};
    skill.profPrimary = 1 + (number - 1) % PROFESSIONS;
    TArray<wchar_t> code;
    AccountCliTemplateEncodeSkill(skill, &code);
    std::string bytes;
    for (wchar_t ch : code) {
        if (ch)
            bytes += char(ch);
    }
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    const bool written = FileWrite(file, bytes.data(), uint32_t(bytes.size())) && !FileHasFailed(file);
    HandleClose(file);
    return written;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    unsigned count = argc == 4 ? unsigned(std::wcstoul(argv[3], nullptr, 10)) : 0;
    if (!count || count > MAX_TEMPLATES) {
        std::fprintf(stderr, "usage: kv_templwriter <folder> <prefix> <count: 1 to %u>\n", MAX_TEMPLATES);
        return 2;
    }
    for (unsigned number = 1; number <= count; ++number) {
        wchar_t name[16];
        std::swprintf(name, 16, L" %02u.txt", number);
        const std::wstring path = std::wstring(argv[1]) + L"\\" + argv[2] + name;
        if (!WriteTemplate(path, number)) {
            std::fprintf(stderr, "kv_templwriter: template %u could not be written\n", number);
            return 1;
        }
    }
    std::printf("kv_templwriter: %u skill templates\n", count);
    return 0;
}
