// The login-server requests of gcrequest.h: one transaction class per request type, each sending
// its login-channel message and posting its result event, and the operations that send without
// a transaction.
#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/services/gamerandom.h"

namespace {

// Login-channel messages of the requests.
const uint32_t AUTH_SEND_CREATE_ACCOUNT = 3;
const uint32_t AUTH_SEND_CHANGE_NAME = 5;
const uint32_t AUTH_SEND_CHARACTER = 7;
const uint32_t AUTH_SEND_SUMMARY = 9;
const uint32_t AUTH_SEND_PLAY = 10;
const uint32_t AUTH_SEND_DISTRICTS = 11;
// Sent by the same request type as AUTH_SEND_FRIEND, 22, but names the friend by id instead of by
// name.
const uint32_t AUTH_SEND_FRIEND_BY_ID = 12;
const uint32_t AUTH_SEND_LOGOUT = 13;
const uint32_t AUTH_SEND_PLAYER_STATUS = 14;
const uint32_t AUTH_SEND_TEXT = 17;
const uint32_t AUTH_SEND_VALIDATION = 23;
const uint32_t AUTH_SEND_PASSWORD_RESET = 24;
const uint32_t AUTH_SEND_CHANGE_PASSWORD = 25;
const uint32_t AUTH_SEND_FRIEND = 26;
const uint32_t AUTH_SEND_FRIEND_QUERY = 27;
// Follows AUTH_SEND_AUTH_DATA, which announces the total length; both carry the same serial.
const uint32_t AUTH_SEND_AUTH_DATA_PIECE = 32;
const uint32_t AUTH_SEND_AUTH_DATA = 33;
const uint32_t AUTH_SEND_TRAVEL_BY_ID = 37;
const uint32_t AUTH_SEND_LOGIN_CHOICE = 38;
const uint32_t AUTH_SEND_TRAVEL = 41;
const uint32_t AUTH_SEND_RENAME = 42;
const uint32_t AUTH_SEND_LOGIN_CODE = 50;
const uint32_t AUTH_SEND_LOGIN = 56;

// The data field of a piece has this size on the wire even when fewer bytes count, so the last
// piece is padded.
const uint32_t GC_AUTH_DATA_PIECE_BYTES = 512;
// The text field that closes the account creation's message; the client leaves it empty.
const uint32_t GC_CREATE_ACCOUNT_TAIL_CHARS = 26;
// The summary travels and is stored at this full size; a separate length says how many of its
// bytes count.
const uint32_t GC_SUMMARY_BYTES = 64;
const uint32_t GC_LOGIN_CODE_CHARS = 10;
// The last index of the language tags in gcportal.cpp, which has 11 entries.
const uint32_t GC_LANGUAGE_LAST = 10;
const uint32_t GC_REQUESTED_MARK = 3600;
// Accepted by GcTravel in place of a territory; it is replaced by the login state's territory
// before the request is made.
const int32_t GC_TERRITORY_CURRENT = -3;

const uint32_t GC_CANCEL_ALL = 0xFFFFFFFF;
const uint32_t GC_CANCEL_TRAVEL = 0x40000000;

// Fields of a message or event record appended to an array: 32-bit words, fixed text fields and
// bytes.
class CFields {
public:
    // Keeps a pointer to the array, which must outlive this object. Several CFields may be made on
    // one array in turn: each goes on where the last one ended, as GcFriendRequest does.
    explicit CFields(TArray<uint8_t>* out) : m_out(out) {}
    CFields& U32(uint32_t value) { return Raw(&value, sizeof(value)); }
    CFields& Text(const wchar_t* text, uint32_t chars) {
        // The width counts characters, not bytes: with a two-byte wchar_t, a field of 10 takes 20
        // bytes. Its size on the wire does not depend on the text's length.
        uint32_t at = Grow(chars * uint32_t(sizeof(wchar_t)));
        GcCopyName(reinterpret_cast<wchar_t*>(m_out->Ptr() + at), text, chars);
        return *this;
    }
    // Null `data` stands for zero bytes.
    CFields& Raw(const void* data, uint32_t bytes) {
        uint32_t at = Grow(bytes);
        if (data)
            std::memcpy(m_out->Ptr() + at, data, bytes);
        else
            std::memset(m_out->Ptr() + at, 0, bytes);
        return *this;
    }
    CFields& Zero(uint32_t bytes) { return Raw(nullptr, bytes); }

private:
    // Returns the old end as an offset rather than a pointer, since growing the array may move its
    // storage. Callers therefore fetch Ptr() after this call.
    uint32_t Grow(uint32_t bytes) {
        uint32_t at = m_out->Count();
        m_out->SetCount(at + bytes);
        return at;
    }
    TArray<uint8_t>* m_out;
};

// A whole message or event record; its bytes are wiped when it goes, since proofs and digests
// pass through it.
class CRecord : public CFields {
public:
    // The base is built before m_bytes, which is sound only because the CFields constructor stores
    // the address and does not touch the array.
    CRecord() : CFields(&m_bytes) {}
    // Runs before m_bytes releases its storage, so the memory is cleared while it still belongs to
    // the record.
    ~CRecord() { MemWipe(m_bytes.Ptr(), m_bytes.Count()); }
    // Returns GcAuthSend's answer. The transactions here ignore it; GcSendChatForward passes it on
    // to its caller.
    bool SendAuth() const { return GcAuthSend(m_bytes.Count(), m_bytes.Ptr()); }
    void Post(uint32_t code) const { GcPostEvent(code, m_bytes.Ptr(), m_bytes.Count()); }

private:
    TArray<uint8_t> m_bytes;
};

// The account name as the servers compare it: lower-case A-Z in its 64-character field.
void LowerAccount(wchar_t* field, const wchar_t* name) {
    StrCopyLower(field, name ? name : L"", GC_ACCOUNT_NAME_CHARS);
}

// An empty first character is enough to make the name read as empty; the id has no such marker and
// is cleared whole.
void ClearCurrentCharacter() {
    GcLoginState* login = GcGetLoginState();
    login->characterName[0] = 0;
    std::memset(login->characterId, 0, sizeof(login->characterId));
}

// A request whose result is its error followed by what the request fixed at its creation.
class CGcSimpleTrans : public CGcTrans {
public:
    CGcSimpleTrans(uint32_t code, uint32_t event) : CGcTrans(code, GC_PROTOCOL_AUTH), m_event(event) {}
    // Posts on failure as well as on success, so a handler must read the leading error word before
    // it relies on the fields after it. Subclasses that change the login state do so first and
    // then call this.
    void Complete() override {
        CRecord result;
        result.U32(m_error);
        AddResult(&result);
        result.Post(m_event);
    }
    // The default adds nothing, which leaves an event of the error word alone.
    virtual void AddResult(CRecord* result) { (void)result; }

private:
    uint32_t m_event;
};

// --- Type 1: the login with the library's token ---

class CGcLoginTrans : public CGcTrans {
public:
    // The result is posted as raw bytes even when the login fails early, so fields that no answer
    // fills must already be zero.
    CGcLoginTrans() : CGcTrans(GC_CODE_AUTH | 1, GC_PROTOCOL_AUTH) { std::memset(&m_result, 0, sizeof(m_result)); }
    ~CGcLoginTrans() override {
        MemWipe(m_token, sizeof(m_token));
    }

    // The login is the one request here that replaces Start: it has the login link reconnect,
    // while the others keep the behaviour of CGcTrans.
    int Start() override { return GcAuthReconnect(0); }

    // Clears what belonged to the previous login before the message leaves, so that nothing old is
    // mixed with what the server sends for the new one.
    void Send() override {
        GcLoginState* login = GcGetLoginState();
        StrCopy(m_result.accountName, m_account, GC_ACCOUNT_NAME_CHARS);
        ClearCurrentCharacter();
        GcContactsClear();
        // Until this changes, GcStoreAuthData refuses to store and GcGetAuthData returns 0 bytes.
        login->authDataError = GC_PENDING;
        m_code |= GC_CODE_LOGIN_STATE;
        CRecord message;
        message.U32(AUTH_SEND_LOGIN).U32(m_serial).Raw(m_userId, GC_ID_BYTES).Raw(m_token, GC_ID_BYTES);
        message.Text(m_character, GC_CHARACTER_NAME_CHARS);
        message.SendAuth();
    }

    // Collects the answer in m_result, and Complete copies the accepted identity into the login
    // state only if the login succeeds. The account values are the exception: they go into the
    // login state at once.
    void OnAccepted(const GcAuthAccepted* msg) override {
        m_result.territory = msg->territory;
        // From here on ReceiveAddress leaves the territory alone, as the accepted message has
        // given it.
        m_territorySet = true;
        m_result.acceptedValue1 = msg->value1;
        std::memcpy(m_result.acceptedBlocks, msg->blocks, sizeof(m_result.acceptedBlocks));
        std::memcpy(m_result.accountId, msg->accountId, GC_ID_BYTES);
        std::memcpy(m_result.characterId, msg->characterId, GC_ID_BYTES);
        m_result.acceptedValue2 = msg->value2;
        m_result.acceptedByte = msg->byteValue;
        m_result.acceptedLast = msg->last;
        GcLoginState* login = GcGetLoginState();
        // Limits the copy to the size of the login state's buffer; a longer list is cut and the
        // stored length is that of the cut list.
        login->accountValueBytes = std::min(msg->listBytes, GC_ACCOUNT_VALUE_BYTES);
        std::memcpy(login->accountValues, msg->list, login->accountValueBytes);
    }
    void OnAccountStatus(uint32_t status) override { m_result.accountStatus = status; }
    void OnFinalValues(const GcAuthFinal* msg) override {
        m_result.finalValues[0] = msg->values[0];
        m_result.finalValues[1] = msg->values[1];
    }
    // The flag lets a handler tell extra bytes that are all zero from no extra message at all.
    void OnExtra(const GcAuthExtra* msg) override {
        m_result.hasExtra = 1;
        std::memcpy(m_result.extra, msg->extra, sizeof(m_result.extra));
    }
    // The value that comes with the address serves as the territory only when no accepted message
    // has set one.
    void ReceiveAddress(const ExeSockAddr* address, uint32_t value) override {
        m_result.address = *address;
        if (!m_territorySet)
            m_result.territory = int32_t(value);
    }

    // On success the login state is filled before the event is posted, so a handler that reads the
    // state sees the new login. On failure the state keeps what Send left in it, and the event
    // carries the error.
    void Complete() override {
        // A cancelled login also closes its link, so the connection made for it is not left open.
        if (m_error == GC_ERROR_CANCELLED)
            GcConnClose(GC_PROTOCOL_AUTH);
        m_result.error = m_error;
        StrCopy(m_result.characterName, m_character, GC_CHARACTER_NAME_CHARS);
        if (!m_error) {
            GcLoginState* login = GcGetLoginState();
            login->territory = m_result.territory;
            login->homeTerritory = m_result.territory;
            StrCopy(login->accountName, m_result.accountName, GC_ACCOUNT_NAME_CHARS);
            GcCharacterEntry first;
            // With no character name asked for, the first of the character list becomes the
            // current one. An empty list leaves the name empty.
            if (!m_result.characterName[0] && GcGetCharacter(0, &first))
                StrCopy(m_result.characterName, first.name, GC_CHARACTER_NAME_CHARS);
            StrCopy(login->characterName, m_result.characterName, GC_CHARACTER_NAME_CHARS);
            std::memcpy(login->characterId, m_result.characterId, GC_ID_BYTES);
            std::memcpy(login->accountId, m_result.accountId, GC_ID_BYTES);
        }
        GcPostEvent(GC_EVENT_LOGIN, &m_result, sizeof(m_result));
        // Sent after the event, and only for a login that GcLogin was given no character for and
        // whose link still stands.
        if (!m_error && m_noCharacter && GcAuthGetConn())
            GcSetPlayerStatus(1);
    }

    uint8_t m_userId[GC_ID_BYTES] = {};
    uint8_t m_token[GC_ID_BYTES] = {};
    wchar_t m_character[GC_CHARACTER_NAME_CHARS] = {};
    wchar_t m_account[GC_ACCOUNT_NAME_CHARS] = {};
    bool m_noCharacter = false;
    bool m_territorySet = false;
    GcLoginResult m_result;
};

// --- Type 0: a new account ---

class CGcCreateAccountTrans : public CGcSimpleTrans {
public:
    CGcCreateAccountTrans() : CGcSimpleTrans(GC_CODE_AUTH, GC_EVENT_ACCOUNT_CREATED) {}
    // The digest stands in for the password at the server, so it is wiped with the transaction.
    ~CGcCreateAccountTrans() override { MemWipe(m_digest, sizeof(m_digest)); }

    // The address was lower-cased at creation and its digest was made from that form, so both
    // fields agree here.
    void Send() override {
        CRecord message;
        message.U32(AUTH_SEND_CREATE_ACCOUNT).U32(m_serial).Text(m_address, GC_ACCOUNT_NAME_CHARS);
        message.Raw(m_digest, sizeof(m_digest)).Text(L"", GC_CREATE_ACCOUNT_TAIL_CHARS);
        message.SendAuth();
    }
    void AddResult(CRecord* result) override { result->Text(m_address, GC_ACCOUNT_NAME_CHARS); }

    wchar_t m_address[GC_ACCOUNT_NAME_CHARS] = {};
    uint8_t m_digest[GAME_DIGEST_BYTES] = {};
};

// --- Types 2 and 5: changing the account name or the password ---

class CGcPasswordTrans : public CGcSimpleTrans {
public:
    // The type decides the message: 2 changes the account name and 5 the password. The two share
    // this class because both prove the current password and hand over a new digest.
    CGcPasswordTrans(uint32_t type, uint32_t event) : CGcSimpleTrans(GC_CODE_AUTH | type, event) {}
    ~CGcPasswordTrans() override {
        MemWipe(m_proofDigest, sizeof(m_proofDigest));
        MemWipe(m_newDigest, sizeof(m_newDigest));
    }

    // Proves knowledge of the current password without sending its digest: the proof mixes that
    // digest with a fresh nonce and the login link's challenge. The nonce goes along so that the
    // server can repeat the calculation. The proof is made at sending time because it depends on
    // the link's challenge.
    void Send() override {
        uint32_t nonce = 0;
        GameRandomU32(&nonce);
        uint8_t proof[GAME_DIGEST_BYTES];
        GameProofDigest(nonce, GcAuthGetChallenge(), m_proofDigest, proof);
        CRecord message;
        if (Type() == 2) {
            message.U32(AUTH_SEND_CHANGE_NAME).U32(m_serial).U32(nonce).Raw(proof, sizeof(proof));
            message.Raw(m_newDigest, sizeof(m_newDigest));
            // The server keeps the name when the field arrives empty.
            message.Text(StrCmp(m_newName, m_currentName) ? m_newName : L"", GC_ACCOUNT_NAME_CHARS);
        } else {
            message.U32(AUTH_SEND_CHANGE_PASSWORD).U32(m_serial).U32(nonce).Raw(proof, sizeof(proof));
            message.Raw(m_newDigest, sizeof(m_newDigest));
        }
        message.SendAuth();
        // Clears the local copy; the copy inside the message is wiped by the record's destructor.
        MemWipe(proof, sizeof(proof));
    }

    // The two events differ in length: a password change reports the current name, and a name
    // change reports the current name followed by the new one.
    void AddResult(CRecord* result) override {
        result->Text(m_currentName, GC_ACCOUNT_NAME_CHARS);
        if (Type() == 2)
            result->Text(m_newName, GC_ACCOUNT_NAME_CHARS);
    }

    // The login state takes the new name only if the request succeeded and the account status is 2
    // or 3. With another status the event still reports the new name, but the stored one stays.
    void Complete() override {
        uint32_t status = GcGetLoginState()->accountStatus;
        if (Type() == 2 && !m_error && (status == 2 || status == 3))
            StrCopy(GcGetLoginState()->accountName, m_newName, GC_ACCOUNT_NAME_CHARS);
        CGcSimpleTrans::Complete();
    }

    wchar_t m_currentName[GC_ACCOUNT_NAME_CHARS] = {};
    wchar_t m_newName[GC_ACCOUNT_NAME_CHARS] = {};
    uint8_t m_proofDigest[GAME_DIGEST_BYTES] = {};
    uint8_t m_newDigest[GAME_DIGEST_BYTES] = {};
};

// --- Requests that send one message made at creation ---

class CGcMessageTrans : public CGcSimpleTrans {
public:
    // The creator fills m_message and m_fields before it polls, since Send reads them as they are.
    // The fields a message needs and those its event repeats are kept apart because they often
    // differ in content or order.
    CGcMessageTrans(uint32_t code, uint32_t event) : CGcSimpleTrans(code, event) {}
    // The message's words after its id and serial.
    void Send() override {
        CRecord message;
        message.U32(m_message).U32(m_serial).Raw(m_fields.Ptr(), m_fields.Count());
        message.SendAuth();
    }
    void AddResult(CRecord* result) override { result->Raw(m_resultFields.Ptr(), m_resultFields.Count()); }

    uint32_t m_message = 0;
    TArray<uint8_t> m_fields;
    TArray<uint8_t> m_resultFields;
};

// --- Type 7: account-wide preferences ---

class CGcAuthDataTrans : public CGcSimpleTrans {
public:
    CGcAuthDataTrans() : CGcSimpleTrans(GC_CODE_AUTH | 7, GC_EVENT_STORE_AUTH_DATA) {}
    // Announces the total length first and then sends the data in pieces of one fixed size. With
    // m_bytes at 0 the announcement is the whole transfer.
    void Send() override {
        CRecord total;
        total.U32(AUTH_SEND_AUTH_DATA).U32(m_serial).U32(m_bytes);
        total.SendAuth();
        for (uint32_t at = 0; at < m_bytes; at += GC_AUTH_DATA_PIECE_BYTES) {
            // For 600 bytes the pieces carry 512 and 88 bytes, and the second is followed by 424
            // zero bytes. The length word before the data tells the server where the padding
            // starts.
            uint32_t piece = m_bytes - at < GC_AUTH_DATA_PIECE_BYTES ? m_bytes - at : GC_AUTH_DATA_PIECE_BYTES;
            CRecord message;
            message.U32(AUTH_SEND_AUTH_DATA_PIECE).U32(m_serial).U32(piece).Raw(m_data + at, piece);
            message.Zero(GC_AUTH_DATA_PIECE_BYTES - piece);
            message.SendAuth();
        }
    }
    // Success leaves 0 here, which lets GcStoreAuthData skip an unchanged block. After a failure
    // the error stays, so storing the same bytes again does send them.
    void Complete() override {
        GcGetLoginState()->authDataError = int32_t(m_error);
        CGcSimpleTrans::Complete();
    }
    uint32_t m_bytes = 0;
    uint8_t m_data[GC_AUTH_DATA_BYTES] = {};
};

// --- Types 12, 17, 18, 19: characters ---

class CGcCharacterTrans : public CGcMessageTrans {
public:
    CGcCharacterTrans(uint32_t type, uint32_t event) : CGcMessageTrans(GC_CODE_AUTH | type, event) {}

    // Playing a character, type 17, drops the current one until the answer arrives. Type 12 does
    // so only when it names the current character; for another name the current one stays as it
    // is. In both cases where it is dropped, the transaction is marked as one that changes the
    // login state.
    void Send() override {
        GcLoginState* login = GcGetLoginState();
        bool current = !StrCmp(m_name, login->characterName);
        if (Type() == 17 || (Type() == 12 && current)) {
            ClearCurrentCharacter();
            m_code |= GC_CODE_LOGIN_STATE;
        }
        CGcMessageTrans::Send();
    }
    void OnAccepted(const GcAuthAccepted* msg) override {
        // Limited to type 17 because a type 18 request keeps its caller's id in the same field,
        // and an answer must not replace it.
        if (Type() == 17)
            std::memcpy(m_characterId, msg->characterId, GC_ID_BYTES);
    }
    void ReceiveAddress(const ExeSockAddr* address, uint32_t value) override {
        m_address = *address;
        m_value = value;
    }
    // Appends the fields after the error word, and each type has a layout of its own. Changing the
    // order or width of a field here changes the event its handlers read.
    void AddResult(CRecord* result) override {
        switch (Type()) {
        case 12:
            result->Text(m_name, GC_CHARACTER_NAME_CHARS);
            break;
        case 17:
            result->Text(m_name, GC_CHARACTER_NAME_CHARS).Raw(m_characterId, GC_ID_BYTES);
            result->Raw(&m_address, sizeof(m_address)).U32(m_value);
            break;
        case 18:
            // The length comes first and the summary is given at its full 64 bytes, zero past that
            // length.
            result->U32(m_summaryBytes).Text(m_name, GC_CHARACTER_NAME_CHARS).Raw(m_summary, GC_SUMMARY_BYTES);
            break;
        case 19:
            // The new name comes first here, while the message that Rename builds has the old name
            // first.
            result->Text(m_newName, GC_CHARACTER_NAME_CHARS).Text(m_name, GC_CHARACTER_NAME_CHARS);
            break;
        default:
            ASSERT_NO_SWITCH_CASE(type);
        }
    }
    // The character list and the login state are updated before the event is posted, so its
    // handlers find them current.
    void Complete() override {
        if (!m_error)
            Succeeded();
        CGcMessageTrans::Complete();
    }

    wchar_t m_name[GC_CHARACTER_NAME_CHARS] = {};
    wchar_t m_newName[GC_CHARACTER_NAME_CHARS] = {};
    uint8_t m_characterId[GC_ID_BYTES] = {};
    ExeSockAddr m_address = {};
    uint32_t m_value = 0;
    // How many bytes of m_summary count, 0 to 64.
    uint32_t m_summaryBytes = 0;
    uint8_t m_summary[GC_SUMMARY_BYTES] = {};

private:
    // Applies a successful request to the client's own copy of the account. A null entry from
    // GcCharacterAdd leaves the list as it is and is not treated as a failure.
    void Succeeded() {
        GcLoginState* login = GcGetLoginState();
        GcCharacterEntry* entry = nullptr;
        switch (Type()) {
        case 12:
            if ((entry = GcCharacterAdd(m_name)) != nullptr)
                entry->requested = GC_REQUESTED_MARK;
            break;
        case 17:
            // Sets again the current character that Send cleared, now with the id from the
            // server's answer.
            StrCopy(login->characterName, m_name, GC_CHARACTER_NAME_CHARS);
            std::memcpy(login->characterId, m_characterId, GC_ID_BYTES);
            break;
        case 18:
            if ((entry = GcCharacterAdd(m_name)) != nullptr) {
                std::memcpy(entry->id, m_characterId, GC_ID_BYTES);
                entry->summaryBytes = m_summaryBytes;
                std::memcpy(entry->summary, m_summary, GC_SUMMARY_BYTES);
            }
            break;
        case 19:
            if ((entry = GcCharacterAdd(m_name)) != nullptr) {
                // The entry is looked up by its old name and then renamed in place, so it keeps
                // its other fields apart from the value reset below.
                GcCopyName(entry->name, m_newName, GC_CHARACTER_NAME_CHARS);
                entry->value = 0;
            }
            break;
        default:
            break;
        }
    }
};

// --- Type 14: district populations ---

class CGcDistrictsTrans : public CGcMessageTrans {
public:
    // The number of counts in the event, whatever number of entries the server sends.
    static const uint32_t DISTRICTS = 11;
    CGcDistrictsTrans() : CGcMessageTrans(GC_CODE_GAME | 14, GC_EVENT_DISTRICTS) {}
    void OnDistricts(const GcAuthDistricts* msg) override {
        for (uint32_t i = 0; i < msg->count; ++i) {
            m_counts[msg->entries[i].index] = msg->entries[i].population;
            m_total += msg->entries[i].population;
        }
        // The district message is itself the reply, so it marks the transaction as answered and
        // clears the error. Completion then posts the counts.
        m_state = GC_TRANS_REPLIED;
        m_error = 0;
    }
    // Repeats the three query values in the caller's order, a, b, c, then gives the sum and the 11
    // counts. Districts the server did not list stay at 0.
    void AddResult(CRecord* result) override {
        result->U32(m_a).U32(m_b).U32(m_c).U32(m_total).Raw(m_counts, sizeof(m_counts));
    }
    uint32_t m_a = 0, m_b = 0, m_c = 0, m_total = 0;
    uint32_t m_counts[DISTRICTS] = {};
};

// --- Type 15: travel ---

class CGcTravelTrans : public CGcSimpleTrans {
public:
    CGcTravelTrans() : CGcSimpleTrans(GC_CODE_GAME | 15, GC_EVENT_TRAVEL) {}
    void Send() override {
        CRecord message;
        // The low five bits of a non-negative mode choose the message. Modes 2 and 34 go by id,
        // since 34 & 31 is 2, while 11 does not. The sign test matters: -30 & 31 is also 2, yet
        // -30 must take the other branch.
        if (m_mode >= 0 && (m_mode & 31) == 2) {
            message.U32(AUTH_SEND_TRAVEL_BY_ID).U32(m_serial).U32(uint32_t(m_mode)).U32(m_values[0]).U32(m_values[1]);
            message.U32(uint32_t(m_territory)).Raw(m_id, GC_ID_BYTES);
        } else {
            // Same fields as the message above up to the territory, but it ends in m_value where
            // that one has the id.
            message.U32(AUTH_SEND_TRAVEL).U32(m_serial).U32(uint32_t(m_mode)).U32(m_values[0]).U32(m_values[1]);
            message.U32(uint32_t(m_territory)).U32(m_value);
        }
        message.SendAuth();
    }
    // Keeps the server's values apart from the requested ones, because the event reports both.
    // Like OnDistricts, it settles the transaction itself.
    void OnTravel(const GcAuthTravel* msg) override {
        m_replyValues[0] = msg->values[0];
        m_replyValues[1] = msg->values[1];
        std::memcpy(&m_address, msg->address, sizeof(m_address));
        m_replyValues[2] = msg->value;
        m_state = GC_TRANS_REPLIED;
        m_error = 0;
    }
    // Brings the address and the third reply value only; the first two reply values stay as they
    // are.
    void ReceiveAddress(const ExeSockAddr* address, uint32_t value) override {
        m_address = *address;
        m_replyValues[2] = value;
    }
    // Gives the request first and the reply after it. Both value fields are filled whichever
    // message was sent, so the one that message left out is reported too.
    void AddResult(CRecord* result) override {
        result->U32(uint32_t(m_mode)).U32(m_values[0]).U32(m_values[1]).U32(uint32_t(m_territory)).U32(m_value);
        result->Raw(m_id, GC_ID_BYTES).Raw(&m_address, sizeof(m_address)).Raw(m_replyValues, sizeof(m_replyValues));
        result->Zero(8);
    }
    // The territory changes only once the travel has succeeded, and before the event goes out.
    void Complete() override {
        if (!m_error) {
            GcSetTerritory(m_territory);
            m_code |= GC_CODE_LOGIN_STATE;
        }
        CGcSimpleTrans::Complete();
    }
    int32_t m_mode = 0;
    uint32_t m_values[2] = {};
    int32_t m_territory = 0;
    uint8_t m_id[GC_ID_BYTES] = {};
    uint32_t m_value = 0;
    ExeSockAddr m_address = {};
    uint32_t m_replyValues[3] = {};
};

// --- Types 22 and 24: friends ---

class CGcFriendTrans : public CGcMessageTrans {
public:
    CGcFriendTrans(uint32_t type, uint32_t event) : CGcMessageTrans(GC_CODE_AUTH | type, event) {}
    // Posts a notice at once for each friend message, without ending the request. It has the
    // layout of the request's own result with an error of 0, so one handler can read both, and
    // several such events may come from one request.
    void OnFriend(const GcAuthFriend* msg) override {
        if (Type() != 22)
            return;
        CRecord notice;
        notice.U32(0).U32(msg->value).Raw(msg->friendId, GC_ID_BYTES).Text(m_character, GC_CHARACTER_NAME_CHARS);
        notice.Text(msg->name, GC_CHARACTER_NAME_CHARS);
        notice.Post(GC_EVENT_FRIEND);
    }
    // The name from the server replaces the caller's, so the final event shows the server's form
    // of it.
    void ReceiveText(const wchar_t* text) override { GcCopyName(m_friendName, text, GC_CHARACTER_NAME_CHARS); }
    // Type 22 has the longer layout; type 24 gives the id and the friend's name alone.
    void AddResult(CRecord* result) override {
        if (Type() == 22)
            result->U32(m_value).Raw(m_id, GC_ID_BYTES).Text(m_character, GC_CHARACTER_NAME_CHARS);
        else
            result->Raw(m_id, GC_ID_BYTES);
        result->Text(m_friendName, GC_CHARACTER_NAME_CHARS);
    }
    uint32_t m_value = 0;
    uint8_t m_id[GC_ID_BYTES] = {};
    wchar_t m_character[GC_CHARACTER_NAME_CHARS] = {};
    wchar_t m_friendName[GC_CHARACTER_NAME_CHARS] = {};
};

// A request of character `name` of request type `type`, sending `message` and posting `event`.
CGcCharacterTrans* NewCharacterTrans(uint32_t type, uint32_t event, uint32_t message, const wchar_t* name) {
    // Leaves the message fields empty and does not poll, so that the caller can add them before
    // the request can start.
    CGcCharacterTrans* trans = MemNewObject<CGcCharacterTrans>(__FILE__, __LINE__, type, event);
    GcCopyName(trans->m_name, name, GC_CHARACTER_NAME_CHARS);
    trans->m_message = message;
    return trans;
}

// Renames character `oldName`, posting `event`.
void Rename(uint32_t event, const wchar_t* newName, const wchar_t* oldName) {
    CGcCharacterTrans* trans = NewCharacterTrans(19, event, AUTH_SEND_RENAME, oldName);
    GcCopyName(trans->m_newName, newName, GC_CHARACTER_NAME_CHARS);
    // The server is told the old name first, then the new one.
    CFields(&trans->m_fields).Text(oldName, GC_CHARACTER_NAME_CHARS).Text(newName, GC_CHARACTER_NAME_CHARS);
    GcTransPollAll();
}

// The current login link's message: nothing without one.
void SendWord(uint32_t message, uint32_t value) {
    // Carries no serial and makes no transaction, so nothing here waits for an answer or learns
    // that the send failed.
    CRecord record;
    record.U32(message).U32(value);
    record.SendAuth();
}

}  // namespace

// Clears the whole field before copying, so no stale characters follow the terminator when the
// field is sent or posted as raw bytes. The text must therefore not lie in the field itself. Null
// counts as empty, and a text too long for the field is cut.
void GcCopyName(wchar_t* field, const wchar_t* text, uint32_t chars) {
    ASSERT(field);
    ASSERT(chars);
    std::memset(field, 0, chars * sizeof(wchar_t));
    StrCopy(field, text ? text : L"", chars);
}

// Called when the library has delivered a token. The ids and names are copied into the
// transaction, so the caller's buffers need not last until it is sent.
void GcLoginRequest(const uint8_t* userId, const uint8_t* token, const wchar_t* character, bool noCharacter,
                    const wchar_t* account) {
    CGcLoginTrans* trans = MemNewObject<CGcLoginTrans>(__FILE__, __LINE__);
    std::memcpy(trans->m_userId, userId, GC_ID_BYTES);
    std::memcpy(trans->m_token, token, GC_ID_BYTES);
    GcCopyName(trans->m_character, character, GC_CHARACTER_NAME_CHARS);
    LowerAccount(trans->m_account, account);
    trans->m_noCharacter = noCharacter;
    GcTransPollAll();
}

// Posts the same event and record as a login that reached the server, so handlers deal with one
// form of result. Used for failures that occur before a login transaction exists; portalStatus may
// be null and leaves those words at 0.
void GcPostLoginFailure(uint32_t error, const uint16_t* portalStatus, const wchar_t* account) {
    GcLoginResult result = {};
    result.error = error;
    if (portalStatus)
        std::memcpy(result.portalStatus, portalStatus, sizeof(result.portalStatus));
    LowerAccount(result.accountName, account);
    GcPostEvent(GC_EVENT_LOGIN, &result, sizeof(result));
}

void GcCreateAccount(const wchar_t* address, const wchar_t* password) {
    ASSERT(address);
    ASSERT(password);
    CGcCreateAccountTrans* trans = MemNewObject<CGcCreateAccountTrans>(__FILE__, __LINE__);
    LowerAccount(trans->m_address, address);
    // The digest depends on the name as well as the password, so it is made from the lower-cased
    // name that will be sent.
    GamePasswordDigest(trans->m_address, password, trans->m_digest);
    GcTransPollAll();
}

void GcChangeAccountName(const wchar_t* newName, const wchar_t* password) {
    ASSERT(newName);
    ASSERT(password);
    CGcPasswordTrans* trans = MemNewObject<CGcPasswordTrans>(__FILE__, __LINE__, 2u, GC_EVENT_CHANGE_ACCOUNT_NAME);
    StrCopy(trans->m_currentName, GcGetLoginState()->accountName, GC_ACCOUNT_NAME_CHARS);
    LowerAccount(trans->m_newName, newName);
    // Both digests use the same password. Because the account name is part of the digest, a new
    // name needs a new digest even though the password stays: the first proves the right to
    // change, the second replaces it.
    GamePasswordDigest(trans->m_currentName, password, trans->m_proofDigest);
    GamePasswordDigest(trans->m_newName, password, trans->m_newDigest);
    GcTransPollAll();
}

void GcChangePassword(const wchar_t* oldPassword, const wchar_t* newPassword) {
    ASSERT(oldPassword);
    ASSERT(newPassword);
    CGcPasswordTrans* trans = MemNewObject<CGcPasswordTrans>(__FILE__, __LINE__, 5u, GC_EVENT_CHANGE_PASSWORD);
    StrCopy(trans->m_currentName, GcGetLoginState()->accountName, GC_ACCOUNT_NAME_CHARS);
    // The old password makes the proof and the new one its replacement, both under the unchanged
    // account name.
    GamePasswordDigest(trans->m_currentName, oldPassword, trans->m_proofDigest);
    GamePasswordDigest(trans->m_currentName, newPassword, trans->m_newDigest);
    GcTransPollAll();
}

void GcRequestValidation() {
    CGcMessageTrans* trans = MemNewObject<CGcMessageTrans>(__FILE__, __LINE__, GC_CODE_AUTH | 3, GC_EVENT_VALIDATION);
    trans->m_message = AUTH_SEND_VALIDATION;
    // Polling comes last here as in the other requests, once the transaction is complete; the
    // pointer is not used after it.
    GcTransPollAll();
}

void GcRequestPasswordReset(const wchar_t* account) {
    CGcMessageTrans* trans =
        MemNewObject<CGcMessageTrans>(__FILE__, __LINE__, GC_CODE_AUTH | 4, GC_EVENT_PASSWORD_RESET);
    trans->m_message = AUTH_SEND_PASSWORD_RESET;
    wchar_t name[GC_ACCOUNT_NAME_CHARS];
    LowerAccount(name, account);
    CFields(&trans->m_fields).Text(name, GC_ACCOUNT_NAME_CHARS);
    // The same lower-cased name goes into the message and into the event, so a handler can tell
    // which account the answer is for.
    CFields(&trans->m_resultFields).Text(name, GC_ACCOUNT_NAME_CHARS);
    GcTransPollAll();
}

// Returns false only while the login's own preferences are still pending. True means that the data
// is already the stored one or that a request was made, not that the server has accepted it.
bool GcStoreAuthData(uint32_t bytes, const void* data) {
    ASSERT_MSG(bytes <= GC_AUTH_DATA_BYTES, "bytes <= sizeof(trans->m_authData)");
    ASSERT(data || !bytes);
    GcLoginState* login = GcGetLoginState();
    if (login->authDataError == GC_PENDING)
        return false;
    // Skips the transfer when the last outcome was good and neither length nor content has
    // changed.
    if (!login->authDataError && bytes == login->authDataBytes && !std::memcmp(data, login->authData, bytes))
        return true;
    CGcAuthDataTrans* trans = MemNewObject<CGcAuthDataTrans>(__FILE__, __LINE__);
    trans->m_bytes = bytes;
    std::memcpy(trans->m_data, data, bytes);
    // The local copy changes at once, without waiting for the answer, so GcGetAuthData already
    // returns the new data.
    login->authDataBytes = bytes;
    std::memcpy(login->authData, data, bytes);
    GcTransPollAll();
    return true;
}

// Takes no buffer size, so the caller must provide GC_AUTH_DATA_BYTES. Only the pending mark
// yields 0 bytes by itself; after a failed store the local copy is still returned.
uint32_t GcGetAuthData(void* data) {
    ASSERT(data);
    GcLoginState* login = GcGetLoginState();
    // Whether the preferences came with the login is the login server's doing, not ours.
    if (login->authDataError == GC_PENDING) {
        LogMsg(1, "Login: no account preferences came with the login");
        return 0;
    }
    std::memcpy(data, login->authData, login->authDataBytes);
    return login->authDataBytes;
}

void GcSendLoginCode(const wchar_t* code) {
    CGcMessageTrans* trans = MemNewObject<CGcMessageTrans>(__FILE__, __LINE__, GC_CODE_AUTH | 38, GC_EVENT_LOGIN_CODE);
    trans->m_message = AUTH_SEND_LOGIN_CODE;
    // The field takes 10 characters with its terminator: a longer code is cut, never refused.
    CFields(&trans->m_fields).Text(code, GC_LOGIN_CODE_CHARS);
    GcTransPollAll();
}

void GcCharacterRequest(const wchar_t* name) {
    CGcCharacterTrans* trans = NewCharacterTrans(12, GC_EVENT_CHARACTER, AUTH_SEND_CHARACTER, name);
    CFields(&trans->m_fields).Text(name, GC_CHARACTER_NAME_CHARS);
    GcTransPollAll();
}

void GcPlayCharacter(const wchar_t* name) {
    CGcCharacterTrans* trans = NewCharacterTrans(17, GC_EVENT_PLAY_CHARACTER, AUTH_SEND_PLAY, name);
    CFields(&trans->m_fields).Text(name, GC_CHARACTER_NAME_CHARS);
    GcTransPollAll();
}

// The summary may be shorter than 64 bytes. The id is not sent: it waits in the transaction and
// goes into the character list when the request succeeds.
void GcStoreCharacterSummary(const wchar_t* name, const uint8_t* id, uint32_t bytes, const void* summary) {
    ASSERT(id);
    ASSERT_MSG(bytes <= GC_SUMMARY_BYTES, "charSummaryBytes <= sizeof(trans->m_event.inCharacterData)");
    ASSERT(summary || !bytes);
    CGcCharacterTrans* trans = NewCharacterTrans(18, GC_EVENT_CHARACTER_SUMMARY, AUTH_SEND_SUMMARY, name);
    std::memcpy(trans->m_characterId, id, GC_ID_BYTES);
    trans->m_summaryBytes = bytes;
    std::memcpy(trans->m_summary, summary, bytes);
    // Sends the transaction's zero-padded copy at full size, because the caller's buffer holds
    // just `bytes` bytes. A 20-byte summary goes out as 20, then its data and 44 zero bytes.
    CFields(&trans->m_fields).Text(name, GC_CHARACTER_NAME_CHARS).U32(bytes).Raw(trans->m_summary, GC_SUMMARY_BYTES);
    GcTransPollAll();
}

void GcRenameCharacter(const wchar_t* newName, const wchar_t* oldName) {
    Rename(GC_EVENT_RENAME_CHARACTER, newName, oldName);
}

void GcRenameCharacterService(const wchar_t* newName, const wchar_t* oldName) {
    Rename(GC_EVENT_RENAME_CHARACTER_SERVICE, newName, oldName);
}

// The message has the values in the order a, c, b, while the event repeats them as a, b, c.
void GcQueryDistricts(uint32_t a, uint32_t b, uint32_t c) {
    CGcDistrictsTrans* trans = MemNewObject<CGcDistrictsTrans>(__FILE__, __LINE__);
    trans->m_a = a;
    trans->m_b = b;
    trans->m_c = c;
    trans->m_message = AUTH_SEND_DISTRICTS;
    CFields(&trans->m_fields).U32(a).U32(c).U32(b);
    GcTransPollAll();
}

// Replaces any travel still under way. The given character becomes the current one immediately,
// before the server answers, and a null id clears the stored id so that it cannot belong to the
// previous character.
void GcTravel(int32_t mode, uint32_t value1, uint32_t value2, int32_t territory, const wchar_t* character,
              const uint8_t* characterId, const uint8_t* id, uint32_t value) {
    GcTransCancelByCode(GC_CANCEL_TRAVEL);
    GcLoginState* login = GcGetLoginState();
    GcCopyName(login->characterName, character, GC_CHARACTER_NAME_CHARS);
    if (characterId)
        std::memcpy(login->characterId, characterId, GC_ID_BYTES);
    else
        std::memset(login->characterId, 0, GC_ID_BYTES);
    CGcTravelTrans* trans = MemNewObject<CGcTravelTrans>(__FILE__, __LINE__);
    trans->m_mode = mode;
    trans->m_values[0] = value1;
    trans->m_values[1] = value2;
    // Resolved here so that the message, the event and the territory set on success all hold the
    // same actual number.
    trans->m_territory = territory == GC_TERRITORY_CURRENT ? login->territory : territory;
    if (id)
        std::memcpy(trans->m_id, id, GC_ID_BYTES);
    trans->m_value = value;
    GcTransPollAll();
}

void GcTravelDefault() {
    GcLoginState* login = GcGetLoginState();
    wchar_t character[GC_CHARACTER_NAME_CHARS];
    uint8_t characterId[GC_ID_BYTES];
    // Copies are needed because GcTravel writes to these same login-state fields: GcCopyName
    // clears the field first, so passing it as its own source would lose the name.
    StrCopy(character, login->characterName, GC_CHARACTER_NAME_CHARS);
    std::memcpy(characterId, login->characterId, GC_ID_BYTES);
    // Mode 11 has low bits other than 2, so this goes out as AUTH_SEND_TRAVEL, with a null id.
    GcTravel(11, 0, 0, login->territory, character, characterId, nullptr, 0);
}

// The friend is known by name here, so the id in the event stays zero.
void GcFriendRequest(const wchar_t* character, const wchar_t* friendName, uint32_t value) {
    CGcFriendTrans* trans = MemNewObject<CGcFriendTrans>(__FILE__, __LINE__, 22u, GC_EVENT_FRIEND);
    trans->m_value = value;
    GcCopyName(trans->m_character, character, GC_CHARACTER_NAME_CHARS);
    GcCopyName(trans->m_friendName, friendName, GC_CHARACTER_NAME_CHARS);
    trans->m_message = AUTH_SEND_FRIEND;
    CFields(&trans->m_fields).U32(value).Text(character, GC_CHARACTER_NAME_CHARS);
    CFields(&trans->m_fields).Text(friendName, GC_CHARACTER_NAME_CHARS);
    GcTransPollAll();
}

// The name is not sent; it is kept for the event, unless the server supplies one. The event's
// character field stays empty.
void GcFriendRequestById(const uint8_t* id, const wchar_t* name, uint32_t value) {
    ASSERT(id);
    CGcFriendTrans* trans = MemNewObject<CGcFriendTrans>(__FILE__, __LINE__, 22u, GC_EVENT_FRIEND);
    trans->m_value = value;
    std::memcpy(trans->m_id, id, GC_ID_BYTES);
    GcCopyName(trans->m_friendName, name, GC_CHARACTER_NAME_CHARS);
    trans->m_message = AUTH_SEND_FRIEND_BY_ID;
    CFields(&trans->m_fields).U32(value).Raw(id, GC_ID_BYTES);
    GcTransPollAll();
}

// Unlike the request by id, the query sends both the id and the name.
void GcFriendQuery(const uint8_t* id, const wchar_t* name) {
    ASSERT(id);
    CGcFriendTrans* trans = MemNewObject<CGcFriendTrans>(__FILE__, __LINE__, 24u, GC_EVENT_FRIEND_QUERY);
    std::memcpy(trans->m_id, id, GC_ID_BYTES);
    GcCopyName(trans->m_friendName, name, GC_CHARACTER_NAME_CHARS);
    trans->m_message = AUTH_SEND_FRIEND_QUERY;
    CFields(&trans->m_fields).Raw(id, GC_ID_BYTES).Text(name, GC_CHARACTER_NAME_CHARS);
    GcTransPollAll();
}

// The order matters: open requests are cancelled and polled first, then the logout word is sent
// while the link still counts as accepted, and only afterwards is the login state taken down.
void GcLogout() {
    GcTransCancelByCode(GC_CANCEL_ALL);
    GcTransPollAll();
    SendWord(AUTH_SEND_LOGOUT, 0);
    GcAuthSetNotAccepted();
    ClearCurrentCharacter();
    GcContactsClear();
    // Keeps preferences from being stored or read until a later login brings its own.
    GcGetLoginState()->authDataError = GC_PENDING;
    GcPostLoginState();
    GcCharactersClear();
}

// A number above 10 or equal to the current one is ignored. A new one is stored even when there is
// no link to send it on, so it still applies to the language tag of the next login.
void GcSetLanguage(uint32_t language) {
    GcLoginState* login = GcGetLoginState();
    if (language > GC_LANGUAGE_LAST || language == login->language)
        return;
    login->language = language;
    SendWord(GC_AUTH_SEND_LANGUAGE, language);
}

void GcSendLoginChoice(uint32_t value) {
    // Only the low byte is sent: 0x1FF goes out as 0xFF, and 256 as 0.
    SendWord(AUTH_SEND_LOGIN_CHOICE, value & 0xFF);
}

// Drops the send result; a caller that needs it uses GcSendChatForward.
void GcSendText(const wchar_t* text) {
    GcSendChatForward(text);
}

bool GcSendChatForward(const wchar_t* text) {
    CRecord record;
    // The field holds 255 characters: a longer text is cut, never refused.
    record.U32(AUTH_SEND_TEXT).Text(text, GC_TEXT_CHARS);
    return record.SendAuth();
}

// Also called by the login transaction, with 1, after a login without a character.
void GcSetPlayerStatus(uint32_t status) {
    SendWord(AUTH_SEND_PLAYER_STATUS, status);
}
