// The gadget client through its receive entries: definitions, the records of gadget agents made
// by the agent engine's create message, their states, names and views, speech pieces, and what
// the client drops of a server's mistakes. The views are recorded: what the client hands them.
#include "client/gadget/gadgetcli.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/agent/agent.h"
#include "client/agent/agentmsg.h"
#include "client/gadget/gadgetmsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// The text is copied because the broadcast message holds only a pointer. The separate null mark
// keeps a null text apart from an empty one, which would look the same in the string.
struct GadgetHeard {
    uint32_t msgId;
    uint32_t id;
    std::wstring text;
    bool null;
};

// Points at the running test's list and is null outside one, when the listener passes everything
// on.
std::vector<GadgetHeard>* s_gadgetHeard = nullptr;

// `name` as a literal, as the servers code names.
std::wstring Coded(const std::wstring& name) {
    // The pieces are joined at run time on purpose. In one literal, a name beginning with a
    // hexadecimal digit, such as the D of "Door", would be read as part of the escape before it.
    return L"\x108\x107" + name + L"\x1";
}

uint32_t GadgetListen(const FrameMsgHdr* hdr, void* data, void* result) {
    // Anything but the two texts goes to the default procedure, so the frame's other messages are
    // handled as usual.
    if (!s_gadgetHeard || (hdr->msgId != UI_MSG_GADGET_TEXT && hdr->msgId != UI_MSG_AGENT_SPEECH))
        return FrameDefProc(hdr, data, result);
    const GadgetText* text = static_cast<const GadgetText*>(data);
    s_gadgetHeard->push_back({hdr->msgId, text->id, text->text ? text->text : L"", !text->text});
    return 0;
}

// The gadget views' operations as the client called them, each with its arguments.
std::vector<std::string> s_viewCalls;

void RecordViewCall(const char* name, std::initializer_list<uint32_t> args) {
    // Gives one line per call, name first and arguments in decimal: a create for agent 100 of
    // definition 7 reads "AvGadgetCreate 100 7". State 0x21 therefore shows up as 33.
    std::string call = name;
    for (uint32_t arg : args)
        call += " " + std::to_string(arg);
    s_viewCalls.push_back(call);
}

// Entries stand in the member order of GadgetViewOps. The lambdas capture nothing, which is what
// lets them convert to plain function pointers.
const GadgetViewOps s_recordedViews = {
    [](uint32_t agent, uint32_t definition) { RecordViewCall("AvGadgetCreate", {agent, definition}); },
    [](uint32_t agent) { RecordViewCall("AvGadgetDestroy", {agent}); },
    [](uint32_t agent) { RecordViewCall("AvGadgetLaunch", {agent}); },
    [](uint32_t agent, uint32_t state) { RecordViewCall("AvGadgetPlayActivate", {agent, state}); },
    [](uint32_t agent, uint32_t state) { RecordViewCall("AvGadgetPlayIdle", {agent, state}); },
    [](uint32_t agent, uint32_t hidden) { RecordViewCall("AvGadgetSetHidden", {agent, hidden}); },
    [](uint32_t agent, uint32_t color) { RecordViewCall("AvGadgetSetTeamColor", {agent, color}); },
    [](uint32_t agent, uint32_t team) { RecordViewCall("AvGadgetSetParty", {agent, team}); },
};

uint32_t GadgetBits(float value) {
    uint32_t bits;
    // Message records are words, so a float travels as its bit pattern; 1.0 becomes 0x3F800000. A
    // conversion to an integer would store 1 instead.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class GadgetCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The context comes first because the gadget client keeps its definitions in it. Each test
        // gets a new one and so starts without definitions.
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        const float bounds[4] = {0, 0, 8192, 8192};
        AgentSetWorldBounds(bounds);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, GadgetListen, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_GADGET_TEXT);
        FrameSubscribe(m_listener, UI_MSG_AGENT_SPEECH);
        s_gadgetHeard = &m_heard;
        s_viewCalls.clear();
        // The views are swapped before any agent exists, so a test sees the calls from the very
        // first create.
        GadgetCliTestSetViews(&s_recordedViews);
    }
    void TearDown() override {
        GadgetCliTestSetViews(nullptr);
        // The list is a member of the fixture, so the listener must lose its pointer before the
        // fixture goes.
        s_gadgetHeard = nullptr;
        // Agents are cleared while the context is still set; the context itself is unset and
        // destroyed last.
        AgentClear(1);
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Dispatch(const MsgTables* tables, std::vector<uint32_t> words) {
        // Padded with zeros so that a handler can read fields the test left out. The list is taken
        // by value, which leaves the caller's words as they were.
        words.resize(512);
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            // The first field of a receive definition is compared with the message id in word 0.
            // An id that matches no entry fails the test instead of passing silently.
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    static void Receive(std::vector<uint32_t> words) { Dispatch(GadgetMsgGetTables(), words); }
    // Message `id` with the words `values` and the text `text` as its last field.
    static void ReceiveText(uint32_t id, std::vector<uint32_t> values, const std::wstring& text) {
        std::vector<uint32_t> record(512);
        record[0] = id;
        std::copy(values.begin(), values.end(), record.begin() + 1);
        // The text starts right after the values and is copied with its terminator. For message
        // 262 with four values it begins at word 5.
        std::memcpy(&record[1 + values.size()], text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        Dispatch(GadgetMsgGetTables(), record);
    }
    // The agent engine's create message for a gadget of `definition`, delivered.
    static void CreateGadget(uint32_t agent, uint32_t definition, uint32_t agentDef = KV_AGENTDEF_GADGET) {
        Dispatch(AgentMsgGetTables(),
                 {32, agent, definition, agentDef, 0, GadgetBits(100), GadgetBits(100), 0, GadgetBits(1), 0, 0,
                  GadgetBits(1), GadgetBits(1), GadgetBits(10), 0, GadgetBits(10), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 0});
        AgentAdvance(0);
    }
    static void RemoveAgent(uint32_t agent) {
        Dispatch(AgentMsgGetTables(), {33, agent});
        AgentAdvance(0);
    }
    // The view calls made, in order.
    static std::vector<std::string> ViewCalls() { return s_viewCalls; }

    std::vector<GadgetHeard> m_heard;
    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
};

}  // namespace

TEST_F(GadgetCli, ADefinitionGivesItsAgentsAViewAndNameUnlessMarked) {
    ReceiveText(262, {7, 1, 0, 2}, Coded(L"Lever"));
    ReceiveText(262, {8, 1, 0, 2}, Coded(L"Door"));
    // Marks definition 8 before its agent is created. The order matters, since an agent copies the
    // flags of its definition when it is made.
    Receive({263, 8});
    CreateGadget(100, 7);
    CreateGadget(101, 8);
    EXPECT_EQ(std::wstring(GadgetCliAgentGetName(100)), Coded(L"Lever"));
    EXPECT_EQ(std::wstring(GadgetCliAgentGetName(101)), Coded(L"Door"));
    Receive({268, 101});
    Receive({273, 101, 3});
    // The messages for agent 101 reach a gadget without a view: its state is stored, yet the
    // launch, colour and state leave no view call in the list below.
    Receive({276, 101, 0x21});
    EXPECT_EQ(GadgetCliAgentGetState(101), 0x21u);
    RemoveAgent(101);
    RemoveAgent(100);
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"AvGadgetCreate 100 7", "AvGadgetDestroy 100"}));
    // With the agent gone there is no record to name, although definition 7 still has its name.
    EXPECT_EQ(GadgetCliAgentGetName(100), nullptr);
}

TEST_F(GadgetCli, StatesOpenCloseAndHideTheView) {
    ReceiveText(262, {7, 1, 0, 2}, Coded(L"Gate"));
    CreateGadget(100, 7);
    // Drops the create call, so the list below holds only what the states and the launch caused.
    s_viewCalls.clear();
    Receive({276, 100, 0x01});
    // Going from 0x01 to 0x21 keeps the open bit, so the activation is played again, and only the
    // changed hidden bit adds a hide call. The step to 0x00 then plays idle and shows the view
    // again.
    Receive({276, 100, 0x21});
    Receive({276, 100, 0x00});
    Receive({268, 100});
    EXPECT_EQ(GadgetCliAgentGetState(100), 0u);
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"AvGadgetPlayActivate 100 1", "AvGadgetPlayActivate 100 33",
                                                      "AvGadgetSetHidden 100 1", "AvGadgetPlayIdle 100 0",
                                                      "AvGadgetSetHidden 100 0", "AvGadgetLaunch 100"}));
}

TEST_F(GadgetCli, AnEmptyNameKeepsThePreviousOne) {
    ReceiveText(262, {7, 1, 0, 2}, Coded(L"Chest"));
    // The empty name leaves "Chest" in place while the model and scale of the same message are
    // taken over.
    ReceiveText(262, {7, 5, 0, 9}, L"");
    EXPECT_EQ(std::wstring(GadgetCliGetDef(7)->name), Coded(L"Chest"));
    EXPECT_EQ(GadgetCliGetDef(7)->modelFileId, 5u);
    EXPECT_EQ(GadgetCliGetDef(7)->scale, 9u);
    CreateGadget(100, 7);
    ReceiveText(274, {100}, Coded(L"Old chest"));
    ReceiveText(274, {100}, L"");
    EXPECT_EQ(std::wstring(GadgetCliAgentGetName(100)), Coded(L"Old chest"));
    EXPECT_EQ(GadgetCliGetDef(3)->flags, 0u);  // grown, zeroed
    // Id 7 grew the table to 8 entries, so 7 is the last valid id and 8 is past the end.
    EXPECT_EQ(GadgetCliGetDef(8), nullptr);
}

// The names end up decoded on plates and labels, where a plain name would be a fatal decode.
TEST_F(GadgetCli, ANameThatDoesNotDecodeIsIgnoredAndLogged) {
    ReceiveText(262, {7, 1, 0, 2}, Coded(L"Chest"));
    CreateGadget(100, 7);
    ReceiveText(274, {100}, Coded(L"Old chest"));
    CTestLogCapture log;
    ReceiveText(262, {7, 5, 0, 9}, L"Chest");
    ReceiveText(274, {100}, L"Old chest");
    EXPECT_EQ(std::wstring(GadgetCliGetDef(7)->name), Coded(L"Chest"));
    EXPECT_EQ(GadgetCliGetDef(7)->modelFileId, 5u) << "the rest of the definition holds";
    EXPECT_EQ(std::wstring(GadgetCliAgentGetName(100)), Coded(L"Old chest"));
    // One line for each refused name, the definition's and the agent's. The capture starts after
    // the accepted messages, so only these two are counted.
    ASSERT_EQ(log.Lines().size(), 2u);
    for (const std::wstring& line : log.Lines())
        EXPECT_NE(line.find(L"coded name"), std::wstring::npos) << line;
}

TEST_F(GadgetCli, SpeechPiecesMakeOneTextAndNothingCollectedIsNull) {
    ReceiveText(266, {}, L"One, ");
    ReceiveText(266, {}, L"two, ");
    ReceiveText(266, {}, L"three.");
    Receive({267, 44});
    // A second publish with no pieces in between shows that the first one emptied the buffer: the
    // text is null, not a repeat.
    Receive({267, 45});
    ReceiveText(264, {46}, L"Press");
    ASSERT_EQ(m_heard.size(), 3u);
    EXPECT_EQ(m_heard[0].msgId, UI_MSG_AGENT_SPEECH);
    EXPECT_EQ(m_heard[0].id, 44u);
    EXPECT_EQ(m_heard[0].text, L"One, two, three.");
    EXPECT_TRUE(m_heard[1].null);
    EXPECT_EQ(m_heard[2].msgId, UI_MSG_GADGET_TEXT);
    EXPECT_EQ(m_heard[2].text, L"Press");
}

TEST_F(GadgetCli, WhatTheServerGetsWrongIsDropped) {
    CTestLogCapture log;
    Receive({263, GADGET_DEFS_MAX});
    Receive({276, 0, 1});
    Receive({276, 70000, 1});
    CreateGadget(100, 50);  // no such definition: no view
    Receive({276, 100, 1});
    CreateGadget(101, 0, KV_AGENTDEF_GADGET_PLAIN);
    Receive({276, 101, 1});
    // Agent 100 has no view, so the call returns before the team is looked at and logs nothing
    // about it.
    Receive({275, 100, 9});
    Receive({269, 1, 3, 1});    // no map
    Receive({269, 1, 26, 1});   // no such animation
    Receive({270, 1, 0});
    // The state of an agent without a view is still kept, whereas the plain agent 101 has no
    // record and reads as 0.
    EXPECT_EQ(GadgetCliAgentGetState(100), 1u);
    EXPECT_EQ(GadgetCliAgentGetState(101), 0u);
    EXPECT_TRUE(ViewCalls().empty());
    uint32_t warned = 0;
    for (const std::wstring& line : log.Lines())
        warned += line.find(L"out of range") != std::wstring::npos || line.find(L"dropped") != std::wstring::npos ||
                  line.find(L"unknown definition") != std::wstring::npos;
    // Three of the six come from the gadget client itself: the unknown definition 50, and the
    // animation and the colour dropped for want of a map. Animation 26 is past the table's last
    // index, 25, and the client returns on it without a line.
    EXPECT_EQ(warned, 6u);
}

TEST_F(GadgetCli, MutatedMessagesDoNoHarm) {
    ReceiveText(262, {7, 1, 0, 2}, Coded(L"Gate"));
    CreateGadget(100, 7);
    std::vector<std::string> samples;
    for (std::vector<uint32_t> words : std::vector<std::vector<uint32_t>>{
             {262, 7, 1, 1, 2, 'A', 0}, {266, 'x', 'y', 0}, {267, 3}, {268, 100}, {273, 100, 2}, {274, 100, 'N', 0},
             {275, 100, 1}, {276, 100, 0x21}, {263, 9}, {264, 1, 'z', 0}}) {
        // Every sample is brought to 80 words, so mutations can also hit the zero words behind the
        // short messages.
        words.resize(80);
        samples.emplace_back(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    }
    TestFuzz(samples, 185, 600, [&](const uint8_t* data, size_t bytes) {
        std::vector<uint32_t> words(512);
        std::memcpy(words.data(), data, std::min(bytes, words.size() * 4));
        // Maps any first word to one of the 15 ids from 262 to 276, so each round finds a receive
        // entry. An unchanged 262 becomes 269, as 262 modulo 15 is 7.
        words[0] = 262 + words[0] % 15;
        // Texts end within their fields, as the decoder leaves them.
        for (size_t i = 1; i < words.size(); ++i)
            words[i] &= words[0] == 262 || words[0] == 263 ? 0x1FFFF : 0xFFFFFFFF;
        // Zero words at fixed places end a text that mutation left without a terminator.
        words[40] = words[80] = words[150] = 0;
        CTestLogCapture log;
        Receive(words);
        // Emptied each round so the heard texts do not pile up. Beyond the dispatch result nothing
        // is compared: the test holds if every message is survived.
        m_heard.clear();
    });
}
