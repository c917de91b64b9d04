// For tests that run the file client: the settings file that names the file servers it looks up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/profile.h"
#include "engine/net/filecli/fc.h"

inline void FcTestStoreSettings(const std::vector<std::wstring>& hosts) {
    HProfile profile = ProfileCreate();
    for (uint32_t i = 0; i < hosts.size(); ++i)
        ProfileSetString(profile, L"File", L"Host", hosts[i].c_str(), i);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    EXPECT_TRUE(ProfileSave(profile, name));
    HandleClose(profile);
}
