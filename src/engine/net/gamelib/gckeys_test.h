// What the game library's tests share of the deployment's settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/profile.h"
#include "engine/net/filecli/fc.h"

// Writes `hexParams`, the deployment's key-exchange parameters as the settings hold them, into the
// client's settings in the default archive.
inline void TestStoreKeyExchangeSettings(const std::string& hexParams) {
    HProfile profile = ProfileCreate();
    ProfileSetString(profile, L"Login", L"KeyExchange", std::wstring(hexParams.begin(), hexParams.end()).c_str(), 0);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    EXPECT_TRUE(ProfileSave(profile, name));
    HandleClose(profile);
}
