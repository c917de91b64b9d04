#include "base/os/win32/exe/exelookup.h"

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/list.h"
#include "base/rtl/str.h"

namespace {

// Window messages of the lookup thread: 0x8001 answers a lookup (wParam the request handle, 0 for
// a cancelled or refused one; the error in the high word of lParam), 0x8000 ends the thread.
// Windows writes a request's answer into the lookup's buffer until it posts that answer, also
// after a cancel (which may come too late, and which Wine does not carry out at all): a lookup
// whose procedure has been called stays allocated until then.
const UINT LOOKUP_MSG_QUIT = 0x8000;
const UINT LOOKUP_MSG_DONE = 0x8001;
const LPARAM LOOKUP_FAILED = -1;

const size_t LOOKUP_NAME_CHARS = 128;
const uint32_t LOOKUP_PORT_MAX = 65535;
const wchar_t LOOKUP_WINDOW_CLASS[] = L"IoLookupWnd";

struct Lookup {
    TLink<Lookup> link;
    uint32_t id;
    HWND window;     // of the lookup thread that completes it
    HANDLE request;  // null once Windows has answered, or when it never took the request
    bool failing;    // cancelled or refused: completes with no addresses, through a message of its own
    bool completed;  // its procedure has been called; it waits only for Windows' answer
    ExeLookupProc proc;
    uintptr_t param;
    uint16_t port;   // network byte order
    wchar_t name[LOOKUP_NAME_CHARS];
    char hostEntry[MAXGETHOSTSTRUCT];  // filled by Windows Sockets
};

// The lookup lock and the pending lookups, ready before their first use.
struct LookupList {
    LookupList() {
        OsCritSectInit(&m_lock);
        m_pending.SetLinkOffset(int32_t(offsetof(Lookup, link)));
    }
    OsCritSect m_lock;
    TList<Lookup> m_pending;
};

LookupList& Lookups() {
    static LookupList* s_lookups = MemNewObject<LookupList>(__FILE__, __LINE__);
    return *s_lookups;
}

// Under the lookup lock: the thread that new lookups go to and its window, which the thread makes
// and destroys. A shutdown that timed out forgets them while that thread still runs; the thread
// then touches only its own lookups and window, so that a new one can start beside it.
uint32_t s_nextLookupCancelId = 1;
HANDLE s_lookupThread;
HWND s_lookupWindow;

// Calls the procedure with what the answer holds (nothing when `error` is set); the lookup stays
// allocated.
void Complete(Lookup* lookup, uint32_t error) {
    ExeSockAddr* addrs = nullptr;
    uint32_t count = 0;
    const hostent* entry = reinterpret_cast<const hostent*>(lookup->hostEntry);
    if (!error && entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list) {
        while (entry->h_addr_list[count])
            ++count;
        if (count) {
            addrs = static_cast<ExeSockAddr*>(MemAlloc(count * sizeof(ExeSockAddr), MEM_ZERO, __FILE__, __LINE__));
            for (uint32_t i = 0; i < count; ++i) {
                addrs[i].family = AF_INET;
                addrs[i].port = lookup->port;
                std::memcpy(&addrs[i].address, entry->h_addr_list[i], sizeof(addrs[i].address));
            }
        }
    }
    lookup->proc(lookup->param, lookup->name, count, addrs);
    MemFree(addrs);
    IExeIoPerfAdd(EXE_IOPERF_LOOKUPS_PENDING, -1);
}

// Under the lookup lock: the first lookup of `window` that `matches`; null when none does.
template <typename Match>
Lookup* FindPending(HWND window, Match matches) {
    LookupList& lookups = Lookups();
    Lookup* lookup = lookups.m_pending.Head();
    while (lookup && (lookup->window != window || !matches(lookup)))
        lookup = lookups.m_pending.Next(lookup);
    return lookup;
}

// Windows' answer to `request`: completes its lookup, unless that was cancelled meanwhile, and
// frees the lookup once its procedure has been called.
void TakeAnswer(HWND window, HANDLE request, uint32_t error) {
    LookupList& lookups = Lookups();
    CScopedLock lock(&lookups.m_lock);
    Lookup* lookup = FindPending(window, [request](const Lookup* l) { return l->request == request; });
    if (!lookup)
        return;
    lookup->request = nullptr;
    if (lookup->failing && !lookup->completed)
        return;  // its own message completes it
    lookup->link.Unlink();
    lock.Leave();
    if (!lookup->completed)
        Complete(lookup, error);
    MemDeleteObject(lookup);
}

// Completes the first cancelled or refused lookup of `window` that is not yet; frees it unless
// Windows may still write into it.
void TakeFailed(HWND window) {
    LookupList& lookups = Lookups();
    CScopedLock lock(&lookups.m_lock);
    Lookup* lookup = FindPending(window, [](const Lookup* l) { return l->failing && !l->completed; });
    if (!lookup)
        return;
    lookup->completed = true;
    bool answered = !lookup->request;
    if (answered)
        lookup->link.Unlink();
    lock.Leave();
    // Only this thread reads or frees a completed lookup: it stays as it is meanwhile.
    Complete(lookup, WSAECANCELLED);
    if (answered)
        MemDeleteObject(lookup);
}

LRESULT CALLBACK LookupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != LOOKUP_MSG_DONE)
        return DefWindowProcW(window, message, wParam, lParam);
    if (wParam)
        TakeAnswer(window, reinterpret_cast<HANDLE>(wParam), WSAGETASYNCERROR(lParam));
    else
        TakeFailed(window);
    return 0;
}

// Publishes its window without the lookup lock: the thread's starter holds that lock until the
// ready event.
uint32_t LookupThreadProc(ExeThread* thread) {
    LookupList& lookups = Lookups();
    HWND window = IExeWindowCreate(LOOKUP_WINDOW_CLASS, LookupWndProc);
    s_lookupWindow = window;
    SetEvent(reinterpret_cast<HANDLE>(thread->m_param));
    IExeWindowRun(LOOKUP_MSG_QUIT);

    // Whatever of this thread is still pending fails, its answer (if any) never read. A lookup that
    // Windows has not answered yet is left allocated for good: Windows may still write into it.
    for (;;) {
        CScopedLock lock(&lookups.m_lock);
        Lookup* lookup = FindPending(window, [](const Lookup*) { return true; });
        if (!lookup)
            break;
        if (lookup->request && !lookup->failing)
            WSACancelAsyncRequest(lookup->request);
        bool call = !lookup->completed;
        bool answered = !lookup->request;
        lookup->link.Unlink();
        lock.Leave();
        if (call)
            Complete(lookup, WSAEINTR);
        if (answered)
            MemDeleteObject(lookup);
    }
    DestroyWindow(window);
    return 0;
}

// Starts the lookup thread and waits until its window exists; under the lookup lock, which the
// thread does not take before its window is made.
void StartThread() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT(ready);
    s_lookupThread = ExeThreadCreate(LookupThreadProc, reinterpret_cast<uintptr_t>(ready), L"ExeLookup");
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    ASSERT(s_lookupWindow);
}

// The host part of `name` in ANSI into `host`, and the port that follows it, if any: the text
// after the first ':' in C notation, 0 when there is none.
uint32_t SplitName(const wchar_t* name, char* host, size_t hostChars) {
    OsStrToAnsi(host, name, uint32_t(hostChars));
    char* colon = std::strchr(host, ':');
    if (!colon)
        return 0;
    *colon = 0;
    return StrToUnsignedA(colon + 1, nullptr, 0);
}

}  // namespace

void ExeAddrLookup(uint32_t* lookupId, ExeLookupProc lookupProc, const wchar_t* name, uint32_t defaultPort,
                   uintptr_t param) {
    ASSERT(lookupProc);
    ASSERT(name);
    ExeInitialize();
    IExeIoPerfAdd(EXE_IOPERF_LOOKUPS_PENDING, 1);
    IExeIoPerfAdd(EXE_IOPERF_LOOKUPS_STARTED, 1);

    Lookup* lookup = MemNewObject<Lookup>(__FILE__, __LINE__);
    lookup->proc = lookupProc;
    lookup->param = param;
    StrCopy(lookup->name, name, LOOKUP_NAME_CHARS);
    char host[LOOKUP_NAME_CHARS];
    uint32_t port = SplitName(name, host, LOOKUP_NAME_CHARS);
    if (!port)
        port = defaultPort;
    lookup->port = htons(u_short(port));

    LookupList& lookups = Lookups();
    CScopedLock lock(&lookups.m_lock);
    if (!s_lookupThread)
        StartThread();
    lookup->window = s_lookupWindow;
    lookups.m_pending.Link(lookup);
    s_nextLookupCancelId += 2;
    ASSERT(s_nextLookupCancelId & 1);
    lookup->id = s_nextLookupCancelId;
    if (lookupId)
        *lookupId = lookup->id;
    // A port that does not fit would name another one: such a lookup fails like a refused one.
    if (port <= LOOKUP_PORT_MAX)
        lookup->request = WSAAsyncGetHostByName(lookup->window, LOOKUP_MSG_DONE, host, lookup->hostEntry,
                                                sizeof(lookup->hostEntry));
    if (!lookup->request) {
        lookup->failing = true;
        PostMessageW(lookup->window, LOOKUP_MSG_DONE, 0, LOOKUP_FAILED);
    }
}

void ExeAddrLookupCancel(ExeLookupProc lookupProc, uint32_t lookupId) {
    LookupList& lookups = Lookups();
    CScopedLock lock(&lookups.m_lock);
    for (Lookup* lookup = lookups.m_pending.Head(); lookup; lookup = lookups.m_pending.Next(lookup)) {
        if (lookupProc && lookup->proc != lookupProc)
            continue;
        if (lookupId && lookup->id != lookupId)
            continue;
        if (lookup->failing)
            continue;
        WSACancelAsyncRequest(lookup->request);
        lookup->failing = true;
        PostMessageW(lookup->window, LOOKUP_MSG_DONE, 0, LOOKUP_FAILED);
    }
}

void ExeAddrShutdown(uint32_t timeoutMs) {
    LookupList& lookups = Lookups();
    CScopedLock lock(&lookups.m_lock);
    HANDLE thread = s_lookupThread;
    HWND window = s_lookupWindow;
    s_lookupThread = nullptr;
    s_lookupWindow = nullptr;
    if (thread)
        PostMessageW(window, LOOKUP_MSG_QUIT, 0, 0);
    lock.Leave();
    if (!thread)
        return;
    // A thread still running after the time-out ends on its own, and a later lookup starts
    // another one.
    WaitForSingleObject(thread, timeoutMs);
    CloseHandle(thread);
}
