// The chat filter's word lists: entries packed back to back (the mode, the word, its terminator;
// one more terminator ends the list), with an automaton over the words' first letters built when
// the list is terminated, so that a line is matched against every word in one pass, one table step
// per character, and only where some word's first letters end is a word compared in full.
// Kept by the chat filter, on the thread that pumps the main event context.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Matches whole words only: the characters beside an occurrence must be delimiters.
const wchar_t CHAT_WORD_WHOLE = L'w';
// Matches anywhere.
const wchar_t CHAT_WORD_ANYWHERE = L'a';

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
        uint32_t keyLength;  // the first letters that lead the automaton to the entry's state
        uint32_t nextSame;   // the next entry of the same state, or CHAT_WORD_NONE
        wchar_t mode;
        bool hasDash;  // censoring can make new occurrences of such a word
    };

    void BuildAutomaton();
    void ClassifyBytes();
    void BuildTrie();
    void LinkSuffixes();
    void FindAll(const wchar_t* text);
    void FindOne(const wchar_t* text, uint32_t entry, uint32_t from);
    void Refind(const wchar_t* text, uint32_t fromEntry, uint32_t censoredAt, uint32_t censoredLength);

    TArray<wchar_t> m_chars;
    TArray<Entry> m_entries;   // the non-empty words, in the list's order
    TArray<uint32_t> m_found;  // per entry, its first occurrence in the line being matched
    // The automaton reads a character's low byte, folded as the comparison folds A-Z, through its
    // class; characters that share a low byte share a state, so its matches are only candidates.
    // Per state and class: the next state's row in m_steps, with CHAT_WORD_ENDS set when some
    // entry's first letters end in that state or in one of its suffixes.
    uint16_t m_classOf[256];
    uint32_t m_classes;
    TArray<uint32_t> m_steps;
    TArray<uint32_t> m_stateFirst;   // per state, the first of its entries, or CHAT_WORD_NONE
    TArray<uint32_t> m_stateSuffix;  // per state, its longest suffix state with entries, or CHAT_WORD_NONE
};
