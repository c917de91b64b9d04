// The printf engine behind StrPrintf and StrArrayPrintf. It is our own rather than the C
// runtime's, because the program's formats rely on the Windows meaning of %s and %S in wide and
// 8-bit formats alike, and on one truncation rule whatever runtime the program is linked with.
#include <charconv>
#include <cmath>
#include <type_traits>

#include "base/rtl/str.h"

namespace {

// The C runtime's limit is far above anything the program formats; this keeps the digits of a
// fixed-point double (at most 309 before the point) in a stack buffer.
const int FORMAT_MAX_PRECISION = 400;
// The longest fixed text takes 309 digits, a point and 400 decimals, 710 characters in all, so
// std::to_chars has room at the highest precision allowed.
const size_t FORMAT_FLOAT_BUFFER = 800;

// A va_list travels by reference through the engine's helpers: on some ABIs it is an array and
// on others a pointer, and only a reference keeps the consumed arguments consumed.
struct ArgList {
    va_list list;
};

// The same length means different things to different conversions: SHORT narrows an integer but
// makes text 8-bit, and LONG reads a long integer but makes text wide. LONG_DOUBLE matters only to
// FormatFloat; the integer readers take it, like WIDE, as a plain int.
enum class ArgLength { DEFAULT, CHAR, SHORT, LONG, LONG_LONG, POINTER_SIZED, INT32, INT64, LONG_DOUBLE, WIDE };

struct FormatSpec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    size_t width = 0;
    int precision = -1;  // -1: none given
    ArgLength length = ArgLength::DEFAULT;
    char conversion = 0;
};

// Writes into a bounded buffer and counts the whole text, as C99's vsnprintf does.
template <class C>
class FormatSink {
public:
    FormatSink(C* buf, size_t count) : m_buf(buf), m_count(count) {}

    void Put(C ch) {
        // Characters past the end are dropped but still counted, which is how the callers learn
        // that the text did not fit. No terminator is written here; PrintfBounded and ArrayPrintf
        // add it.
        if (m_length < m_count)
            m_buf[m_length] = ch;
        ++m_length;
    }
    void PutRepeated(C ch, size_t n) {
        for (size_t i = 0; i < n; ++i)
            Put(ch);
    }
    size_t Length() const { return m_length; }

private:
    C* m_buf;
    size_t m_count;
    size_t m_length = 0;
};

template <class C>
C ToOutput(char ch) {
    // Going through unsigned char keeps byte 0xE9 as U+00E9; a signed char would widen to a
    // negative value.
    return C(static_cast<unsigned char>(ch));
}

// Wide text in 8-bit output keeps what Latin-1 can show.
template <class C>
C ToOutput(wchar_t ch) {
    if constexpr (sizeof(C) == 1)
        return static_cast<uint16_t>(ch) < 256 ? C(ch) : C('?');
    else
        return C(ch);
}

// Emits prefix and body padded to the spec's width; `zeroPad` puts zeros between them.
template <class C, class B>
void EmitPadded(FormatSink<C>& sink, const FormatSpec& spec, const char* prefix, const B* body, size_t bodyLength,
                bool zeroPad) {
    size_t prefixLength = StrLenA(prefix);
    size_t total = prefixLength + bodyLength;
    size_t pad = spec.width > total ? spec.width - total : 0;
    if (!spec.left && !zeroPad)
        sink.PutRepeated(C(' '), pad);
    for (size_t i = 0; i < prefixLength; ++i)
        sink.Put(ToOutput<C>(prefix[i]));
    // Zeros go after the sign or the 0x. For -3.25 under %08g the prefix has 1 character and the
    // body 4, so 3 zeros give -0003.25. Left alignment wins over the zero flag.
    if (!spec.left && zeroPad)
        sink.PutRepeated(C('0'), pad);
    for (size_t i = 0; i < bodyLength; ++i)
        sink.Put(ToOutput<C>(body[i]));
    if (spec.left)
        sink.PutRepeated(C(' '), pad);
}

// Chars and shorts arrive promoted to int, so they are read as int and then narrowed: 70000 under
// %hd comes out as 4464. The type given to va_arg has to match what the caller passed, or this
// value and those after it are misread.
int64_t TakeSigned(ArgList& args, ArgLength length) {
    switch (length) {
    case ArgLength::CHAR: return static_cast<signed char>(va_arg(args.list, int));
    case ArgLength::SHORT: return static_cast<short>(va_arg(args.list, int));
    case ArgLength::LONG: return va_arg(args.list, long);
    case ArgLength::LONG_LONG:
    case ArgLength::INT64: return va_arg(args.list, long long);
    case ArgLength::POINTER_SIZED: return va_arg(args.list, intptr_t);
    case ArgLength::INT32: return va_arg(args.list, int32_t);
    default: return va_arg(args.list, int);
    }
}

uint64_t TakeUnsigned(ArgList& args, ArgLength length) {
    switch (length) {
    case ArgLength::CHAR: return static_cast<unsigned char>(va_arg(args.list, unsigned));
    case ArgLength::SHORT: return static_cast<unsigned short>(va_arg(args.list, unsigned));
    case ArgLength::LONG: return va_arg(args.list, unsigned long);
    case ArgLength::LONG_LONG:
    case ArgLength::INT64: return va_arg(args.list, unsigned long long);
    case ArgLength::POINTER_SIZED: return va_arg(args.list, uintptr_t);
    case ArgLength::INT32: return va_arg(args.list, uint32_t);
    default: return va_arg(args.list, unsigned);
    }
}

template <class C>
void FormatInteger(FormatSink<C>& sink, const FormatSpec& spec, ArgList& args) {
    char conversion = spec.conversion;
    bool isSigned = conversion == 'd' || conversion == 'i';
    bool negative = false;
    uint64_t magnitude;
    if (isSigned) {
        int64_t value = TakeSigned(args, spec.length);
        negative = value < 0;
        // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude
        // 9223372036854775808 has no signed form.
        magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
    } else {
        magnitude = TakeUnsigned(args, spec.length);
    }

    unsigned radix = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const char* digitSet = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are turned round below. Octal needs at most 22 of them for
    // 64 bits; zero yields none and relies on the minimum digit count.
    char reversed[64];
    size_t count = 0;
    for (uint64_t rest = magnitude; rest; rest /= radix)
        reversed[count++] = digitSet[rest % radix];

    // Without a precision at least one digit is printed, so zero shows as 0; with precision 0 a
    // zero value prints no digits.
    size_t minDigits = spec.precision >= 0 ? size_t(spec.precision) : 1;
    // 8 has the octal digits 10, so count is 2 and the minimum rises to 3, giving 010. A precision
    // that already adds a leading zero needs nothing more.
    if (spec.alt && radix == 8 && minDigits <= count)
        minDigits = count + 1;  // the alternative octal form starts with a zero
    char digits[FORMAT_MAX_PRECISION + 64];
    size_t length = 0;
    for (size_t i = count; i < minDigits && length < FORMAT_MAX_PRECISION; ++i)
        digits[length++] = '0';
    while (count)
        digits[length++] = reversed[--count];

    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (isSigned && spec.plus)
        prefix = "+";
    else if (isSigned && spec.space)
        prefix = " ";
    else if (spec.alt && radix == 16 && magnitude)
        prefix = conversion == 'X' ? "0X" : "0x";
    // A given precision cancels the zero flag, so %08.3d prints 12 as 012 behind five spaces.
    EmitPadded(sink, spec, prefix, digits, length, spec.zero && spec.precision < 0);
}

template <class C>
void FormatPointer(FormatSink<C>& sink, FormatSpec spec, ArgList& args) {
    // The Windows form: every hexadecimal digit of the address, upper case, no prefix.
    spec.conversion = 'X';
    // The precision pads the address with zeros: with 8-byte pointers 0xABC prints as
    // 0000000000000ABC. The spec is taken by value, so these changes do not reach the caller.
    spec.length = ArgLength::POINTER_SIZED;
    spec.precision = int(2 * sizeof(void*));
    spec.alt = false;
    FormatInteger(sink, spec, args);
}

// Fixed, scientific and hexadecimal digits come from std::to_chars, which is exact; %g is built
// from scientific digits by the C rules.
size_t FloatBody(char* out, double magnitude, const FormatSpec& spec) {
    // The caller's buffer is 8 characters longer than this limit, which leaves room for the point
    // and the terminator added after std::to_chars has finished.
    char* end = out + FORMAT_FLOAT_BUFFER;
    char lower = char(spec.conversion | 0x20);
    int precision = spec.precision < 0 ? 6 : spec.precision > FORMAT_MAX_PRECISION ? FORMAT_MAX_PRECISION : spec.precision;
    char* stop = out;
    if (lower == 'a') {
        // std::to_chars writes no 0x of its own. Without a precision it gives the shortest exact
        // digits, 1.8p+0 for 1.5, instead of the six decimals the other forms default to.
        out[0] = '0';
        out[1] = 'x';
        stop = spec.precision < 0 ? std::to_chars(out + 2, end, magnitude, std::chars_format::hex).ptr
                                  : std::to_chars(out + 2, end, magnitude, std::chars_format::hex, precision).ptr;
    } else if (lower == 'f') {
        stop = std::to_chars(out, end, magnitude, std::chars_format::fixed, precision).ptr;
        if (spec.alt && precision == 0)
            *stop++ = '.';
    } else if (lower == 'e') {
        stop = std::to_chars(out, end, magnitude, std::chars_format::scientific, precision).ptr;
        // The forced point belongs between the digit and the exponent: the last four characters of
        // 5e+10 move up by one to make 5.e+10.
        if (spec.alt && precision == 0) {
            std::memmove(out + 2, out + 1, size_t(stop - out - 1));
            out[1] = '.';
            ++stop;
        }
    } else {
        int significant = precision == 0 ? 1 : precision;
        // This trial run finds the exponent after rounding, on which the choice of form depends:
        // 999999.5 at six digits becomes 1.00000e+06, so its exponent counts as 6, not 5.
        char scientific[FORMAT_FLOAT_BUFFER];
        char* sciEnd = std::to_chars(scientific, scientific + sizeof(scientific), magnitude,
                                     std::chars_format::scientific, significant - 1).ptr;
        *sciEnd = 0;
        int exponent = StrToIntA(StrChrA(scientific, 'e') + 1);
        // 123.456 has exponent 2, so six significant digits leave 6 - 1 - 2 = 3 decimals in fixed
        // form. 1000000 has exponent 6, which is not below 6, and goes scientific.
        if (exponent < significant && exponent >= -4)
            stop = std::to_chars(out, end, magnitude, std::chars_format::fixed, significant - 1 - exponent).ptr;
        else
            stop = std::to_chars(out, end, magnitude, std::chars_format::scientific, significant - 1).ptr;
        *stop = 0;
        // The searches rely on the terminator just written. Fixed text has no e, so there the
        // mantissa runs to the end.
        char* exponentMark = const_cast<char*>(StrChrA(out, 'e'));
        char* mantissaEnd = exponentMark ? exponentMark : stop;
        // Zeros are trimmed only behind a point, or 100000 would lose its own. The mantissa of
        // 1.00000e+06 shrinks to 1 and the exponent closes up to it, giving 1e+06.
        if (!spec.alt && StrChrA(out, '.', size_t(mantissaEnd - out))) {
            char* trimmed = mantissaEnd;
            while (trimmed[-1] == '0')
                --trimmed;
            if (trimmed[-1] == '.')
                --trimmed;
            std::memmove(trimmed, mantissaEnd, size_t(stop - mantissaEnd));
            stop = trimmed + (stop - mantissaEnd);
        } else if (spec.alt && !StrChrA(out, '.', size_t(mantissaEnd - out))) {
            // With # the zeros stay and a missing point is added, at the end of fixed text or
            // before the exponent.
            std::memmove(mantissaEnd + 1, mantissaEnd, size_t(stop - mantissaEnd));
            *mantissaEnd = '.';
            ++stop;
        }
    }
    if (spec.conversion != lower)
        for (char* c = out; c < stop; ++c)
            if (*c >= 'a' && *c <= 'z')
                *c = char(*c - ('a' - 'A'));
    return size_t(stop - out);
}

template <class C>
void FormatFloat(FormatSink<C>& sink, const FormatSpec& spec, ArgList& args) {
    double value = spec.length == ArgLength::LONG_DOUBLE ? double(va_arg(args.list, long double))
                                                         : va_arg(args.list, double);
    // The sign bit also shows the sign of -0.0 and of a NaN, which a comparison with zero would
    // miss. The body is then made from the absolute value.
    const char* prefix = std::signbit(value) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    bool upper = spec.conversion >= 'A' && spec.conversion <= 'Z';
    if (!std::isfinite(value)) {
        const char* body = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        // Infinities and NaNs are padded with spaces even under the zero flag, and the precision
        // has no effect on them.
        EmitPadded(sink, spec, prefix, body, 3, false);
        return;
    }
    char body[FORMAT_FLOAT_BUFFER + 8];
    size_t length = FloatBody(body, std::fabs(value), spec);
    EmitPadded(sink, spec, prefix, body, length, spec.zero);
}

// Whether a %c, %s, %C or %S argument is wide, by the Windows convention.
template <class C>
bool IsWideArgument(const FormatSpec& spec) {
    if (spec.length == ArgLength::SHORT)
        return false;
    if (spec.length == ArgLength::LONG || spec.length == ArgLength::WIDE)
        return true;
    bool capital = spec.conversion == 'S' || spec.conversion == 'C';
    // In a wide format %s is wide and %S is 8-bit; in an 8-bit format it is the other way round.
    return (sizeof(C) == sizeof(wchar_t)) != capital;
}

template <class C, class S>
void EmitString(FormatSink<C>& sink, const FormatSpec& spec, const S* str) {
    // The replacement for a null string is built in the argument's own character type, so the loop
    // below measures it like other text and a precision cuts it too.
    static const S NULL_TEXT[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!str)
        str = NULL_TEXT;
    // The precision bounds what is read, so that unterminated buffers can be printed.
    size_t limit = spec.precision >= 0 ? size_t(spec.precision) : STR_NO_BOUND;
    size_t length = 0;
    // The limit is tested before the character is read, so %.3s never reads past the end of a
    // three-character array without a terminator.
    while (length < limit && str[length])
        ++length;
    EmitPadded(sink, spec, "", str, length, false);
}

template <class C>
void FormatText(FormatSink<C>& sink, const FormatSpec& spec, ArgList& args) {
    bool wide = IsWideArgument<C>(spec);
    bool isChar = spec.conversion == 'c' || spec.conversion == 'C';
    if (isChar) {
        // Both kinds of character arrive as int. Passing on a fixed length of 1 makes a zero
        // character count as output too.
        int value = va_arg(args.list, int);
        if (wide) {
            wchar_t ch = wchar_t(value);
            EmitPadded(sink, spec, "", &ch, 1, false);
        } else {
            char ch = char(value);
            EmitPadded(sink, spec, "", &ch, 1, false);
        }
    } else if (wide) {
        EmitString(sink, spec, va_arg(args.list, const wchar_t*));
    } else {
        EmitString(sink, spec, va_arg(args.list, const char*));
    }
}

template <class C>
size_t ParseNumber(const C*& f) {
    size_t value = 0;
    while (*f >= '0' && *f <= '9') {
        // Digits are skipped once the value reaches 100000, so it stays below a million and fits
        // an int: 1234567 reads as 123456. No digits at all give 0, so %.f means precision 0.
        if (value < 100000)
            value = value * 10 + size_t(*f - '0');
        ++f;
    }
    return value;
}

template <class C>
ArgLength ParseLength(const C*& f) {
    switch (*f) {
    case 'h':
        ++f;
        if (*f == 'h') {
            ++f;
            return ArgLength::CHAR;
        }
        return ArgLength::SHORT;
    case 'l':
        ++f;
        if (*f == 'l') {
            ++f;
            return ArgLength::LONG_LONG;
        }
        return ArgLength::LONG;
    case 'L': ++f; return ArgLength::LONG_DOUBLE;
    case 'q':
    case 'j': ++f; return ArgLength::LONG_LONG;
    case 'z':
    case 't': ++f; return ArgLength::POINTER_SIZED;
    case 'w': ++f; return ArgLength::WIDE;
    case 'I':
        // I64 and I32 are tried before the lone I, which stands for pointer size. Each test stops
        // at the first mismatch, so a format that ends here is not read past its terminator.
        if (f[1] == '6' && f[2] == '4') {
            f += 3;
            return ArgLength::INT64;
        }
        if (f[1] == '3' && f[2] == '2') {
            f += 3;
            return ArgLength::INT32;
        }
        ++f;
        return ArgLength::POINTER_SIZED;
    default: return ArgLength::DEFAULT;
    }
}

// Parses one directive after its '%'; answers false when the conversion is not one we know.
template <class C>
bool ParseSpec(const C*& f, ArgList& args, FormatSpec* spec) {
    // Flags may come in any order and repeat. A 0 met here is a flag, so %08x leaves only the 8
    // for the width.
    for (;; ++f) {
        if (*f == '-')
            spec->left = true;
        else if (*f == '+')
            spec->plus = true;
        else if (*f == ' ')
            spec->space = true;
        else if (*f == '#')
            spec->alt = true;
        else if (*f == '0')
            spec->zero = true;
        else
            break;
    }
    if (*f == '*') {
        ++f;
        int width = va_arg(args.list, int);
        if (width < 0) {
            spec->left = true;
            // Negating INT32_MIN would overflow, so the largest int stands in for it.
            width = width == INT32_MIN ? INT32_MAX : -width;
        }
        spec->width = size_t(width);
    } else {
        spec->width = ParseNumber(f);
    }
    if (*f == '.') {
        ++f;
        if (*f == '*') {
            ++f;
            int precision = va_arg(args.list, int);
            // A negative precision counts as none given, so the defaults apply and the zero flag
            // stays in force.
            spec->precision = precision < 0 ? -1 : precision;
        } else {
            spec->precision = int(ParseNumber(f));
        }
    }
    spec->length = ParseLength(f);
    uint32_t code = static_cast<std::make_unsigned_t<C>>(*f);
    // The range test comes before the cast to char, since a wide U+0164 would otherwise shrink to
    // 0x64 and pass for d. On failure f stays on the offending character, which Format then
    // handles as ordinary text or as the end.
    if (code == 0 || code > 127 || !StrChrA("diouxXcCsSpeEfFgGaA", char(code)))
        return false;
    spec->conversion = char(code);
    ++f;
    return true;
}

template <class C>
size_t Format(C* buf, size_t count, const C* format, va_list list) {
    FormatSink<C> sink(buf, count);
    ArgList args;
    // Reading from a copy leaves the caller's list as it was, so ArrayPrintf can format the same
    // arguments again with more room.
    va_copy(args.list, list);
    for (const C* f = format; *f;) {
        if (*f != '%') {
            sink.Put(*f++);
            continue;
        }
        const C* directive = f++;
        if (*f == '%') {
            sink.Put(*f++);
            continue;
        }
        FormatSpec spec;
        if (!ParseSpec(f, args, &spec)) {
            // An unknown directive stands as written; nothing more is taken from the arguments.
            while (directive < f)
                sink.Put(*directive++);
            continue;
        }
        switch (spec.conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X': FormatInteger(sink, spec, args); break;
        case 'p': FormatPointer(sink, spec, args); break;
        case 'c':
        case 'C':
        case 's':
        case 'S': FormatText(sink, spec, args); break;
        default: FormatFloat(sink, spec, args); break;
        }
    }
    va_end(args.list);
    return sink.Length();
}

template <class C>
int PrintfBounded(C* buf, size_t count, const C* format, va_list args) {
    if (!count)
        return 0;
    size_t length = Format(buf, count, format, args);
    // A text of exactly count characters is cut as well, because the terminator needs a place. The
    // answer is the length kept, not the length wanted as vsnprintf would give.
    if (length >= count) {
        buf[count - 1] = 0;
        return int(count - 1);
    }
    buf[length] = 0;
    return int(length);
}

template <class C>
void ArrayPrintf(TArray<C>* array, const C* format, va_list args) {
    uint32_t old = array->Count();
    // The terminator of an earlier call is overwritten, so the new text joins the old.
    if (old && !array->Top())
        --old;
    // Each round formats from the start into twice the room: 1001 characters fail at 128, 256 and
    // 512 and fit at 1024. The length must stay below the room to leave a place for the
    // terminator.
    for (uint32_t room = 128;; room *= 2) {
        array->SetCount(old + room);
        size_t length = Format(array->Ptr() + old, room, format, args);
        if (length < room) {
            array->SetCount(old + uint32_t(length) + 1);
            array->Top() = 0;
            return;
        }
    }
}

}  // namespace

int StrPrintfV(wchar_t* buf, size_t count, const wchar_t* format, va_list args) {
    return PrintfBounded(buf, count, format, args);
}

int StrPrintfVA(char* buf, size_t count, const char* format, va_list args) {
    return PrintfBounded(buf, count, format, args);
}

int StrPrintf(wchar_t* buf, size_t count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    int result = PrintfBounded(buf, count, format, args);
    va_end(args);
    return result;
}

int StrPrintfA(char* buf, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = PrintfBounded(buf, count, format, args);
    va_end(args);
    return result;
}

void StrArrayPrintf(TArray<wchar_t>* array, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    ArrayPrintf(array, format, args);
    va_end(args);
}

void StrArrayPrintfA(TArray<char>* array, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ArrayPrintf(array, format, args);
    va_end(args);
}

void StrArrayPrintfVA(TArray<char>* array, const char* format, va_list args) {
    ArrayPrintf(array, format, args);
}
