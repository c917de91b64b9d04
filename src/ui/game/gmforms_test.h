// For tests that lay frames out as the program does: the program's form file (tools/forms/forms.ini),
// converted as the run converts it, loaded once for the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/frame/frform.h"
#include "testkit/child.h"
#include "testkit/linuxpure.h"

inline void GmTestLoadProgramForms() {
    static bool s_loaded = [] {
        const std::string forms = LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/forms/forms.ini");
        LinuxResult form = LinuxRunPure(
            {"sed", "libc-bin"}, "{ printf '\\377\\376'; sed 's/$/\\r/' " + forms + " | iconv -f UTF-8 -t UTF-16LE; }");
        EXPECT_EQ(form.exitCode, 0) << form.err;
        std::wstring path = TestScratchFile(L"programforms.ini");
        TestWriteFile(path, form.out);
        FrameLoadFormFile(path.c_str());
        return true;
    }();
    (void)s_loaded;
}

// A child of a laid-out window: its name for the messages, its parent and its child code.
struct GmTestPlacedChild {
    const char* name;
    uint32_t parent, code;
};

// What is wrong with the places of `children` in their parents' client areas, a line each: a child
// missing, without room, reaching past its parent or overlapping another of them. Empty when each
// has a place of its own.
inline std::string GmTestMisplaced(const std::vector<GmTestPlacedChild>& children) {
    std::string wrong;
    std::vector<MathRect> rects;
    for (const GmTestPlacedChild& child : children) {
        uint32_t frame = FrameGetChild(child.parent, child.code);
        Vec2 position = {}, size = {}, parentSize = {};
        if (frame)
            FrameGetRects(frame, &position, &size, &parentSize, nullptr);
        else
            wrong += std::string(child.name) + " missing\n";
        rects.push_back(MathRect{position.x, position.y, position.x + size.x, position.y + size.y});
        if (frame && (size.x < 1 || size.y < 1 || position.x < 0 || position.y < 0 ||
                      position.x + size.x > parentSize.x || position.y + size.y > parentSize.y))
            wrong += std::string(child.name) + " at " + std::to_string(position.x) + ", " + std::to_string(position.y) +
                     " size " + std::to_string(size.x) + " x " + std::to_string(size.y) + " in " +
                     std::to_string(parentSize.x) + " x " + std::to_string(parentSize.y) + "\n";
    }
    for (size_t a = 0; a < rects.size(); ++a)
        for (size_t b = a + 1; b < rects.size(); ++b)
            if (rects[a].x1 < rects[b].x2 && rects[b].x1 < rects[a].x2 && rects[a].y1 < rects[b].y2 &&
                rects[b].y1 < rects[a].y2)
                wrong += std::string(children[a].name) + " overlaps " + children[b].name + "\n";
    return wrong;
}

// Ends the child program of a layout test: what is wrong goes to the error output, and the program
// exits with 0 exactly when nothing is. Out at once: the fixture's frames are still up, and a
// normal exit would tear them down in the wrong order. The test runs it apart, as the program's
// forms would otherwise meet the other tests' forms of the same names.
[[noreturn]] inline void GmTestEndLayoutChild(const std::string& wrong) {
    std::fputs(wrong.c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(wrong.empty() ? 0 : 1);
}
