// Registry values a test changes for its own run and puts back when it ends, whatever way it ends,
// so one test's settings never leak into the next in the shared test prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TestRegistryRoot { TEST_REGISTRY_USER, TEST_REGISTRY_MACHINE };

// Sets the string value `name` (null: the key's default value) of `key` to `value` for the object's
// lifetime; the value, or its absence, and a key that did not exist come back afterwards.
class CTestRegistryValueSwap {
public:
    CTestRegistryValueSwap(TestRegistryRoot root, const std::wstring& key, const wchar_t* name,
                           const std::wstring& value);
    CTestRegistryValueSwap(const CTestRegistryValueSwap&) = delete;
    CTestRegistryValueSwap& operator=(const CTestRegistryValueSwap&) = delete;
    ~CTestRegistryValueSwap();

private:
    TestRegistryRoot m_root;
    std::wstring m_key;
    std::wstring m_name;
    bool m_keyExisted = false;
    bool m_had = false;
    uint32_t m_type = 0;
    std::vector<uint8_t> m_data;
};

// Removes the key `key` with all it holds when the object goes.
class CTestRegistryKeyRemoval {
public:
    CTestRegistryKeyRemoval(TestRegistryRoot root, const std::wstring& key) : m_root(root), m_key(key) {}
    CTestRegistryKeyRemoval(const CTestRegistryKeyRemoval&) = delete;
    CTestRegistryKeyRemoval& operator=(const CTestRegistryKeyRemoval&) = delete;
    ~CTestRegistryKeyRemoval();

private:
    TestRegistryRoot m_root;
    std::wstring m_key;
};
