// Log lines as tests see them: a capture collects the messages delivered while it lives, from any
// thread. Header-only, since only test programs that link the base library's logging use it.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/rtl/log.h"

class CTestLogCapture {
public:
    // Reports of content the program did not find are left out unless asked for: each is made once
    // per process, so a test that counts log lines would depend on which tests ran before it.
    enum Missing { WITHOUT_MISSING_CONTENT, WITH_MISSING_CONTENT };

    explicit CTestLogCapture(Missing missing = WITHOUT_MISSING_CONTENT)
        : m_withMissing(missing == WITH_MISSING_CONTENT) {
        std::lock_guard<std::mutex> guard(Mutex());
        Current() = this;
        LogSinkAdd(Sink);
    }
    ~CTestLogCapture() {
        LogSinkRemove(Sink);
        std::lock_guard<std::mutex> guard(Mutex());
        Current() = nullptr;
    }
    CTestLogCapture(const CTestLogCapture&) = delete;
    CTestLogCapture& operator=(const CTestLogCapture&) = delete;

    // The lines captured so far, in order.
    std::vector<std::wstring> Lines() const {
        std::lock_guard<std::mutex> guard(Mutex());
        return m_lines;
    }
    // How many captured lines equal `text`.
    size_t Count(const std::wstring& text) const {
        std::lock_guard<std::mutex> guard(Mutex());
        return size_t(std::count(m_lines.begin(), m_lines.end(), text));
    }
    bool Has(const std::wstring& text) const { return Count(text) != 0; }
    void Clear() {
        std::lock_guard<std::mutex> guard(Mutex());
        m_lines.clear();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static CTestLogCapture*& Current() {
        static CTestLogCapture* s_current = nullptr;
        return s_current;
    }
    static void Sink(int, const wchar_t* text) {
        std::lock_guard<std::mutex> guard(Mutex());
        CTestLogCapture* capture = Current();
        if (!capture)
            return;
        if (!capture->m_withMissing && std::wstring_view(text).starts_with(L"Missing content: "))
            return;
        capture->m_lines.push_back(text);
    }

    const bool m_withMissing;
    std::vector<std::wstring> m_lines;
};
