/*
 * Drives the text-services client from both ends: as the game, through the Ctf calls, and as the
 * framework, through the COM interfaces of its store and sink. The first test tries the real
 * framework, while the CtfStoreTest ones work with fake sinks, ranges, views and UI elements.
 * Locked runs a body under a store lock, and TakeRecords hands over and empties what the client
 * has posted, so tests also call it to drop older records before the step they measure. The fakes
 * count references; a count back at 1 means that the client let go.
 */
#include "base/os/win32/osctf.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/osctf_test.h"
#include "testkit/fuzz.h"

// Wine's text-services framework may or may not run headless; either way the client answers and
// leaves nothing behind, and the calls after a refused start do nothing.
TEST(CtfClientTest, InitAnswersWhetherTheFrameworkRunsHere) {
    HWND window = CreateWindowExW(0, L"STATIC", L"ctf", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    bool started = CtfInit();
    std::printf("text services framework %s here\n", started ? "started" : "did not start");
    CtfAttachWindow(window);
    CtfEnable();
    CtfSetText(L"abc", 3);
    CtfSetSelection(1, 3, 1);
    CtfTerminateComposition();
    // No text service claims keys on a plain layout, and without the framework OfferKey has no
    // keystroke manager; either way the key is not eaten.
    EXPECT_FALSE(CtfKeyDown('A', 0x1E0001));
    MSG msg;
    // The count ends the loop even when messages keep coming.
    for (int i = 0; i < 100 && CtfPeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageW(&msg);
    CtfDisable();
    CtfShutdown();
    DestroyWindow(window);
    // Shutdown only drops what is posted after it began, so a record queued by CtfEnable is still
    // there to be taken.
    std::vector<Record> records = TakeRecords();
    if (!started) {
        EXPECT_TRUE(records.empty());
        return;
    }
    // Enabling reports the state of the keyboard, a plain US layout here.
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].message, CTF_MSG_RECORD);
    EXPECT_EQ(records[0].Msg().type, OS_MSG_IME_STATE);
    EXPECT_EQ(records[0].Msg().x, 1);
    EXPECT_EQ(records[0].Msg().code, 0u);
    EXPECT_EQ(records[0].Msg().flag, uint32_t(IME_LANG_NONE));
}

// --- Sink and locks ---

TEST_F(CtfStoreTest, AdviseSinkTakesOneSinkAndUpdatesItsMask) {
    FakeStoreSink other;
    EXPECT_EQ(store->AdviseSink(IID_ITfTextEditSink, &other, 0), E_INVALIDARG);
    // This sink is advised already, so advising it again only changes its mask; a different sink
    // is refused while it holds the place.
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &sink, TS_AS_TEXT_CHANGE), S_OK);
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &other, TS_AS_ALL_SINKS), HRESULT(0x80040201));
    EXPECT_EQ(store->UnadviseSink(&other), CONNECT_E_NOCONNECTION);
    // Neither the refused advise nor the failed unadvise may leave a reference on the other sink.
    EXPECT_EQ(other.refs, 1u);
    EXPECT_EQ(store->UnadviseSink(&sink), S_OK);
    EXPECT_EQ(sink.refs, 1u);
    HRESULT session = S_OK;
    // With no sink there is nobody to grant the lock to, so the call itself fails.
    EXPECT_EQ(store->RequestLock(TS_LF_READ, &session), E_UNEXPECTED);
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &other, TS_AS_ALL_SINKS), S_OK);
    EXPECT_EQ(store->UnadviseSink(&other), S_OK);
    EXPECT_EQ(other.refs, 1u);
    // Leaves the store with the fixture's sink advised again.
    EXPECT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &sink, TS_AS_ALL_SINKS), S_OK);
}

TEST_F(CtfStoreTest, WriteLockAskedDuringReadLockIsGrantedRightAfterIt) {
    std::vector<HRESULT> answers;
    std::vector<HRESULT> results;
    sink.onGrant = [&](DWORD flags) {
        // The handler also runs for the write lock that is granted later, and must not ask again
        // from there.
        if (flags != TS_LF_READ)
            return;
        HRESULT session = S_OK;
        // A write lock wanted at once cannot be had inside a read lock, so `session` says
        // TS_E_SYNCHRONOUS; one that may wait is put off with TS_S_ASYNC. Both calls still answer
        // S_OK, because the refusal travels in `session`. The third request, for another read
        // lock, fails as a call.
        results.push_back(store->RequestLock(TS_LF_READWRITE | TS_LF_SYNC, &session));
        answers.push_back(session);
        results.push_back(store->RequestLock(TS_LF_READWRITE, &session));
        answers.push_back(session);
        results.push_back(store->RequestLock(TS_LF_READ, &session));
        EXPECT_EQ(sink.grants.size(), 1u) << "nothing is granted inside a lock";
    };
    HRESULT session = E_FAIL;
    ASSERT_EQ(store->RequestLock(TS_LF_READ, &session), S_OK);
    EXPECT_EQ(session, S_OK);
    EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_OK, E_FAIL}));
    EXPECT_EQ(answers, (std::vector<HRESULT>{TS_E_SYNCHRONOUS, TS_S_ASYNC}));
    // One outer request led to two grants: the delayed write lock was given before RequestLock
    // returned.
    EXPECT_EQ(sink.grants, (std::vector<DWORD>{TS_LF_READ, TS_LF_READWRITE}));
    // The handler refers to locals of this test and must not outlive them.
    sink.onGrant = nullptr;
}

TEST_F(CtfStoreTest, CallsWithoutTheLockTheyNeedFailWithNoLock) {
    CtfSetText(L"hello", 5);
    WCHAR buffer[8];
    ULONG chars = 0;
    ULONG runs = 0;
    LONG next = 0;
    LONG start = 0;
    LONG end = 0;
    TS_SELECTION_ACP selection = {1, 2, {TS_AE_END, FALSE}};
    ULONG fetched = 0;
    IDataObject* data = nullptr;
    RECT rect;
    BOOL clipped;
    // Each call runs twice, first without a lock and then under a read lock. Under the read lock
    // any answer but TS_E_NOLOCK passes, for the writing calls too, since their arguments are not
    // the point here.
    struct {
        const char* name;
        std::function<HRESULT()> call;
    } cases[] = {
        {"GetSelection", [&] { return store->GetSelection(0, 1, &selection, &fetched); }},
        {"GetText", [&] { return store->GetText(0, -1, buffer, 8, &chars, nullptr, 0, &runs, &next); }},
        {"GetFormattedText", [&] { return store->GetFormattedText(0, 2, &data); }},
        {"GetTextExt", [&] { return store->GetTextExt(0, 0, 1, &rect, &clipped); }},
        {"SetSelection", [&] { return store->SetSelection(1, &selection); }},
        {"SetText", [&] { return store->SetText(0, 0, 1, L"x", 1, nullptr); }},
        {"InsertTextAtSelection",
         [&] { return store->InsertTextAtSelection(TS_IAS_QUERYONLY, nullptr, 0, &start, &end, nullptr); }},
        {"GetEndACP", [&] { return store->GetEndACP(&end); }},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.call(), TS_E_NOLOCK) << c.name;
        Locked(TS_LF_READ, [&] { EXPECT_NE(c.call(), TS_E_NOLOCK) << c.name << " under a read lock"; });
        // GetFormattedText hands out an object with a reference; it is released and cleared before
        // the next case looks at `data`.
        if (data)
            data->Release();
        data = nullptr;
    }
}

TEST_F(CtfStoreTest, ClientWritesWaitForNoLockAndReportTheLayoutAfterwards) {
    CtfSetText(L"abc", 3);
    // Outside a lock, the client's own write reports the new layout at once.
    EXPECT_EQ(sink.layoutChanges.size(), 1u);
    EXPECT_EQ(sink.layoutChanges[0].first, TS_LC_CHANGE);
    EXPECT_EQ(sink.layoutChanges[0].second, 0u);
    Locked(TS_LF_READWRITE, [&] {
        CtfSetText(L"ignored", 7);
        CtfSetSelection(0, 0, 0);
    });
    // The two calls made inside the lock were dropped, not put off: the text is the same after the
    // lock has ended.
    EXPECT_EQ(ReadAll(), L"abc");
    // The bounds come in reverse, 3 and 1, and are put in order as 1..3; the caret at 1 makes the
    // start the active end.
    CtfSetSelection(1, 3, 1);
    TS_SELECTION_ACP selection = Selection();
    EXPECT_EQ(selection.acpStart, 1);
    EXPECT_EQ(selection.acpEnd, 3);
    EXPECT_EQ(selection.style.ase, TS_AE_START);
    // A write under the framework's lock reports its layout once the lock ends.
    Locked(TS_LF_READWRITE, [&] {
        LONG start, end;
        EXPECT_EQ(store->InsertTextAtSelection(TS_IAS_NOQUERY, L"Z", 1, &start, &end, nullptr), S_OK);
        // Still the single change from the first CtfSetText: the dropped calls and the new
        // selection reported none.
        EXPECT_EQ(sink.layoutChanges.size(), 1u);
    });
    EXPECT_EQ(sink.layoutChanges.size(), 2u);
    // The selection 1..3 covered "bc", which the "Z" replaced.
    EXPECT_EQ(ReadAll(), L"aZ");
}

// --- Text operations ---

TEST_F(CtfStoreTest, InsertTextAtSelectionQueriesReplacesOrRefuses) {
    CtfSetText(L"hello world", 11);
    CtfSetSelection(5, 0, 5);
    // `start` and `end` are preset to -1, so a -1 in the table shows that a refused call wrote
    // neither. The query case answers the selected range 0..5 and leaves its text argument unused.
    struct {
        DWORD flags;
        const wchar_t* text;
        ULONG chars;
        HRESULT result;
        LONG start, end;
        const wchar_t* after;
        LONG selStart, selEnd;
    } cases[] = {
        {TS_IAS_QUERYONLY, L"ignored", 7, S_OK, 0, 5, L"hello world", 0, 5},
        {TS_IAS_QUERYONLY | TS_IAS_NOQUERY, L"x", 1, E_INVALIDARG, -1, -1, L"hello world", 0, 5},
        {TS_IAS_NOQUERY, nullptr, 0, E_INVALIDARG, -1, -1, L"hello world", 0, 5},
        {0, nullptr, 3, E_INVALIDARG, -1, -1, L"hello world", 0, 5},
        {0, L"Howdy", 5, S_OK, 0, 5, L"Howdy world", 0, 5},
        {TS_IAS_NOQUERY, L"Hi", 2, S_OK, 0, 2, L"Hi world", 0, 2},
    };
    // The cases build on one another: "Howdy" takes the place of "hello", then "Hi" that of
    // "Howdy". The selection ends up around what was inserted, so its end moves from 5 to 2 in the
    // last case.
    for (auto& c : cases) {
        LONG start = -1;
        LONG end = -1;
        TS_TEXTCHANGE change = {};
        Locked(TS_LF_READWRITE, [&] {
            EXPECT_EQ(store->InsertTextAtSelection(c.flags, c.text, c.chars, &start, &end, &change), c.result)
                << c.flags;
        });
        EXPECT_EQ(start, c.start) << c.flags;
        EXPECT_EQ(end, c.end) << c.flags;
        EXPECT_EQ(ReadAll(), c.after);
        TS_SELECTION_ACP selection = Selection();
        EXPECT_EQ(selection.acpStart, c.selStart);
        EXPECT_EQ(selection.acpEnd, c.selEnd);
        CtfSetSelection(5, 0, 5);  // the next case replaces the first five characters again
    }
}

TEST_F(CtfStoreTest, SetSelectionClampsAndPostsTheSelectionRecord) {
    CtfSetText(L"hello", 5);
    TakeRecords();
    // The bounds are clamped to the five characters: 2..99 becomes 2..5, and -4..3 becomes 0..3.
    // The caret is at the end that `ase` names. The interim selection in the last case reads back
    // as TS_AE_NONE, with its caret at the end, 4.
    struct {
        TS_SELECTION_ACP in;
        LONG start, end;
        int32_t caret;
        TsActiveSelEnd ase;
    } cases[] = {
        {{2, 99, {TS_AE_START, FALSE}}, 2, 5, 2, TS_AE_START},
        {{-4, 3, {TS_AE_END, FALSE}}, 0, 3, 3, TS_AE_END},
        {{1, 4, {TS_AE_START, TRUE}}, 1, 4, 4, TS_AE_NONE},
    };
    for (auto& c : cases) {
        Locked(TS_LF_READWRITE, [&] { EXPECT_EQ(store->SetSelection(1, &c.in), S_OK); });
        TS_SELECTION_ACP out = Selection();
        EXPECT_EQ(out.acpStart, c.start);
        EXPECT_EQ(out.acpEnd, c.end);
        EXPECT_EQ(out.style.ase, c.ase);
        std::vector<Record> records = TakeRecords();
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].message, CTF_MSG_RECORD);
        const OsMsg& msg = records[0].Msg();
        EXPECT_EQ(msg.type, OS_MSG_IME_SELECTION);
        // The record carries the caret in x and the clamped bounds in code and flag.
        EXPECT_EQ(msg.x, c.caret);
        EXPECT_EQ(msg.code, uint32_t(c.start));
        EXPECT_EQ(msg.flag, uint32_t(c.end));
        EXPECT_EQ(msg.data, nullptr);
    }
    TS_SELECTION_ACP two[2] = {};
    // The store has one selection, so a call that brings two is refused whole.
    Locked(TS_LF_READWRITE, [&] { EXPECT_EQ(store->SetSelection(2, two), E_INVALIDARG); });
}

TEST_F(CtfStoreTest, GetTextCutsToCapacityAndRefusesPositionsPastTheEnd) {
    CtfSetText(L"abcdef", 6);
    Locked(TS_LF_READ, [&] {
        // An end of -1 stands for the end of the text. With room for 3, reading from 1 gives "bcd"
        // and 4 as the position to go on from. Position 6 is the end itself and reads as empty
        // text, whereas 7, a negative start and a start behind its end are refused.
        struct {
            LONG start, end;
            ULONG capacity;
            HRESULT result;
            const wchar_t* text;
            LONG next;
        } cases[] = {
            {0, -1, 16, S_OK, L"abcdef", 6}, {2, 4, 16, S_OK, L"cd", 4},     {1, -1, 3, S_OK, L"bcd", 4},
            {6, -1, 16, S_OK, L"", 6},       {7, -1, 16, TS_E_INVALIDPOS, L"", 0}, {0, 7, 16, TS_E_INVALIDPOS, L"", 0},
            {-1, 2, 16, TS_E_INVALIDPOS, L"", 0}, {4, 2, 16, TS_E_INVALIDPOS, L"", 0},
        };
        for (auto& c : cases) {
            WCHAR buffer[16] = {};
            ULONG chars = 0;
            TS_RUNINFO run = {};
            ULONG runs = 0;
            LONG next = 0;
            ASSERT_EQ(store->GetText(c.start, c.end, buffer, c.capacity, &chars, &run, 1, &runs, &next), c.result)
                << c.start << ".." << c.end;
            // The outputs of a refused call are not looked at.
            if (c.result != S_OK)
                continue;
            EXPECT_EQ(std::wstring(buffer, chars), c.text);
            // One plain run covers whatever was returned; empty text also gives a run, of length
            // 0.
            EXPECT_EQ(runs, 1u);
            EXPECT_EQ(run.uCount, chars);
            EXPECT_EQ(run.type, TS_RT_PLAIN);
            EXPECT_EQ(next, c.next);
        }
        LONG end = 0;
        EXPECT_EQ(store->GetEndACP(&end), S_OK);
        EXPECT_EQ(end, 6);
    });
}

TEST_F(CtfStoreTest, ExtentsAreTheTextRectangleOnTheScreenClippedToTheClientArea) {
    // The text rectangle is set in client coordinates but reported in screen ones, so the expected
    // values add the position of the client area.
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    RECT inside = {10, 20, 110, 40};
    CtfSetTextRect(inside);
    Locked(TS_LF_READ, [&] {
        RECT rect;
        BOOL clipped = TRUE;
        ASSERT_EQ(store->GetTextExt(0, 0, 1, &rect, &clipped), S_OK);
        EXPECT_FALSE(clipped);
        EXPECT_EQ(rect.left, origin.x + 10);
        EXPECT_EQ(rect.bottom, origin.y + 40);
        // The client area is 320 wide, so 300..400 is cut to 300..320 and reported as clipped.
        // Unlike the text and the selection, the rectangle can be changed while a lock is held.
        CtfSetTextRect({300, 20, 400, 40});
        ASSERT_EQ(store->GetTextExt(0, 0, 1, &rect, &clipped), S_OK);
        EXPECT_TRUE(clipped);
        EXPECT_EQ(rect.left, origin.x + 300);
        EXPECT_EQ(rect.right, origin.x + 320);
    });
    RECT screen;
    // Called without a lock, as GetWnd is below: neither depends on the text.
    ASSERT_EQ(store->GetScreenExt(0, &screen), S_OK);
    EXPECT_EQ(screen.left, origin.x);
    EXPECT_EQ(screen.right - screen.left, 320);
    HWND got = nullptr;
    EXPECT_EQ(store->GetWnd(0, &got), S_OK);
    EXPECT_EQ(got, window);
}

TEST_F(CtfStoreTest, RequestedAttributesComeBackOnceWithValueOrDefault) {
    // Vertical is asked for before orientation, but the answers come in the store's own order.
    // GUID_NULL is no attribute it supports, which leaves two answers for three questions.
    TS_ATTRID asked[] = {CTF_ATTR_VERTICAL, CTF_ATTR_ORIENTATION, GUID_NULL};
    EXPECT_EQ(store->RequestSupportedAttrs(0, 3, asked), S_OK);
    TS_ATTRVAL values[4] = {};
    ULONG fetched = 0;
    ASSERT_EQ(store->RetrieveRequestedAttrs(4, values, &fetched), S_OK);
    ASSERT_EQ(fetched, 2u);
    EXPECT_TRUE(IsEqualGUID(values[0].idAttr, CTF_ATTR_ORIENTATION));
    EXPECT_EQ(values[0].varValue.vt, VT_I4);
    EXPECT_TRUE(IsEqualGUID(values[1].idAttr, CTF_ATTR_VERTICAL));
    EXPECT_EQ(values[1].varValue.vt, VT_BOOL);
    EXPECT_EQ(values[1].varValue.boolVal, VARIANT_FALSE);
    // The first retrieval used the request up, so a second one finds nothing.
    ASSERT_EQ(store->RetrieveRequestedAttrs(4, values, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(store->RequestAttrsAtPosition(1, 1, asked, 0), E_INVALIDARG) << "past the empty text";
}

// --- Compositions ---

TEST_F(CtfStoreTest, CompositionRecordsFollowStartUpdatePartialCommitAndEnd) {
    CtfSetText(L"ab", 2);
    CtfSetSelection(2, 2, 2);
    TakeRecords();
    // An empty range at 2, behind "ab", where the composition starts.
    FakeRange range(2, 0);
    FakeView view(&range);
    BOOL ok = FALSE;
    ASSERT_EQ(composition->OnStartComposition(&view, &ok), S_OK);
    EXPECT_TRUE(ok);
    Locked(TS_LF_READWRITE, [&] {
        LONG start, end;
        ASSERT_EQ(store->InsertTextAtSelection(TS_IAS_NOQUERY, L"xyz", 3, &start, &end, nullptr), S_OK);
        // "xyz" went in at 2, so its end is 2 + 3 = 5.
        TS_SELECTION_ACP caret = {5, 5, {TS_AE_END, FALSE}};
        ASSERT_EQ(store->SetSelection(1, &caret), S_OK);
    });
    FakeRange updated(2, 3);
    ASSERT_EQ(composition->OnUpdateComposition(&view, &updated), S_OK);
    ITfTextEditSink* edits = nullptr;
    ASSERT_EQ(sinkUnknown->QueryInterface(IID_ITfTextEditSink, reinterpret_cast<void**>(&edits)), S_OK);
    // The records are counted after the end of the edit: the insertion, the caret and the update
    // together make one composition record.
    edits->OnEndEdit(nullptr, 0, nullptr);

    std::vector<Record> records = TakeRecords();
    ASSERT_EQ(records.size(), 1u) << "no selection record inside a composition";
    ASSERT_EQ(records[0].message, CTF_MSG_COMPOSITION);
    const Record& first = records[0];
    EXPECT_EQ(first.Field<int32_t>(0), 5);    // selection start
    EXPECT_EQ(first.Field<int32_t>(4), 5);    // selection end
    EXPECT_EQ(first.Field<int32_t>(8), 5);    // caret
    EXPECT_EQ(first.Field<uint32_t>(12), 1u);  // composing
    EXPECT_EQ(first.Field<uint32_t>(16), 0u);  // not interim
    EXPECT_EQ(first.Field<uint32_t>(20), 0u);  // no attributes read
    // The size of the text in bytes: "abxyz" and its terminator are six units of two bytes. The
    // text itself is read from offset 32.
    EXPECT_EQ(first.Field<uint32_t>(24), 12u);
    EXPECT_EQ(first.Text(32, 6), std::wstring(L"abxyz\0", 6));

    // The text service commits "x": the caret cannot stay before what is still composed.
    range.start = 2;
    range.length = 3;
    Locked(TS_LF_READWRITE, [&] {
        TS_SELECTION_ACP caret = {2, 2, {TS_AE_END, FALSE}};
        ASSERT_EQ(store->SetSelection(1, &caret), S_OK);
    });
    // Positions 3..5 are still composed, so the caret at 2 lies before them. The end of the
    // selection is moved up to 3 while its start stays at 2.
    FakeRange rest(3, 2);
    ASSERT_EQ(composition->OnUpdateComposition(&view, &rest), S_OK);
    TS_SELECTION_ACP selection = Selection();
    EXPECT_EQ(selection.acpStart, 2);
    EXPECT_EQ(selection.acpEnd, 3);

    range.start = 3;
    range.length = 2;
    ASSERT_EQ(composition->OnEndComposition(&view), S_OK);
    edits->OnEndEdit(nullptr, 0, nullptr);
    records = TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    // Ending the composition brings the selection from 2..3 back to 2..2.
    EXPECT_EQ(records[0].Field<int32_t>(0), 2);
    EXPECT_EQ(records[0].Field<int32_t>(4), 2);
    EXPECT_EQ(records[0].Field<uint32_t>(12), 0u) << "an ended composition no longer composes";
    // Outside the composition, selections are reported again.
    Locked(TS_LF_READWRITE, [&] {
        TS_SELECTION_ACP caret = {5, 5, {TS_AE_END, FALSE}};
        store->SetSelection(1, &caret);
    });
    records = TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Msg().type, OS_MSG_IME_SELECTION);
    // Gives back the reference that QueryInterface added.
    edits->Release();
    EXPECT_EQ(view.refs, 1u);
    EXPECT_EQ(range.refs, 1u);
    EXPECT_EQ(updated.refs, 1u);
    EXPECT_EQ(rest.refs, 1u);
}

TEST_F(CtfStoreTest, TerminatingEndsTheCompositionAndRangesOutsideTheTextAreIgnored) {
    CtfSetText(L"abc", 3);
    FakeRange range(0, 0);
    FakeView view(&range);
    BOOL ok;
    composition->OnStartComposition(&view, &ok);
    // The text has three characters: nine from position 2 run past its end, and -1 lies before its
    // start. Such ranges, and a null one, are answered with S_OK all the same.
    FakeRange outside(2, 9);
    FakeRange negative(-1, 2);
    EXPECT_EQ(composition->OnUpdateComposition(&view, &outside), S_OK);
    EXPECT_EQ(composition->OnUpdateComposition(&view, &negative), S_OK);
    EXPECT_EQ(composition->OnUpdateComposition(&view, nullptr), S_OK);
    TakeRecords();
    Locked(TS_LF_READWRITE, [&] {
        TS_SELECTION_ACP caret = {1, 1, {TS_AE_END, FALSE}};
        store->SetSelection(1, &caret);
    });
    // A selection inside a composition makes no record, so the silence shows that the ignored
    // ranges did not end it.
    EXPECT_TRUE(TakeRecords().empty());
    // No OnEndComposition follows, so this call alone has to make selections report again and let
    // go of the view and its range.
    CtfTerminateComposition();
    Locked(TS_LF_READWRITE, [&] {
        TS_SELECTION_ACP caret = {1, 1, {TS_AE_END, FALSE}};
        store->SetSelection(1, &caret);
    });
    EXPECT_EQ(TakeRecords().size(), 1u);
    EXPECT_EQ(view.refs, 1u);
    EXPECT_EQ(range.refs, 1u);
}

// --- The data object ---

TEST_F(CtfStoreTest, FormattedTextIsUnicodeTextInGlobalMemory) {
    CtfSetText(L"\u65e5\u672c\u8a9e ok", 6);
    IDataObject* data = nullptr;
    Locked(TS_LF_READ, [&] {
        // The text has six characters, so an end at 8 is refused.
        EXPECT_EQ(store->GetFormattedText(0, 8, &data), TS_E_INVALIDPOS);
        ASSERT_EQ(store->GetFormattedText(1, 4, &data), S_OK);
    });
    ASSERT_NE(data, nullptr);
    FORMATETC format = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    // The lock has ended by now; the data object has to answer without it.
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    EXPECT_EQ(medium.tymed, DWORD(TYMED_HGLOBAL));
    // Positions 1..4 are three characters; with the terminator that makes four units of two bytes.
    EXPECT_EQ(GlobalSize(medium.hGlobal), 8u);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))), L"\u672c\u8a9e ");
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);

    // Each refused case spoils one field of the accepted format and gets the error for that field.
    // The last case shows that tymed is a mask: global memory among other media is enough.
    struct {
        FORMATETC format;
        HRESULT result;
    } cases[] = {
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {{CF_UNICODETEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
        {{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_LINDEX},
        {{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_TYMED},
        {{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM}, S_OK},
    };
    for (auto& c : cases) {
        EXPECT_EQ(data->QueryGetData(&c.format), c.result) << c.format.cfFormat;
        if (c.result != S_OK) {
            EXPECT_EQ(data->GetData(&c.format, &medium), c.result);
        }
    }
    // GetDataHere has to fill the caller's own block, and these 4 bytes cannot hold the 8 that the
    // text needs.
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    medium.pUnkForRelease = nullptr;
    EXPECT_EQ(data->GetDataHere(&format, &medium), STG_E_MEDIUMFULL);
    ReleaseStgMedium(&medium);
    DVTARGETDEVICE device = {};
    // The target device makes no difference to plain text, so the canonical format is the same one
    // with ptd set to null.
    FORMATETC withDevice = format;
    withDevice.ptd = &device;
    FORMATETC canonical;
    EXPECT_EQ(data->GetCanonicalFormatEtc(&withDevice, &canonical), DATA_S_SAMEFORMATETC);
    EXPECT_EQ(canonical.ptd, nullptr);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_NOTIMPL);
    // The answer 0 shows that this was the last reference and the object is gone.
    EXPECT_EQ(data->Release(), 0u);
}

// --- What text services hand back, mutated ---

namespace {

// Packs 32-bit words into raw bytes in memory order, the form in which the test body copies them
// back out.
std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t word : words)
        bytes.append(reinterpret_cast<const char*>(&word), sizeof(word));
    return bytes;
}

}  // namespace

// Counts, selections, page starts, range extents and reading strings come from text services:
// none of their values may crash, assert or leave a reference behind.
TEST_F(CtfStoreTest, MutatedCountsPagesAndRangesAreSurvived) {
    CtfSetText(L"hello world", 11);
    // count, selection, current composition range (start, length), new range, reading length and
    // error, then the page starts.
    std::vector<std::string> samples = {
        Words({20, 9, 2, 3, 3, 2, 3, 1, 0, 8}),
        Words({12, 10, 0, 0, 0, 5, 2, 7, 0, 4, 8}),
        Words({3, 0, 11, 0, 5, 6, 0, 0, 0}),
    };
    TestFuzz(samples, 0x16c7f, 400, [&](const uint8_t* data, size_t bytes) {
        // A mutated sample can have any length: words that are missing stay 0, and bytes past the
        // 32nd word are cut off.
        uint32_t words[32] = {};
        memcpy(words, data, bytes < sizeof(words) ? bytes : sizeof(words));
        // Only whole words count, so the page list gets no entry made from half a word or from the
        // zero fill.
        size_t wordCount = bytes / 4 < 32 ? bytes / 4 : 32;
        FakeCandidates list;
        list.reportedCount = words[0];
        list.selection = words[1];
        for (size_t i = 8; i < wordCount; ++i)
            list.pages.push_back(words[i]);
        FakeReading reading;
        // Without the remainder a mutated word could ask for billions of characters; 399 is the
        // longest reading made here.
        reading.text.assign(words[6] % 400, L'\u3105');
        reading.error = words[7];
        // The sink's calls carry only an id, by which the client finds the element.
        elements.elements.assign({{11, &list}, {12, &reading}});
        for (DWORD id : {11, 12}) {
            BOOL show;
            elementSink->BeginUIElement(id, &show);
            elementSink->UpdateUIElement(id);
            // The second update comes with nothing changed since the first.
            elementSink->UpdateUIElement(id);
        }
        // The index is the mutated selection, which can lie far past the end of the list.
        CtfSelectCandidate(words[1]);
        // The conversion to LONG turns large words into negative starts and lengths, which a text
        // service could hand over as well.
        FakeRange range{LONG(words[2]), LONG(words[3])};
        FakeRange next{LONG(words[4]), LONG(words[5])};
        FakeView view(&range);
        BOOL ok;
        composition->OnStartComposition(&view, &ok);
        composition->OnUpdateComposition(&view, &next);
        ITfTextEditSink* edits = nullptr;
        sinkUnknown->QueryInterface(IID_ITfTextEditSink, reinterpret_cast<void**>(&edits));
        edits->OnEndEdit(nullptr, 0, nullptr);
        edits->Release();
        composition->OnEndComposition(&view);
        for (DWORD id : {11, 12})
            elementSink->EndUIElement(id);
        // Empties the queue, so that records do not pile up from round to round.
        TakeRecords();
        // The fakes are locals of this round; a reference kept by the client would point at dead
        // objects in the next one.
        EXPECT_EQ(list.refs, 1u);
        EXPECT_EQ(reading.refs, 1u);
        EXPECT_EQ(range.refs, 1u);
        EXPECT_EQ(next.refs, 1u);
    });
}
