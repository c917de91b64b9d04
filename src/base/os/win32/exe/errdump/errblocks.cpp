/*
 * Writes the blocks that crash reports and thread dumps are put together from: the header, the
 * system facts, one thread's state and the recent log messages. Each block appends to the caller's
 * report, so the order of calls is the order of the text. For a thread, one CONTEXT drives the
 * register lines, the memory rows, the code bytes, the trace and the stack rows. Memory is read
 * through ErrReadMemory, whose failure drops a row instead of ending the report. Nothing is kept
 * here between calls.
 */
#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "base/os/win32/exe/errdump/errdumpint.h"
#include "base/os/win32/exe/errdump/errreport.h"
#include "base/os/win32/exe/errdump/errsymbols.h"
#include "base/os/win32/osapp.h"
#include "base/os/win32/oslibrary.h"
#include "base/os/win32/ossysinfo.h"
#include "base/rtl/log.h"
#include "base/rtl/logqueue.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"

namespace {

const uint32_t ERR_ADDRESS_CHARS = 256;
const uint32_t ERR_ROW_BYTES = 16;
const uint32_t ERR_CODE_ROWS = 6;
const uint32_t ERR_STACK_ROWS = 64;
// The ring of recent messages lives in IErrWriteErrorLogs' frame, so a larger count costs stack,
// and after a stack overflow the whole report runs on a 64 KB one.
const uint32_t ERR_LOG_RING = 4;

// Register names and values in report order, per processor.
struct Register {
    const char* name;
    uintptr_t value;
};

#if defined(_WIN64)
#define ERR_REG "%016llx"
// Register values are cast to this type because variadic arguments are not converted: it has to
// match the length modifier in ERR_REG.
typedef unsigned long long ErrRegWord;
#define ERR_WORD_ROW "%08x %08x %08x %08x "
#else
#define ERR_REG "%08lx"
typedef unsigned long ErrRegWord;
#define ERR_WORD_ROW "%08x %08x %08x %08x "
#endif

// The six registers whose neighbourhoods the report shows, in order.
void IntegerRegisters(const CONTEXT* context, Register registers[6]) {
#if defined(_WIN64)
    const Register values[6] = {{"rax", context->Rax}, {"rbx", context->Rbx}, {"rcx", context->Rcx},
                                {"rdx", context->Rdx}, {"rsi", context->Rsi}, {"rdi", context->Rdi}};
#else
    const Register values[6] = {{"eax", context->Eax}, {"ebx", context->Ebx}, {"ecx", context->Ecx},
                                {"edx", context->Edx}, {"esi", context->Esi}, {"edi", context->Edi}};
#endif
    // The size comes from `values`, because `registers` is a parameter and therefore a pointer,
    // whose sizeof would be 4 or 8.
    std::memcpy(registers, values, sizeof(values));
}

uintptr_t InstructionPointer(const CONTEXT* context) {
#if defined(_WIN64)
    return context->Rip;
#else
    return context->Eip;
#endif
}

void WriteRegisters(ErrReport* report, const CONTEXT* context) {
#if defined(_WIN64)
    ErrReportPrintf(report, "rax=" ERR_REG " rbx=" ERR_REG " rcx=" ERR_REG " rdx=" ERR_REG " rsi=" ERR_REG " rdi=" ERR_REG "\r\n",
                    ErrRegWord(context->Rax), ErrRegWord(context->Rbx), ErrRegWord(context->Rcx),
                    ErrRegWord(context->Rdx), ErrRegWord(context->Rsi), ErrRegWord(context->Rdi));
    ErrReportPrintf(report, "r8=" ERR_REG " r9=" ERR_REG " r10=" ERR_REG " r11=" ERR_REG " r12=" ERR_REG " r13=" ERR_REG
                    " r14=" ERR_REG " r15=" ERR_REG "\r\n",
                    ErrRegWord(context->R8), ErrRegWord(context->R9), ErrRegWord(context->R10), ErrRegWord(context->R11),
                    ErrRegWord(context->R12), ErrRegWord(context->R13), ErrRegWord(context->R14),
                    ErrRegWord(context->R15));
    ErrReportPrintf(report, "rip=" ERR_REG " rsp=" ERR_REG " rbp=" ERR_REG "\r\n", ErrRegWord(context->Rip),
                    ErrRegWord(context->Rsp), ErrRegWord(context->Rbp));
#else
    ErrReportPrintf(report, "eax=" ERR_REG " ebx=" ERR_REG " ecx=" ERR_REG " edx=" ERR_REG " esi=" ERR_REG " edi=" ERR_REG "\r\n",
                    ErrRegWord(context->Eax), ErrRegWord(context->Ebx), ErrRegWord(context->Ecx),
                    ErrRegWord(context->Edx), ErrRegWord(context->Esi), ErrRegWord(context->Edi));
    ErrReportPrintf(report, "eip=" ERR_REG " esp=" ERR_REG " ebp=" ERR_REG "\r\n", ErrRegWord(context->Eip),
                    ErrRegWord(context->Esp), ErrRegWord(context->Ebp));
#endif
    ErrReportPrintf(report, "cs=%04lx ss=%04lx ds=%04lx es=%04lx fs=%04lx gs=%04lx efl=%08lx\r\n",
                    (unsigned long)context->SegCs, (unsigned long)context->SegSs, (unsigned long)context->SegDs,
                    (unsigned long)context->SegEs, (unsigned long)context->SegFs, (unsigned long)context->SegGs,
                    (unsigned long)context->EFlags);
}

// One row of memory: 16 bytes, or four 32-bit words.
union Row {
    uint8_t bytes[ERR_ROW_BYTES];
    // The words show memory in the processor's little-endian order: the bytes 78 56 34 12 print as
    // 12345678.
    uint32_t words[ERR_ROW_BYTES / 4];
};

// `memory` is null when the failing thread reports on itself and holds the copied stack when
// another thread is dumped. A register that holds a plain number rather than an address usually
// yields no rows.
void WriteNeighbourhoods(ErrReport* report, const CONTEXT* context, const ErrMemoryCopy* memory) {
    Register registers[6];
    IntegerRegisters(context, registers);
    for (const Register& reg : registers) {
        // Rounded down to a multiple of 4, so that the rows show aligned words: 0x1003 gives
        // 0x1000.
        uintptr_t base = reg.value & ~uintptr_t(3);
        // Six rows, at -32, -16, 0, 16, 32 and 48, cover 96 bytes around the base.
        for (int offset = -32; offset <= 48; offset += int(ERR_ROW_BYTES)) {
            // The negative offset is widened as a signed value and then added modulo the pointer
            // width, so a register near zero wraps to the top of the address space.
            uintptr_t address = base + uintptr_t(intptr_t(offset));
            Row row;
            // Rows are tried one by one, since a register may point close to the edge of a
            // readable region.
            if (!ErrReadMemory(memory, address, &row, ERR_ROW_BYTES))
                continue;
            // The plus flag overrides the space and the width of 3 pads, so the columns line up:
            // "rax-32", "rax +0", "rax+48".
            ErrReportPrintf(report, "%s%+ 3d %p  " ERR_WORD_ROW "\r\n", reg.name, offset,
                            reinterpret_cast<void*>(address), row.words[0], row.words[1], row.words[2], row.words[3]);
        }
    }
}

void WriteCode(ErrReport* report, const CONTEXT* context, const ErrMemoryCopy* memory) {
    ErrReportSection(report, "Code");
    // For an instruction pointer of 0x401050 the six rows run from 0x401030 to 0x40108f, and the
    // current instruction starts the third row.
    uintptr_t start = InstructionPointer(context) - 32;
    for (uint32_t i = 0; i < ERR_CODE_ROWS; ++i) {
        uintptr_t address = start + i * ERR_ROW_BYTES;
        Row row;
        // A gap is skipped, not final: the rows before the instruction pointer may be unreadable
        // while those after it are not.
        if (!ErrReadMemory(memory, address, &row, ERR_ROW_BYTES))
            continue;
        const uint8_t* b = row.bytes;
        ErrReportPrintf(report,
                        "%p  %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x ",
                        reinterpret_cast<void*>(address), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9],
                        b[10], b[11], b[12], b[13], b[14], b[15]);
        ErrReportPrintable(report, b, ERR_ROW_BYTES);
        ErrReportPrintf(report, "\r\n");
    }
    ErrReportPrintf(report, "\r\n");
}

void WriteStack(ErrReport* report, const CONTEXT* context, const ErrMemoryCopy* memory) {
    ErrReportSection(report, "Stack");
    uintptr_t start = IErrStackPointer(context);
    // At most 64 rows of 16 bytes, so 1024 bytes from the stack pointer up.
    for (uint32_t i = 0; i < ERR_STACK_ROWS; ++i) {
        uintptr_t address = start + i * ERR_ROW_BYTES;
        Row row;
        // Unlike the code rows, the first unreadable row ends the block, since addresses only rise
        // from here towards the end of the stack.
        if (!ErrReadMemory(memory, address, &row, ERR_ROW_BYTES))
            break;
        ErrReportPrintf(report, "%p  " ERR_WORD_ROW, reinterpret_cast<void*>(address), row.words[0], row.words[1],
                        row.words[2], row.words[3]);
        ErrReportPrintable(report, row.bytes, ERR_ROW_BYTES);
        ErrReportPrintf(report, "\r\n");
    }
    ErrReportPrintf(report, "\r\n");
}

// Every IPv4 address of this host in dotted form, separated by spaces; empty when Windows Sockets
// cannot start or the name does not resolve.
void HostAddresses(char* text, uint32_t chars) {
    // Emptied before anything can fail: the caller's buffer is uninitialised, and both the
    // separator test and StrCatA read it.
    text[0] = 0;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data))
        return;
    char name[256];
    // The host entry belongs to Windows Sockets and may be overwritten by this thread's next call,
    // so the addresses are turned into text before WSACleanup.
    const hostent* host = gethostname(name, sizeof(name)) == 0 ? gethostbyname(name) : nullptr;
    if (host && host->h_addrtype == AF_INET && host->h_length == 4) {
        for (char** address = host->h_addr_list; *address; ++address) {
            // The address is in network byte order, so its bytes print in memory order: 7f 00 00
            // 01 gives 127.0.0.1.
            const uint8_t* b = reinterpret_cast<const uint8_t*>(*address);
            // The longest entry is a space, 15 characters and the terminator, 17 in all.
            char dotted[20];
            StrPrintfA(dotted, sizeof(dotted), text[0] ? " %u.%u.%u.%u" : "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
            StrCatA(text, dotted, chars);
        }
    }
    WSACleanup();
}

// "64" when the process runs under 64-bit Windows.
const char* OsBits() {
#if defined(_WIN64)
    // A 64-bit process can only run on 64-bit Windows, so there is nothing to ask.
    return "64";
#else
    using IsWow64Proc = BOOL(WINAPI*)(HANDLE, BOOL*);
    // Looked up at run time: if the function is missing or its call fails, the answer is "32".
    IsWow64Proc isWow64 = OsGetProc<IsWow64Proc>(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64 ? "64" : "32";
#endif
}

// The "Error Logs" section under construction, with the last four messages written: a message
// equal to one of them is left out, so that a message repeated in a loop does not fill the report.
struct ErrorLogs {
    ErrReport* report;
    // An unused slot is an empty string, so an empty message counts as already seen while such a
    // slot remains.
    wchar_t recent[ERR_LOG_RING][LOG_MESSAGE_CHARS];
    // The slot that the next written message replaces; once the ring is full, it holds the oldest
    // one.
    uint32_t next;
};

// Called by LogQueueVisit for the messages it visits, with the ErrorLogs as `context`.
void WriteLogMessage(void* context, int severity, const wchar_t* text) {
    ErrorLogs* logs = static_cast<ErrorLogs*>(context);
    for (const wchar_t* seen : logs->recent) {
        if (!StrCmp(seen, text))
            return;
    }
    ErrReportPrintf(logs->report, "(%u) %S\r\n", unsigned(severity), text);
    StrCopy(logs->recent[logs->next], text, LOG_MESSAGE_CHARS);
    // Only a written message moves the ring on. After A, B, C and D a further A is left out, but E
    // replaces A, and an A after that is written again.
    logs->next = (logs->next + 1) % ERR_LOG_RING;
}

}  // namespace

uintptr_t IErrStackPointer(const CONTEXT* context) {
#if defined(_WIN64)
    return context->Rsp;
#else
    return context->Esp;
#endif
}

void IErrWriteHeader(ErrReport* report) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    ErrReportPrintf(report, "App: %s\r\n", "Kv.exe");
    ErrReportPrintf(report, "BaseAddr: %p\r\n", static_cast<void*>(GetModuleHandleW(nullptr)));
    ErrReportPrintf(report, "ProgramId: %u\r\n", ProductGetProgramId());
    ErrReportPrintf(report, "Build: %u\r\n", ProductGetBuild());
    ErrReportPrintf(report, "When: %d/%d/%d %02d:%02d:%02d\r\n", now.wMonth, now.wDay, now.wYear, now.wHour,
                    now.wMinute, now.wSecond);
    // Any nonzero flags are reduced to 1, so the line reads "0x1" or "0", not the flags
    // themselves.
    ErrReportPrintf(report, "Flags: %#x\r\n", OsGetAppFlags() ? 1u : 0u);
    ErrReportPrintf(report, "\r\n");
}

void IErrWriteSystem(ErrReport* report) {
    ErrReportSection(report, "System");
    char name[128];
    DWORD nameChars = sizeof(name);
    // The buffer's content cannot be relied on after a failure, so a placeholder is written.
    if (!GetComputerNameA(name, &nameChars))
        StrCopyA(name, "*unknown*", sizeof(name));
    ErrReportPrintf(report, "Name: %s\r\n", name);
    char addresses[ERR_ADDRESS_CHARS];
    HostAddresses(addresses, ERR_ADDRESS_CHARS);
    ErrReportPrintf(report, "IpAddr: %s\r\n", addresses);
    OsSystemInfo info;
    OsGetSystemInfoBasic(&info);
    // The precision of 12 bounds the read, so the vendor text needs no terminator. The signature
    // is split into its 4-bit fields: 0x306C3 prints as 6:12:3.
    ErrReportPrintf(report, "Processors: %u [%.*s:%d:%d:%d]\r\n", unsigned(info.processors), 12, info.cpuVendor,
                    (info.cpuSignature >> 8) & 0xF, (info.cpuSignature >> 4) & 0xF, info.cpuSignature & 0xF);
    ErrReportPrintf(report, "OSVersion: %d.%d (%s bit)\r\n", info.osMajor, info.osMinor, OsBits());
    ErrReportPrintf(report, "\r\n");
}

void IErrWriteThread(ErrReport* report, ErrSymbols* symbols, const wchar_t* name, HANDLE thread,
                     const CONTEXT* context, bool neighbourhoods, const ErrMemoryCopy* stack) {
    // `name` runs straight into "Thread", so it has to bring its own separator, and it is empty
    // for the failing thread. That thread is passed as the pseudo handle of GetCurrentThread,
    // which prints as 0xfffffffe.
    ErrReportPrintf(report, "*--> %SThread %#x <--*\r\n", name, unsigned(uintptr_t(thread)));
    WriteRegisters(report, context);
    ErrReportPrintf(report, "\r\n");
    // Left out after a stack overflow, where WriteExceptionReport passes false.
    if (neighbourhoods)
        WriteNeighbourhoods(report, context, stack);
    ErrReportPrintf(report, "\r\n");
    WriteCode(report, context, stack);
    ErrSymbolsWriteTrace(symbols, report, thread, context, stack);
    WriteStack(report, context, stack);
}

void IErrWriteErrorLogs(ErrReport* report) {
    ErrReportSection(report, "Error Logs");
    // Visited in place rather than through a reader of its own: a reader is taken from the heap,
    // and the heap may be what ran out.
    ErrorLogs logs = {report, {}, 0};
    // The visit must finish before this returns, since the callback writes into `logs` on this
    // frame.
    LogQueueVisit(WriteLogMessage, &logs);
    ErrReportPrintf(report, "\r\n");
}

#undef ERR_WORD_ROW
#undef ERR_REG
