// Coded strings read back as trees of text ids and parameters, for comparing names.
#pragma once

#include <string>

#include "engine/text/text.h"

// A coded string as a tree: each item its id with its parameters in braces (n1, n2 numbers, s7
// literal text, c10..c12 nested coded strings in brackets), joined items separated by " ~ ".
class CTreeReader {
public:
    explicit CTreeReader(const wchar_t* coded) : m_at(coded) {}

    std::string Body() {
        std::string out;
        for (;;) {
            const wchar_t word = *m_at;
            if (word == TERM_FINAL)
                return out;
            ++m_at;
            if (word == TERM_INTERMEDIATE)
                return out;
            if (word == CONCAT_LITERAL) {
                out += "'" + Literal() + "'";
                continue;
            }
            if (word == CONCAT_CODED)
                out += " ~ ";
            else
                --m_at;
            out += std::to_string(Value());
            std::string params;
            while (*m_at > CONCAT_LITERAL) {
                const uint32_t type = *m_at++ - WORD_VALUE_BASE;
                params += params.empty() ? "" : " ";
                if (type >= TEXT_PARAM_SEG1 && type <= TEXT_PARAM_SEG3)
                    params += "c" + std::to_string(type) + "=[" + Body() + "]";
                else if (type >= TEXT_PARAM_STR1 && type <= TEXT_PARAM_STR3)
                    params += "s" + std::to_string(type) + "='" + Literal() + "'";
                else
                    params += "n" + std::to_string(type) + "=" + std::to_string(Value());
            }
            if (!params.empty())
                out += "{" + params + "}";
        }
    }

private:
    uint32_t Value() {
        uint32_t value = 0;
        for (;;) {
            const wchar_t word = *m_at++;
            value = value * TEXT_VALUE_RADIX + ((word & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
            if (!(word & WORD_BIT_MORE))
                return value;
        }
    }
    std::string Literal() {
        std::string out;
        while (*m_at != TERM_INTERMEDIATE)
            out += char(*m_at++);
        ++m_at;
        return out;
    }

    const wchar_t* m_at;
};

inline std::string Tree(const wchar_t* coded) {
    return coded ? CTreeReader(coded).Body() : "null";
}
