// The score table (chcliapi.h): per score id, one row of three values per time slice.
#include "client/char/cli/chcliint.h"

namespace {

// The table lives in the character client's context, so the setters and readers here work on one
// shared state: a full set replaces it, later slices extend it, and the readers walk what is
// there.
CharCliScoreTable& Scores() {
    return ICharCliGetContext()->scoreTable;
}

// The row of `score`, rows up to it made empty.
TArray<CharCliScoreEntry>& Row(uint32_t score) {
    CharCliScoreTable& table = Scores();
    // The array is indexed by score id, so gaps are filled with empty rows: score 3 on an empty
    // table adds rows 0 to 3. The table owns the rows, and ICharCliScoreClear frees them.
    while (table.rows.Count() <= score)
        table.rows.Add(MemNewObject<TArray<CharCliScoreEntry>>(__FILE__, __LINE__, 8u));
    return *table.rows[score];
}

}  // namespace

void ICharCliScoreClear(CharCliScoreTable* table) {
    // The rows are freed before the pointers to them are dropped. With the slice count back at 0,
    // the next added slice must be slice 0.
    for (TArray<CharCliScoreEntry>* row : table->rows)
        MemDeleteObject(row);
    table->rows.Clear();
    table->timeSliceCount = 0;
}

bool CharCliScoreFits(uint32_t slices, uint32_t mask, uint32_t count) {
    // Multiplied in 64 bits so that a huge slice count can't wrap round to a matching word count.
    // Two slices with mask 5 (scores 0 and 2) and three values each need 12 words.
    uint64_t scores = uint64_t(__builtin_popcount(mask));
    return uint64_t(slices) * scores * CHAR_SCORES_TEAM == count;
}

void CharCliScoreSetAll(uint32_t sliceCount, uint32_t mask, uint32_t count, const uint32_t* words) {
    ASSERT_MSG(CharCliScoreFits(sliceCount, mask, count), "scoreDataCurr == scoreData + scoreCount");
    ICharCliScoreClear(&Scores());
    // The words are ordered by score, then by slice, then by value; the size assertion above is
    // what keeps this pointer inside them.
    const uint32_t* next = words;
    for (uint32_t score = 0; score < 32; ++score) {
        if (!(mask >> score & 1))
            continue;
        TArray<CharCliScoreEntry>& row = Row(score);
        // No zeroing is needed, as the loop below writes every value of the row.
        row.SetCount(sliceCount);
        for (CharCliScoreEntry& entry : row) {
            for (uint32_t& value : entry.value)
                value = *next++;
        }
    }
    Scores().timeSliceCount = sliceCount;
}

void CharCliScoreAddSlice(uint32_t timeSlice, uint32_t mask, uint32_t count, const uint32_t* words) {
    ASSERT_MSG(CharCliScoreFits(1, mask, count), "scoreDataCurr == scoreData + scoreCount");
    // Slices must arrive in order and without gaps, since the number is also the position in each
    // row.
    ASSERT_MSG(timeSlice == Scores().timeSliceCount, "timeSlice == m_timeSliceCount");
    const uint32_t* next = words;
    for (uint32_t score = 0; score < 32; ++score) {
        if (!(mask >> score & 1))
            continue;
        TArray<CharCliScoreEntry>& row = Row(score);
        // A score that was absent from earlier slices has a short row. With one entry and slice 3,
        // the row grows to 4 and entries 1 to 3 are zeroed before the last is filled.
        if (row.Count() <= timeSlice) {
            uint32_t old = row.Count();
            row.SetCount(timeSlice + 1);
            row.ZeroRange(old, timeSlice + 1 - old);
        }
        for (uint32_t& value : row[timeSlice].value)
            value = *next++;
    }
    // Counted once per slice, after the rows; a score missing from the mask keeps its shorter row.
    ++Scores().timeSliceCount;
}

uint32_t CharCliScoreEnum(uint32_t* index) {
    const CharCliScoreTable& table = Scores();
    // The index is the caller's cursor, starting at 0, and empty rows are passed over. With rows 0
    // and 2 filled, the first call gives 0 and sets 1, the second gives 2 and sets 3.
    for (uint32_t score = *index; score < table.rows.Count(); ++score) {
        if (table.rows[score]->Count()) {
            *index = score + 1;
            return score;
        }
    }
    *index = table.rows.Count();
    return 0;
}

void CharCliScoreGetValues(uint32_t score, uint32_t value, TArray<uint32_t>* out) {
    const CharCliScoreTable& table = Scores();
    ASSERT_MSG(score < table.rows.Count(), "index < m_count");
    ASSERT(value < CHAR_SCORES_TEAM);
    // Appends in slice order without clearing out, so the caller supplies an empty array if it
    // wants this row alone.
    for (const CharCliScoreEntry& entry : *table.rows[score])
        out->Add(entry.value[value]);
}
