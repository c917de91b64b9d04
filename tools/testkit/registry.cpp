/*
 * Records what a registry value held, sets a test's string in its place and undoes that in the
 * destructor, which picks one of three ways back from what the constructor found. The second class
 * only deletes a key tree when it goes.
 */
#include "testkit/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

HKEY RootKey(TestRegistryRoot root) {
    return root == TEST_REGISTRY_USER ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

const wchar_t* ValueName(const std::wstring& name) {
    // An empty stored name stands for the key's default value, which the registry calls take as
    // null.
    return name.empty() ? nullptr : name.c_str();
}

}  // namespace

CTestRegistryValueSwap::CTestRegistryValueSwap(TestRegistryRoot root, const std::wstring& key, const wchar_t* name,
                                               const std::wstring& value)
    : m_root(root), m_key(key), m_name(name ? name : L"") {
    HKEY existing = nullptr;
    // Looked up before the write below, which creates a missing key.
    m_keyExisted = RegOpenKeyExW(RootKey(root), key.c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS;
    if (existing)
        RegCloseKey(existing);
    DWORD bytes = 0;
    DWORD type = 0;
    // This call asks for type and size alone. RRF_NOEXPAND leaves the variables in a REG_EXPAND_SZ
    // text unexpanded, so it goes back as it was.
    m_had = RegGetValueW(RootKey(root), key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes) ==
            ERROR_SUCCESS;
    m_data.resize(bytes);
    if (m_had)
        RegGetValueW(RootKey(root), key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, m_data.data(), &bytes);
    m_type = type;
    EXPECT_EQ(RegSetKeyValueW(RootKey(root), key.c_str(), name, REG_SZ, value.c_str(),
                              DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS)
        << std::string(key.begin(), key.end());
}

CTestRegistryValueSwap::~CTestRegistryValueSwap() {
    if (m_had) {
        RegSetKeyValueW(RootKey(m_root), m_key.c_str(), ValueName(m_name), m_type, m_data.data(), DWORD(m_data.size()));
    } else if (m_keyExisted) {
        RegDeleteKeyValueW(RootKey(m_root), m_key.c_str(), ValueName(m_name));
    } else {
        RegDeleteTreeW(RootKey(m_root), m_key.c_str());
    }
}

CTestRegistryKeyRemoval::~CTestRegistryKeyRemoval() {
    RegDeleteTreeW(RootKey(m_root), m_key.c_str());
}
