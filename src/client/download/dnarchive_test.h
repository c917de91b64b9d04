// For tests that track downloads or otherwise need the content archive: the archive opened as
// start-up opens it, at a scratch path of the test program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/download/dnarchive.h"
#include "testkit/child.h"

// Holds a reference to the content archive at the scratch file `name` while it lives; the
// archive is the default archive meanwhile.
class CTestContentArchive {
public:
    explicit CTestContentArchive(const wchar_t* name) : m_path(TestScratchFile(name)) {
        ArchiveTestSetPath(m_path.c_str(), 1);
        EXPECT_TRUE(ArchiveOpenRef(true));
    }
    ~CTestContentArchive() {
        ArchiveReleaseRef();
        ArchiveTestSetPath(nullptr, 500);
    }
    CTestContentArchive(const CTestContentArchive&) = delete;
    CTestContentArchive& operator=(const CTestContentArchive&) = delete;

    HArchive Handle() const { return ArchiveGetInterface(); }

private:
    std::wstring m_path;
};
