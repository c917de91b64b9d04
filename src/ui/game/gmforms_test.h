// For tests that lay frames out as the program does: the program's form file (tools/forms/forms.ini),
// converted as the run converts it, loaded once for the test program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/frame/frform.h"
#include "testkit/child.h"
#include "testkit/linux.h"

inline void GmTestLoadProgramForms() {
    static bool s_loaded = [] {
        const std::string forms = LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/forms/forms.ini");
        LinuxResult form = LinuxRun({"sed", "libc-bin"},
                                    "{ printf '\\377\\376'; sed 's/$/\\r/' " + forms + " | iconv -f UTF-8 -t UTF-16LE; }");
        EXPECT_EQ(form.exitCode, 0) << form.err;
        std::wstring path = TestScratchFile(L"programforms.ini");
        TestWriteFile(path, form.out);
        FrameLoadFormFile(path.c_str());
        return true;
    }();
    (void)s_loaded;
}
