// The multi-line editor of the window layer: imports block by block, positions of byte offsets,
// search, selection, lines and the text limit.
#include "pm.h"
#include "pmtest.h"
#include "window.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>

#include <string>
#include <vector>

namespace {

// Registered as a global environment, so its SetUp runs once, before the first test creates a
// window.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The anchor block comes first because the message queue is created on it, and the windows
        // of the tests need both.
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
    }
};
// The initializer is there for its call, which registers the environment before main runs; gtest
// takes ownership of the object, so nothing here deletes it.
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new Environment);

// Filled by ownerProc, which is a plain function without access to the fixture; SetUp empties it
// so that a test sees only its own notices.
std::vector<USHORT> gNotices;

MRESULT ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The high word of mp1 holds the notification code; the low word would be the control's id.
    if (msg == WM_CONTROL)
        gNotices.push_back(USHORT2FROMMP(mp1));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Each test gets a fresh frame with a read-only editor as its client. The frame is also the
// editor's owner, which is how the editor's notices reach ownerProc.
class Mle : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNotices.clear();
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "mle", WS_VISIBLE, 0, 0, 500, 300, 0,
                                HWND_TOP, 1, &flags, nullptr);
        // Done before the editor exists, so that no notice of the editor can be missed.
        WinSubclassWindow(frame, ownerProc);
        // The zero size is enough because a frame lays out its FID_CLIENT child itself.
        // MLS_READONLY stops typing, not MLM_IMPORT.
        mle = WinCreateWindow(frame, WC_MLE, "", WS_VISIBLE | MLS_READONLY | MLS_VSCROLL | MLS_HSCROLL,
                              0, 0, 0, 0, frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
        // A fatal failure in SetUp makes gtest skip the test body, which could do nothing without
        // an editor.
        ASSERT_NE(mle, 0u);
    }
    // Destroying the frame destroys its child, the editor, too.
    void TearDown() override { WinDestroyWindow(frame); }

    // Imports the blocks one after the other at the advancing insertion point.
    void import(const std::vector<std::string>& blocks)
    {
        // The editor advances this through the pointer passed to MLM_IMPORT, so each block lands
        // behind the one before.
        IPT at = 0;
        for (const std::string& b : blocks) {
            // The editor is given a pointer, not a string, so the block is held in a member and
            // registered again for every block: the assignment may move the storage.
            buffer = b;
            WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buffer.data()), MPFROMLONG(buffer.size()));
            WinSendMsg(mle, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(buffer.size()));
        }
    }
    // After an import read the text through shown(), which first sends a message; the widget alone
    // may still lack the last block.
    QPlainTextEdit* edit() { return dynamic_cast<QPlainTextEdit*>(pm::detail::widgetOf(mle)); }
    QString shown()
    {
        send(MLM_QUERYTEXTLENGTH);   // any message puts what was imported into the view
        return edit()->toPlainText();
    }
    LONG send(ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0)
    {
        return static_cast<LONG>(WinSendMsg(mle, msg, mp1, mp2));
    }

    HWND frame = 0, mle = 0;
    std::string buffer;
};

TEST_F(Mle, ImportsJoinWhatABlockBoundarySplits)
{
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        QString text;
    };
    // Each row gives the imported blocks and the text they must show. In the first, C3 has to wait
    // for the A9 of the next block to become one "é"; in "open tail at the end" nothing follows,
    // so the C3 shows as the Latin-1 character U+00C3.
    const Case cases[] = {
        {"utf8 split", {"ab\xC3", "\xA9z"}, QString::fromUtf8("ab\xC3\xA9z")},
        {"utf8 split in three", {"\xE2", "\x82", "\xAC!"}, QString::fromUtf8("\xE2\x82\xAC!")},
        {"crlf split", {"one\r", "\ntwo"}, "one\ntwo"},
        {"crlf whole", {"one\r\ntwo\r\n"}, "one\ntwo\n"},
        {"lone cr", {"a\rb"}, "a\nb"},
        {"invalid byte is latin-1", {"caf\xE9!"}, QString::fromLatin1("caf\xE9!")},
        {"open tail at the end", {"x\xC3"}, QString::fromLatin1("x\xC3")},
        {"controls visible", {std::string("a\0b\x1b", 4)}, QString("a") + QChar(0x2400) + "b" + QChar(0x241B)},
        // A text's tab keeps laying it out; a bidirectional control would reorder what follows it.
        {"bidi controls visible, tab kept", {"abc\xE2\x80\xAEtxt.exe\t\xE2\x81\xA6x"},
         QString("abc") + QChar(0xFFFD) + "txt.exe\t" + QChar(0xFFFD) + "x"},
        {"bidi control split", {"a\xE2\x80", "\xAE" "b"}, QString("a") + QChar(0xFFFD) + "b"},
    };
    for (const Case& c : cases) {
        // Empties the editor, since import() starts at 0 again and the previous row's text would
        // otherwise remain.
        WinSetWindowText(mle, "");
        import(c.blocks);
        EXPECT_EQ(shown(), c.text) << c.name;
    }
}

TEST_F(Mle, ByteViewShowsEveryByteAsOneCharacter)
{
    send(MLM_SETBYTEVIEW, TRUE);
    import({std::string("A\r\n\0\xC3\xA9", 6)});
    // The CR stays visible as U+240D in front of the line end, and C3 A9 are not joined, so six
    // bytes give six characters and every offset equals its position.
    EXPECT_EQ(shown(), QString("A") + QChar(0x240D) + "\n" + QChar(0x2400) + QChar(0xC3) + QChar(0xA9));
    for (int offset = 0; offset < 6; ++offset)
        EXPECT_EQ(send(MLM_CHARFROMOFFSET, offset), offset);
}

TEST_F(Mle, OffsetsMapToTheCharactersThatShowThem)
{
    // "é" is two bytes and one position; CR LF is two bytes and one position.
    import({"\xC3\xA9\r", "\nab\xE2\x82", "\xAC" "c"});
    // The ten bytes show as six characters: "é" from offset 0, the line end from 2, "a" 4, "b" 5,
    // the euro sign 6 and "c" 9. The block boundaries fall inside the CR LF pair and the euro
    // sign, so the mapping must survive joined blocks.
    EXPECT_EQ(send(MLM_CHARFROMOFFSET, 0), 0);
    EXPECT_EQ(send(MLM_CHARFROMOFFSET, 2), 1);   // the CR of the pair
    EXPECT_EQ(send(MLM_CHARFROMOFFSET, 3), 1);   // its LF
    EXPECT_EQ(send(MLM_CHARFROMOFFSET, 4), 2);   // "a"
    EXPECT_EQ(send(MLM_CHARFROMOFFSET, 6), 4);   // the euro sign
    EXPECT_EQ(send(MLM_CHARFROMOFFSET, 9), 5);   // "c"
    EXPECT_EQ(send(MLM_CHARFROMOFFSET, 99), 6);  // beyond: the end
    // And back: each position to the first byte of what it shows, in either order of asking.
    const struct {
        int position, offset;
    } back[] = {{5, 9}, {0, 0}, {1, 2}, {2, 4}, {4, 6}, {6, 10}, {99, 10}};
    for (const auto& b : back)
        EXPECT_EQ(send(MLM_OFFSETFROMCHAR, b.position), b.offset) << b.position;
}

TEST_F(Mle, SearchIsCaseBlindFromItsStartAndSelectsWhatItFinds)
{
    import({"abc ABC abc\n"});
    MLE_SEARCHDATA s;
    s.pchFind = "abc";
    // Starting at 1 passes over the match at 0; the next one, ignoring case, is "ABC" at 4 to 7.
    s.iptStart = 1;
    ASSERT_TRUE(send(MLM_SEARCH, MLFSEARCH_SELECTMATCH, MPFROMP(&s)));
    EXPECT_EQ(send(MLM_QUERYSEL, MLFQS_MINSEL), 4);
    EXPECT_EQ(send(MLM_QUERYSEL, MLFQS_MAXSEL), 7);
    EXPECT_EQ(send(MLM_QUERYSEL, MLFQS_CURSORSEL), 7);
    EXPECT_EQ(s.cchFound, 3);
    s.iptStart = 5;
    s.iptStop = 10;
    // The next match from 5 is the "abc" at 8 to 11, and 11 is past 10.
    EXPECT_FALSE(send(MLM_SEARCH, MLFSEARCH_SELECTMATCH, MPFROMP(&s)));   // ends beyond the stop
    EXPECT_EQ(send(MLM_QUERYSEL, MLFQS_MINSEL), 4);                      // selection kept
    // Lifts the stop, so only start and case can make the next search fail: "ABC" at 4 lies before
    // the start, and "abc" at 8 differs in case.
    s.iptStop = -1;
    s.pchFind = "ABC";
    EXPECT_FALSE(send(MLM_SEARCH, MLFSEARCH_CASESENSITIVE, MPFROMP(&s)));
}

TEST_F(Mle, LinesScrollAndSelection)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    import({text});
    // Ten lines of 7 characters and forty of 8, line feeds included, come before it, so this is
    // 390.
    const LONG start50 = send(MLM_CHARFROMLINE, 50);
    EXPECT_EQ(shown().mid(start50, 7), "line 50");
    EXPECT_EQ(send(MLM_LINEFROMCHAR, start50 + 3), 50);
    // A position inside the line scrolls to that line, and the query then reports the line's first
    // character.
    send(MLM_SETFIRSTCHAR, start50 + 2);
    EXPECT_EQ(send(MLM_QUERYFIRSTCHAR), start50);
    // Selects the digits "50"; anchor and cursor are asked for separately because they keep the
    // direction of the selection.
    send(MLM_SETSEL, start50 + 5, start50 + 7);
    EXPECT_EQ(send(MLM_QUERYSEL, MLFQS_ANCHORSEL), start50 + 5);
    EXPECT_EQ(send(MLM_QUERYSEL, MLFQS_CURSORSEL), start50 + 7);
    EXPECT_EQ(send(MLM_QUERYFIRSTCHAR), start50);   // visible already: no scroll
}

TEST_F(Mle, TheTextLimitCutsAnImportAndTellsTheOwner)
{
    send(MLM_SETTEXTLIMIT, 10);
    std::string data(25, 'x');
    IPT at = 0;
    WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(data.data()), MPFROMLONG(data.size()));
    // Of the 25 bytes only the 10 that fit are taken, and the insertion point moves by that count.
    EXPECT_EQ(send(MLM_IMPORT, MPFROMP(&at), MPFROMLONG(25)), 10);
    EXPECT_EQ(at, 10);
    // The text is full now, so a further import takes nothing and the length stays at 10.
    EXPECT_EQ(send(MLM_IMPORT, MPFROMP(&at), MPFROMLONG(25)), 0);
    EXPECT_EQ(send(MLM_QUERYTEXTLENGTH), 10);
    ASSERT_FALSE(gNotices.empty());
    EXPECT_EQ(gNotices.front(), MLN_OVERFLOW);
}

TEST_F(Mle, KeysToTheScrollBarChildrenScrollTheView)
{
    std::string text;
    // 300 rows and 200 dashes a row exceed the 500 by 300 frame both ways, so both scroll bars
    // have somewhere to go.
    for (int i = 0; i < 300; ++i)
        text += "row " + std::to_string(i) + " " + std::string(200, '-') + "\n";
    import({text});
    const HWND vbar = WinWindowFromID(mle, MLE_VSCROLLID);
    const HWND hbar = WinWindowFromID(mle, MLE_HSCROLLID);
    ASSERT_NE(vbar, 0u);
    ASSERT_NE(hbar, 0u);
    // Taken before the keys, to show at the end that they moved the view and left the cursor
    // alone.
    const LONG cursor = send(MLM_QUERYSEL, MLFQS_CURSORSEL);
    WinSendMsg(vbar, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_PAGEDOWN));
    // Only the direction is checked, as the size of a page depends on the font and the window.
    EXPECT_GT(send(MLM_QUERYFIRSTCHAR), 0);
    WinSendMsg(hbar, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_RIGHT));
    EXPECT_GT(edit()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(send(MLM_QUERYSEL, MLFQS_CURSORSEL), cursor);
}

}  // namespace
