// The chat filter's word lists: entries packed back to back (the mode, the word, its terminator;
// one more terminator ends the list), with an index by the words' first letters (up to four) built
// when the list is terminated, so that a line is matched against every word in one pass instead of
// one per word, and each of its characters is checked against the few words that start alike.
// Kept by the chat filter, on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Matches whole words only: the characters beside an occurrence must be delimiters.
const wchar_t CHAT_WORD_WHOLE = L'w';
// Matches anywhere.
const wchar_t CHAT_WORD_ANYWHERE = L'a';
// The buckets of a list's index, a power of two.
const uint32_t CHAT_WORD_BUCKETS = 1024;

class CChatWordList {
public:
    CChatWordList();

    // Empties the list; it matches nothing until it is terminated again.
    void Reset();
    // Appends the word `word` with the mode `mode` (CHAT_WORD_WHOLE or CHAT_WORD_ANYWHERE).
    void Add(wchar_t mode, const wchar_t* word);
    // Ends the list and indexes its words; the list matches from here on.
    void Terminate();

    // Applies the list to `text` in the list's order, each word at its first occurrence, ignoring
    // the case of A-Z: a suppressing list empties the text at the first word that matches, a
    // censoring one overwrites each matching occurrence with '-'. The list must be terminated.
    void Apply(wchar_t* text, bool suppress);

private:
    struct Entry {
        uint32_t offset;  // of the word in m_chars
        uint32_t length;
        uint32_t nextSame;  // the next entry of the same bucket, or CHAT_WORD_NONE
        wchar_t mode;
        bool hasDash;  // censoring can make new occurrences of such a word
    };

    void FindAll(const wchar_t* text);
    void FindOne(const wchar_t* text, uint32_t entry, uint32_t from);
    void Refind(const wchar_t* text, uint32_t fromEntry, uint32_t censoredAt, uint32_t censoredLength);

    TArray<wchar_t> m_chars;
    TArray<Entry> m_entries;   // the non-empty words, in the list's order
    TArray<uint32_t> m_found;  // per entry, its first occurrence in the line being matched
    // Each word sits in the bucket of the hash of its first letters, four or all of them when
    // fewer; bit k of m_keyLengths tells that some word's key is k letters long.
    uint32_t m_bucketFirst[CHAT_WORD_BUCKETS];
    uint32_t m_keyLengths;
};
