// The district populations of uidistrictcountscontext.h.
#include "ui/uidistrictcountscontext.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "client/mission/missioncli.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "ui/uiint.h"

namespace {

// An answer aged 30999 ms is still fresh; at 31000 ms it is stale.
const uint32_t DISTRICT_COUNTS_FRESH_MS = 31000;
const uint32_t DISTRICT_COUNTS_KEEP_MS = 301000;

// `answered` and `pending` are independent: while a stale record is being asked for again both are
// true and the old counts stay readable. `answerMs` has a meaning only once `answered` is set.
struct QueryRecord {
    uint32_t map;
    int32_t territory;
    int32_t districtCounts[DISTRICT_COUNT_LANGUAGES];
    bool answered;
    bool pending;
    uint32_t answerMs;
};

// The reply of the login server's district request, after its error word.
struct DistrictReply {
    // Filled by a raw copy of the event's bytes, so the order and 32-bit widths must match what is
    // sent: 5 words and 11 counts, 64 bytes.
    uint32_t error;
    uint32_t gameType;
    uint32_t map;
    int32_t territory;
    uint32_t total;
    int32_t counts[DISTRICT_COUNT_LANGUAGES];
};

struct DistrictCountsContext {
    std::vector<QueryRecord> records;
};

DistrictCountsContext* s_countsContext;
DistrictCountsRequestFunc s_request = GcQueryDistricts;

void SignInUnlessSignedIn() {
    if (!GcIsSignedIn())
        GcLogin(nullptr, nullptr, nullptr);
}

void (*s_signIn)() = SignInUnlessSignedIn;

// The pointer leads into the vector, so it must not be kept across adding, trimming or clearing
// records.
QueryRecord* FindRecord(uint32_t map, int32_t territory) {
    ASSERT(s_countsContext);
    for (QueryRecord& record : s_countsContext->records) {
        if (record.map == map && record.territory == territory)
            return &record;
    }
    return nullptr;
}

// Unsigned subtraction keeps the age right when the millisecond clock wraps: answered at
// 0xFFFFFFF0 and read at 0x10 gives 32.
uint32_t AgeMs(const QueryRecord& record) {
    return TimeGetMs() - record.answerMs;
}

void Publish(const QueryRecord& record) {
    UiMsgDistrictCounts changed = {record.map, record.territory};
    FrameBroadcast(UI_MSG_DISTRICT_COUNTS_CHANGED, &changed, 0);
}

}  // namespace

void DistrictCountsCreate() {
    ASSERT(!s_countsContext);
    s_countsContext = MemNewObject<DistrictCountsContext>(__FILE__, __LINE__);
    EventRegisterHandler(EVENT_APP, IUiDistrictCountsOnEvent, 0);
}

// The handler is unregistered before the cache is freed, the reverse of the order in
// DistrictCountsCreate.
void DistrictCountsDestroy() {
    EventUnregisterHandler(EVENT_APP, IUiDistrictCountsOnEvent);
    ASSERT(s_countsContext);
    MemDeleteObject(s_countsContext);
    s_countsContext = nullptr;
}

// Pending marks go with the records, so a key can be asked for again at once; a reply to a cleared
// key finds no record and is dropped.
void DistrictCountsReset() {
    ASSERT(s_countsContext);
    s_countsContext->records.clear();
}

uint32_t DistrictCountsFind(uint32_t map, int32_t territory) {
    const QueryRecord* record = FindRecord(map, territory);
    if (!record)
        return DISTRICT_COUNTS_NONE;
    // A record without an answer counts as current however long it waits, since its answerMs is
    // still 0 and gives no real age.
    return record->answered && AgeMs(*record) >= DISTRICT_COUNTS_FRESH_MS ? DISTRICT_COUNTS_STALE
                                                                            : DISTRICT_COUNTS_CURRENT;
}

int32_t DistrictCountsGetRecord(uint32_t map, int32_t territory, uint32_t language) {
    const QueryRecord* record = FindRecord(map, territory);
    ASSERT_MSG(record, "queryRecord");
    ASSERT_MSG(language < DISTRICT_COUNT_LANGUAGES,
               "language < marrsize(DistrictCounts::QueryRecord, districtCounts)");
    return record->districtCounts[language];
}

void DistrictCountsRequest(uint32_t map, int32_t territory) {
    QueryRecord* record = FindRecord(map, territory);
    if (!record) {
        // Adding may move all records in memory, so the pointer is taken from back() afterwards.
        s_countsContext->records.push_back(QueryRecord{map, territory, {}, false, false, 0});
        record = &s_countsContext->records.back();
    }
    if (record->pending || (record->answered && AgeMs(*record) < DISTRICT_COUNTS_FRESH_MS))
        return;
    s_signIn();
    // A negative territory is sent as its unsigned bit pattern, -2 as 0xFFFFFFFE; the reply's
    // field is signed again, so the key still matches.
    s_request(MissionCliGetGameType(map, 0), map, uint32_t(territory));
    record->pending = true;
}

void DistrictCountsTrim() {
    ASSERT(s_countsContext);
    std::vector<QueryRecord>& records = s_countsContext->records;
    // A record whose refresh is pending is judged by the age of its last answer, so it stays until
    // that reaches 301000 ms.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const QueryRecord& r) { return !r.answered || AgeMs(r) >= DISTRICT_COUNTS_KEEP_MS; }),
                  records.end());
}

void IUiDistrictCountsOnEvent(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId || head.code != GC_EVENT_DISTRICTS)
        return;
    // Zeroed because a short reply fills only the front: 40 bytes give the five words and 5
    // counts, and the other 6 counts stay 0.
    DistrictReply reply = {};
    std::memcpy(&reply, static_cast<const uint8_t*>(data) + sizeof(head),
                head.bytes < sizeof(reply) ? head.bytes : sizeof(reply));
    // FindRecord asserts that the cache exists, so that is tested first.
    QueryRecord* record = s_countsContext ? FindRecord(reply.map, reply.territory) : nullptr;
    if (!record)
        return;
    // A refused request changes nothing: its record stays waiting until the trim frees it.
    if (reply.error) {
        LogMsg(1, "Ui: district counts of map %u, territory %d refused (%u)", reply.map, reply.territory, reply.error);
        return;
    }
    std::memcpy(record->districtCounts, reply.counts, sizeof(reply.counts));
    record->answered = true;
    record->pending = false;
    record->answerMs = TimeGetMs();
    // Comes last so that a listener who reads the counts on this message gets the new ones.
    Publish(*record);
}

void DistrictCountsTestSetRequest(DistrictCountsRequestFunc request) {
    s_request = request ? request : GcQueryDistricts;
}

void DistrictCountsTestSetSignIn(void (*signIn)()) {
    s_signIn = signIn ? signIn : SignInUnlessSignedIn;
}
