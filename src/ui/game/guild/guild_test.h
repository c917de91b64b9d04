// For the guild pages' tests: a property context with a frame root and a content archive for the
// controls' art and forms, the guild client fed with game-server records, a host that plays the
// guild window's part for transactions (it owns the manager and completes the results) unless the
// test opens the window itself, the chat lines, message dialogs and journeys the player is shown,
// and forms the tests write for the layout pass.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/comm/commcli.h"
#include "client/download/dnarchive_test.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildmsg.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlframelist_test.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frform.h"
#include "testkit/linuxpure.h"
#include "ui/game/guild/guildcontext.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/uictlskins.h"
#include "ui/uitravel.h"

// `text` as a record's text field of `chars` characters: two UTF-16 units a word.
inline std::vector<uint32_t> GuildTestText(const std::wstring& text, uint32_t chars) {
    std::vector<uint32_t> words(chars / 2);
    for (size_t i = 0; i < text.size() && i + 1 < chars; ++i)
        words[i / 2] |= uint32_t(uint16_t(text[i])) << (16 * (i % 2));
    return words;
}

// The receive entry of `tables` for `words` (a record as it stands in memory, id first).
inline void GuildTestDispatch(const MsgTables* tables, std::vector<uint32_t> words) {
    words.resize(1024);
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            tables->recvDefs[i].dispatch(words.data(), nullptr);
            return;
        }
    }
    ADD_FAILURE() << "no receive entry " << words[0];
}

inline void GuildTestReceive(std::vector<uint32_t> words) {
    GuildTestDispatch(GuildMsgGetTables(), std::move(words));
}

// The codes of the items of frame list `list`, in order.
inline std::vector<uint32_t> GuildTestItemCodes(uint32_t list) {
    return CtlTestFrameListCodes(list);
}

// Loads the forms of `sections`, a form file's text ("[Name]", "DefSize=...", a line per child), as
// the program loads its UTF-16 form files.
inline void GuildTestLoadForms(const std::string& sections) {
    LinuxResult utf16 = LinuxRunPure({"libc-bin"}, "iconv -f UTF-8 -t UTF-16LE", "\xEF\xBB\xBF" + sections);
    ASSERT_EQ(utf16.exitCode, 0) << utf16.err;
    std::wstring path = TestScratchFile(L"guildforms.ini");
    TestWriteFile(path, utf16.out);
    FrameLoadFormFile(path.c_str());
}

// What the host saw: chat lines of the guild channel, and the journeys asked for: the key of an
// instance to travel to, or an empty key for leaving the instance.
struct GuildTestShown {
    std::vector<std::wstring> chat;
    std::vector<std::vector<uint8_t>> journeys;
};

inline GuildTestShown*& GuildTestShownNow() {
    static GuildTestShown* s_shown = nullptr;
    return s_shown;
}

// Create parameter: whether the host owns the transaction manager.
inline uint32_t GuildTestHostProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        if (*static_cast<void* const*>(data)) {
            GuildTransMgrCreate();
            FrameSetUserData(hdr->frameId, 1);
        }
        break;
    case FRAME_MSG_DESTROY:
        if (FrameGetUserData(hdr->frameId))
            GuildTransMgrDestroy();
        break;
    case UI_MSG_GUILD_TRANSACTION_RESULT: {
        const uint32_t* words = static_cast<const uint32_t*>(data);
        GuildTransMgrComplete(words[0], words[1]);
        return 0;
    }
    case UI_MSG_CHAT_PRINT:
        if (GuildTestShownNow())
            GuildTestShownNow()->chat.push_back(static_cast<const CommChatPrint*>(data)->text);
        return 0;
    case UI_MSG_TRAVEL_TO_INSTANCE:
    case UI_MSG_TRAVEL_LEAVE_INSTANCE: {
        const uint8_t* key = hdr->msgId == UI_MSG_TRAVEL_TO_INSTANCE ? static_cast<const uint8_t*>(data) : nullptr;
        if (GuildTestShownNow())
            GuildTestShownNow()->journeys.emplace_back(key, key ? key + UI_TRAVEL_KEY_BYTES : key);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

class GuildUiTest : public ::testing::Test {
protected:
    static const uint32_t OWN_GUILD = 5;
    static const uint32_t OWN_GUID = 0x05050505;
    static const uint32_t MAP = 30;
    static const uint32_t GOLD_OWNER = 7;

    void SetUp() override {
        m_archive.emplace(L"guild.dat");
        PrefTestInitializeOnce();
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        m_maps[MAP].world = 2;
        ConstMissionTestSetClientData(m_maps.data());
        IMissionCliGetContext()->mapId = MAP;
        GuildContextCreate();
        m_host = FrameCreate(0, 0, 0, GuildTestHostProc, reinterpret_cast<void*>(uintptr_t(HostOwnsTransactions())),
                             nullptr);
        if (HostOwnsTransactions())
            FrameSubscribe(m_host, UI_MSG_GUILD_TRANSACTION_RESULT);
        for (uint32_t msgId : {UI_MSG_CHAT_PRINT, UI_MSG_TRAVEL_TO_INSTANCE, UI_MSG_TRAVEL_LEAVE_INSTANCE})
            FrameSubscribe(m_host, msgId);
        GuildTestShownNow() = &m_shown;
    }
    void TearDown() override {
        GuildTestShownNow() = nullptr;
        FrameDestroy(m_host);
        GuildContextDestroy();
        IMissionCliGetContext()->mapId = MISSIONS;
        ConstMissionTestSetClientData(nullptr);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_archive.reset();
    }

    // The guild window owns the transactions itself: a test that opens it answers false.
    virtual bool HostOwnsTransactions() const { return true; }

    // A record of guild `guild` named `name` whose guid's words are all `guidWord`.
    static void GuildRecord(uint32_t guild, uint32_t guidWord, const std::wstring& name, uint32_t level) {
        std::vector<uint32_t> record = {287, guild, guidWord, guidWord, guidWord, guidWord};
        for (auto words : {GuildTestText(name, GUILD_NAME_CHARS), GuildTestText(L"TAG", GUILD_TAG_CHARS)})
            record.insert(record.end(), words.begin(), words.end());
        record.insert(record.end(), {level, 1, 2, 3, 4, 5, 6, 7, 1, 0, 0});
        GuildTestReceive(record);
    }
    // The own guild of `level` with the local player, the character "Me", of `rank`.
    static void OwnGuild(uint32_t rank, uint32_t level = 40) {
        StrCopy(IMissionCliGetContext()->characterName, L"Me", MISSION_CHARACTER_NAME_CHARS);
        GuildRecord(OWN_GUILD, OWN_GUID, L"Own Guild", level);
        GuildTestReceive({279, OWN_GUILD, OWN_GUID, OWN_GUID, OWN_GUID, OWN_GUID, rank});
    }
    // Guild `guild` in the own guild's alliance with `relation`, since the packed date `date`.
    static void Allied(uint32_t guild, uint32_t guidWord, uint32_t relation, uint32_t date = 1) {
        GuildTestReceive({277, guild, guidWord, guidWord, guidWord, guidWord, relation, date});
    }
    static void Rank(uint32_t rank) { GuildTestReceive({284, rank}); }
    // An invitation of `kind` from the guild `name` whose guid's words are all `guidWord`.
    static void Invite(uint32_t guidWord, const std::wstring& name, uint32_t kind, uint32_t elapsedMinutes = 0) {
        std::vector<uint32_t> record = {290, guidWord, guidWord, guidWord, guidWord};
        for (auto words : {GuildTestText(name, GUILD_NAME_CHARS), GuildTestText(L"TAG", GUILD_TAG_CHARS),
                           GuildTestText(L"Inviter", GUILD_MEMBER_NAME_CHARS)})
            record.insert(record.end(), words.begin(), words.end());
        record.insert(record.end(), {0, elapsedMinutes, kind});
        GuildTestReceive(record);
    }
    // The invitation of `kind` from the guild `name` whose guid's words are all `guidWord` ended.
    static void InviteEnded(uint32_t guidWord, uint32_t kind) {
        GuildTestReceive({291, guidWord, guidWord, guidWord, guidWord, kind});
    }
    // The player inventory with `carried` gold: the server takes what it held and adds `carried`.
    static void Gold(uint32_t carried) {
        GuildTestDispatch(ItemMsgGetTables(), {323, GOLD_OWNER, 0});
        GuildTestDispatch(ItemMsgGetTables(), {334, GOLD_OWNER, uint32_t(ItemCliGetGold())});
        GuildTestDispatch(ItemMsgGetTables(), {319, GOLD_OWNER, carried});
    }
    void World(uint32_t world) { m_maps[MAP].world = world; }
    void MapKind(uint32_t kind) { m_maps[MAP].kind = kind; }
    // A member `name` (also its character's name) of `status`, online state, offline minutes and note.
    static void Member(const std::wstring& name, uint32_t status, uint32_t online, uint32_t offlineMinutes = 0,
                       const std::wstring& note = L"") {
        std::vector<uint32_t> record = {294};
        for (auto words : {GuildTestText(name, GUILD_MEMBER_NAME_CHARS), GuildTestText(name, GUILD_MEMBER_NAME_CHARS),
                           GuildTestText(L"", GUILD_MEMBER_NAME_CHARS), GuildTestText(note, GUILD_TEXT_CHARS)})
            record.insert(record.end(), words.begin(), words.end());
        record.insert(record.end(), {0, offlineMinutes, 0, online, status});
        GuildTestReceive(record);
    }
    // The member `name` changes its online state, respectively its status.
    static void MemberOnline(const std::wstring& name, uint32_t online, uint32_t offlineMinutes = 0) {
        GuildTestReceive({299, offlineMinutes, online});
        MemberApply(name);
    }
    static void MemberStatus(const std::wstring& name, uint32_t status) {
        GuildTestReceive({300, status});
        MemberApply(name);
    }
    static void MemberLeft(const std::wstring& name) { NameRecord(295, name); }
    static void MemberApply(const std::wstring& name) { NameRecord(297, name); }
    static void NameRecord(uint32_t id, const std::wstring& name) {
        std::vector<uint32_t> record = {id};
        std::vector<uint32_t> words = GuildTestText(name, GUILD_MEMBER_NAME_CHARS);
        record.insert(record.end(), words.begin(), words.end());
        GuildTestReceive(record);
    }
    // The server's result for transaction `id`.
    static void Result(uint32_t id, uint32_t code) { GuildTestReceive({305, id, code}); }

    // The message dialogs open under the root, oldest first, by their coded texts.
    std::vector<std::wstring> Dialogs() const {
        std::vector<std::wstring> texts;
        for (uint32_t frame : TestDialogFrames()) {
            TArray<wchar_t> text;
            CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(frame, 0), DLGMSG_CHILD_TEXT)), &text);
            texts.push_back(text.Count() ? std::wstring(text.Ptr()) : std::wstring());
        }
        return texts;
    }
    void CloseDialogs() const {
        for (uint32_t frame : TestDialogFrames())
            FrameDestroy(frame);
    }

    GuildTestShown m_shown;
    uint32_t m_host = 0;

private:
    std::vector<uint32_t> TestDialogFrames() const {
        std::vector<uint32_t> frames;
        uint32_t root = FrameGetParent(m_host);
        for (uint32_t frame = FrameGetRelative(root, FRAME_REL_FIRST_CHILD, 0); frame;
             frame = FrameGetRelative(root, FRAME_REL_NEXT_SIBLING, frame)) {
            uint32_t box = FrameGetChild(frame, 0);
            if (box && FrameHasClass(box, UiCtlMsgBoxProc))
                frames.push_back(frame);
        }
        return frames;
    }

    std::vector<ConstMissionClientData> m_maps;
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
};

// The guild pages' world inside the program that a run against the loopback game server starts:
// `Run` makes it, runs the script's body and gives the program its own property context back.
class GuildPeerWorld : public GuildUiTest {
public:
    using GuildUiTest::Invite;
    using GuildUiTest::OwnGuild;

    void TestBody() override {}
    void Run(void (*body)()) {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        SetUp();
        body();
        TearDown();
        PropContextSet(program);
    }
};
