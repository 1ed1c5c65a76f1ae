// The Windows substitute: settings files, text case, list and combo boxes, dialogs from
// templates, the message queue, libraries and program start.
#include "temptree.h"
#include "win16.h"

#include "dos.h"
#include "program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace win16;

// Created on the first call and shared by every later one, since Qt allows one application object
// per process. argc and argv are static because QApplication keeps referring to them for as long
// as it lives.
QApplication* application()
{
    static int argc = 1;
    static char name[] = "win16_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- settings files ----

TEST(Win16Profile, ReadsWritesAndKeepsWhatItDoesNotKnow)
{
    testsupport::TempTree tree;
    const std::string path = profilePath("test.ini");
    EXPECT_EQ(path, dos::configDirectory() + "/test.ini");
    {
        std::ofstream out(path);
        // CRLF line ends, a comment, a line without '=' and blanks around a key and its value: the
        // reader has to get past them, and the rewrite further down has to carry the unknown lines
        // over.
        out << "; a comment\r\n[Other]\r\nKey=other\r\n\r\n[vandrel]\r\nnot a key line\r\n  Number = 12abc \r\nWord=abc\r\n";
    }
    // Leading digits count and the rest is dropped, so 12abc reads as 12. Section and key are
    // found whatever their case.
    EXPECT_EQ(GetPrivateProfileInt("Vandrel", "NUMBER", 5, "test.ini"), 12u);
    // A key that is present but has no digits gives 0; the default 5 is for a missing key.
    EXPECT_EQ(GetPrivateProfileInt("Vandrel", "Word", 5, "test.ini"), 0u);
    EXPECT_TRUE(WritePrivateProfileString("Signed", "Bits", "-1", "test.ini"));
    // The result is the low 16 bits of the number, so -1 comes back as 0xFFFF.
    EXPECT_EQ(GetPrivateProfileInt("Signed", "Bits", 5, "test.ini"), 0xFFFFu);
    // A null key removes the whole section, which is why [Signed] is absent from the file text
    // compared below.
    EXPECT_TRUE(WritePrivateProfileString("Signed", nullptr, nullptr, "test.ini"));
    EXPECT_EQ(GetPrivateProfileInt("Vandrel", "Missing", 5, "test.ini"), 5u);
    EXPECT_EQ(GetPrivateProfileInt("Nowhere", "Number", 7, "test.ini"), 7u);
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileString("Other", "key", "", buffer, sizeof buffer, "test.ini"), 5);
    EXPECT_STREQ(buffer, "other");
    // The default is cut to the buffer as a stored value would be: 8 bytes hold 7 characters and
    // the terminator, and the count returned leaves the terminator out.
    EXPECT_EQ(GetPrivateProfileString("Other", "none", "a default text", buffer, sizeof buffer, "test.ini"), 7);
    EXPECT_STREQ(buffer, "a defau");

    EXPECT_TRUE(WritePrivateProfileString("Vandrel", "Word", "new", "test.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Vandrel", "Added", " blanks kept ", "test.ini"));
    // A null value removes just the key; the [Other] heading stays.
    EXPECT_TRUE(WritePrivateProfileString("Other", "Key", nullptr, "test.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Third", "Line", "one\ntwo", "test.ini"));
    // The rewrite ends lines with a bare newline, changes Word where it stands and puts Added at
    // the end of its section. Quotes protect the outer blanks of a value, and a newline inside one
    // becomes a blank, as it would otherwise start a line of its own.
    EXPECT_EQ(readAll(path), "; a comment\n[Other]\n\n[vandrel]\nnot a key line\n  Number = 12abc \nWord=new\n"
                             "Added=\" blanks kept \"\n\n[Third]\nLine=one two\n");
    char text[32];
    GetPrivateProfileString("Vandrel", "Added", "", text, sizeof text, "test.ini");
    EXPECT_STREQ(text, " blanks kept ");
}

TEST(Win16Profile, MissingOrUnreadableFilesGiveDefaults)
{
    testsupport::TempTree tree;
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 39, "none.ini"), 39u);
    // An ordinary open of a FIFO for reading waits for a writer, and none ever comes here. The
    // read has to give the default without waiting.
    mkfifo(profilePath("fifo.ini").c_str(), 0600);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", buffer, sizeof buffer, "fifo.ini"), 4);
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", (tree.root() + "/no/such/dir/x.ini").c_str()));
}

// ---- text ----

TEST(Win16Text, CaseChangesNeverBreakASequence)
{
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"abc XYZ 123", "ABC XYZ 123", "abc xyz 123"},
        {"caf\xc3\xa9", "CAF\xc3\x89", "caf\xc3\xa9"},   // e acute has an upper case of its length
        {"stra\xc3\x9f" "e", "STRA\xc3\x9f" "E", "stra\xc3\x9f" "e"},   // sharp s has no single upper case
        {"\xc4\xb1", "\xc4\xb1", "\xc4\xb1"},            // dotless i: its upper case is one byte shorter
        {"bad\xe9z\xc3", "BAD\xe9Z\xc3", "bad\xe9z\xc3"},    // bytes that are not UTF-8 stay
    };
    for (const Case& c : cases) {
        // Both functions work in place on the string's own bytes, so a converted character must
        // keep its length. The comparisons cover the full original length and would show a result
        // that had shrunk.
        std::string up = c.in, down = c.in;
        AnsiUpper(up.data());
        AnsiLower(down.data());
        EXPECT_EQ(up, c.upper) << c.in;
        EXPECT_EQ(down, c.lower) << c.in;
    }
}

// ---- dialogs and controls ----

constexpr DialogItem kItems[] = {
    {"LISTBOX", "", 10, 4, 4, 80, 60, LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL},
    {"LISTBOX", "", 11, 90, 4, 60, 60, LBS_MULTIPLESEL | WS_BORDER},
    {"COMBOBOX", "", 12, 4, 70, 100, 60, CBS_DROPDOWN},
    {"BUTTON", "OK", IDOK, 110, 70, 40, 14, BS_DEFPUSHBUTTON},
    {"BUTTON", "&Check", 13, 4, 90, 60, 10, BS_AUTOCHECKBOX},
};
constexpr DialogItem kUnknownClassItems[] = {
    {"NoSuchClass", "", 1, 0, 0, 10, 10, 0},
};
// The last number of each entry is its item count. Template 3 shares kItems with template 1 but
// takes only the first list box, so its window class is what sets it apart.
constexpr DialogTemplate kDialogs[] = {
    {1, nullptr, "Test", 0, 0, 160, 110, WS_CAPTION | WS_SYSMENU, "Sans", 8, 0, kItems, 5},
    {2, nullptr, "Broken", 0, 0, 60, 40, WS_CAPTION, nullptr, 0, 0, kUnknownClassItems, 1},
    {3, "bordlg", "Library", 0, 0, 60, 40, WS_CAPTION, nullptr, 0, 0, kItems, 1},
};
constexpr StringResource kStrings[] = {{7, "seven"}};
constexpr IconResource kIcons[] = {
    {5, "<svg viewBox='0 0 10 10'><rect x='0' y='0' width='5' height='10' fill='#ff0000'/>"
        "<path d='M5 0 h5 v10 h-5 z' fill='#0000ff'/><line x1='0' y1='5' x2='10' y2='5' stroke='#00ff00'/></svg>"},
};
const ResourceTable kResources = {kDialogs, 3, nullptr, 0, kStrings, 1, kIcons, 1};

// Runs a modal dialog from a test body and records what its procedure receives. The procedure is a
// static function without a user pointer, so it reaches the running fixture through current, which
// run() sets before the dialog is created.
class Win16Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        instance = createInstance(&kResources);
    }
    // The hook would otherwise outlive the test, holding a body whose captured references are
    // gone.
    void TearDown() override { setDialogHook(nullptr); }

    // Runs template 1; body gets the dialog; every message the procedure sees is recorded.
    int run(const std::function<void(HWND)>& body, int id = 1)
    {
        current = this;
        // EndDialog follows the body even when an ASSERT in it fails, since that returns from the
        // body alone; the modal loop therefore still ends. The 42 becomes DialogBox's result and
        // cannot be confused with the -1 of a dialog that was not created.
        setDialogHook([body](HWND dialog, int) {
            body(dialog);
            EndDialog(dialog, 42);
        });
        return DialogBox(instance, id, nullptr, proc);
    }
    static LRESULT proc(HWND, UINT message, WPARAM wParam, LPARAM)
    {
        if (message == WM_COMMAND)
            current->commands.push_back(static_cast<int>(wParam));
        current->messages.push_back(message);
        // True for WM_INITDIALOG alone: everything else counts as unhandled and gets the default
        // treatment, which the test of SC_CLOSE relies on.
        return message == WM_INITDIALOG;
    }
    static inline Win16Dialog* current = nullptr;
    HINSTANCE instance = nullptr;
    std::vector<int> commands;
    std::vector<UINT> messages;
    testsupport::TempTree tree;
};

TEST_F(Win16Dialog, LifecycleAndMissingTemplatesOrClasses)
{
    EXPECT_EQ(run([](HWND) {}), 42);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), WM_INITDIALOG);
    EXPECT_EQ(messages.back(), WM_DESTROY);
    EXPECT_EQ(DialogBox(instance, 99, nullptr, proc), -1);
    // One item of an unknown class makes the whole dialog fail; it is not shown with the item left
    // out.
    EXPECT_EQ(DialogBox(instance, 2, nullptr, proc), -1);
    EXPECT_EQ(DialogBox(instance, 3, nullptr, proc), -1);   // its class comes only with the library
    char text[8];
    // The size 4 includes the terminator, so three characters of "seven" fit and 3 is returned.
    EXPECT_EQ(LoadString(instance, 7, text, 4), 3);
    EXPECT_STREQ(text, "sev");
}

// A template's point size is meant for a 9-point desktop font: with a 16-point one the dialog
// grows with it.
TEST_F(Win16Dialog, DialogsFollowTheDesktopFontSize)
{
    // The font belongs to the application and not to the dialog, so it is put back before the
    // checks to leave later tests' sizes alone.
    const QFont desktop = QApplication::font();
    auto measure = [this](double points) {
        QFont f = QApplication::font();
        f.setPointSizeF(points);
        QApplication::setFont(f);
        QSize size;
        run([&size](HWND dialog) { size = reinterpret_cast<QWidget*>(dialog)->size(); });
        return size;
    };
    const QSize small = measure(9), large = measure(16);
    QApplication::setFont(desktop);
    // Growth in step with the font would be 16/9, about 1.78 times. Asking for more than 1.5
    // leaves room for rounding and for parts that do not scale: a width of 300 has to pass 450.
    EXPECT_GT(large.width(), small.width() * 3 / 2);
    EXPECT_GT(large.height(), small.height() * 3 / 2);
}

TEST_F(Win16Dialog, IconsAreDrawnFromTheirSvg)
{
    EXPECT_EQ(LoadIcon(instance, 6), nullptr);
    HICON icon = LoadIcon(instance, 5);
    ASSERT_NE(icon, nullptr);
    run([icon](HWND dialog) {
        SetClassWord(dialog, GCW_HICON, reinterpret_cast<std::uintptr_t>(icon));
        QImage image = reinterpret_cast<QWidget*>(dialog)->windowIcon().pixmap(40, 40).toImage();
        ASSERT_EQ(image.width(), 40);
        // The 10-unit drawing fills 40 pixels, 4 to a unit: pixel 8 is unit 2, in the red half,
        // and pixel 32 is unit 8, in the blue one.
        EXPECT_EQ(image.pixel(8, 8) & 0xFFFFFF, 0xFF0000u);    // the rectangle
        EXPECT_EQ(image.pixel(32, 32) & 0xFFFFFF, 0x0000FFu);  // the path
        // Row 20 is unit 5, the height of the line. The mask keeps the green channel alone, which
        // neither the rectangle nor the path has.
        EXPECT_EQ(image.pixel(8, 20) & 0xFF00, 0xFF00u);       // the line across both
    });
    DestroyIcon(icon);
}

TEST_F(Win16Dialog, DirectoryListingsAndSelection)
{
    tree.dir("d/beta");
    tree.dir("d/Alpha");
    tree.dir("d/.hidden");
    tree.file("d/file.txt");
    // Q: leads to a directory that does not exist and is listed all the same; file.txt must stay
    // out, because DDL_EXCLUSIVE asks for nothing but the kinds named.
    tree.mapDrives({{'D', "d"}, {'Q', "q-missing"}});
    // Drives count from 1, so 4 is D:. This has to come after mapDrives(), which resets the
    // current drive.
    dos::setDefaultDisk(4);
    run([](HWND dialog) {
        HWND list = GetDlgItem(dialog, 10);
        EXPECT_GE(SendMessage(list, LB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*.*")), 0);
        EXPECT_GE(SendMessage(list, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*.*")), 0);
        std::vector<std::string> items;
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char item[64];
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            items.emplace_back(item);
        }
        // Sorted as the list box sorts: "[-" before "[A", names case-blind, no hidden ones.
        EXPECT_EQ(items, (std::vector<std::string>{"[-c-]", "[-d-]", "[-q-]", "[Alpha]", "[beta]"}));
        char selected[260];
        SendMessage(list, LB_SETCURSEL, 1, 0);
        // The brackets are taken off and the name is made ready to have a file name or pattern put
        // after it: [-d-] gives d: and [Alpha] gives Alpha\.
        EXPECT_TRUE(DlgDirSelect(dialog, selected, 10));
        EXPECT_STREQ(selected, "d:");
        SendMessage(list, LB_SETCURSEL, 3, 0);
        EXPECT_TRUE(DlgDirSelect(dialog, selected, 10));
        EXPECT_STREQ(selected, "Alpha\\");
        // Index -1 clears the selection, and DlgDirSelect then has nothing to report.
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        EXPECT_FALSE(DlgDirSelect(dialog, selected, 10));
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);

        HWND multi = GetDlgItem(dialog, 11);
        for (const char* t : {"a", "b", "c"})
            SendMessage(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        SendMessage(multi, LB_SETSEL, TRUE, 0);
        SendMessage(multi, LB_SETSEL, TRUE, 2);
        EXPECT_EQ(SendMessage(multi, LB_GETSEL, 0, 0), 1);
        EXPECT_EQ(SendMessage(multi, LB_GETSEL, 1, 0), 0);
        // In a multiple-selection list index -1 means every item, so the one at 2 is cleared as
        // well.
        SendMessage(multi, LB_SETSEL, FALSE, -1);
        EXPECT_EQ(SendMessage(multi, LB_GETSEL, 2, 0), 0);
        EXPECT_EQ(SendMessage(multi, LB_SETITEMDATA, 9, 1), LB_ERR);
    });
    // The parent dir of a subdirectory is listed, the root's is not.
    dos::setCurrentDir("D:\\beta");
    run([](HWND dialog) {
        HWND list = GetDlgItem(dialog, 10);
        SendMessage(list, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*.*"));
        char item[16];
        ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
        SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, "[..]");
    });
}

TEST_F(Win16Dialog, FullListAnswersErrSpace)
{
    // The limit applies to list boxes in general, not to one dialog, so it is set back to 0 at the
    // end of the test.
    setListBoxCapacity(2);
    run([](HWND dialog) {
        HWND list = GetDlgItem(dialog, 11);
        // LB_ADDSTRING answers with the new item's index, here 0 and then 1. The refused third
        // string leaves the count at 2.
        EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("1")), 0);
        EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("2")), 1);
        EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("3")), LB_ERRSPACE);
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    });
    setListBoxCapacity(0);
}

TEST_F(Win16Dialog, ComboBoxFindsByPrefixAndKeepsTheTypedText)
{
    run([](HWND dialog) {
        // Set before the entries are added, to show that filling the list does not replace what is
        // in the field.
        SetDlgItemText(dialog, 12, "typed");
        for (const char* t : {"Alpha", "beta", "alphabet"})
            SendDlgItemMessage(dialog, 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        char text[16];
        GetDlgItemText(dialog, 12, text, sizeof text);
        EXPECT_STREQ(text, "typed");
        auto find = [&](const char* t) {
            return SendDlgItemMessage(dialog, 12, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t));
        };
        // ALPH begins both Alpha at 0 and alphabet at 2; the search starts at the top and the
        // first match wins. The exact search below ignores case too but needs the whole text.
        EXPECT_EQ(find("ALPH"), 0);
        EXPECT_EQ(find("Bet"), 1);
        EXPECT_EQ(find("gamma"), CB_ERR);
        auto exact = [&](const char* t) {
            return SendDlgItemMessage(dialog, 12, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t));
        };
        EXPECT_EQ(exact("ALPHABET"), 2);
        EXPECT_EQ(exact("alph"), CB_ERR);
    });
}

TEST_F(Win16Dialog, ControlsNotifyAndEscapeIsCancel)
{
    run([](HWND dialog) {
        auto* check = reinterpret_cast<QWidget*>(GetDlgItem(dialog, 13));
        QMetaObject::invokeMethod(check, "click");
        EXPECT_EQ(IsDlgButtonChecked(dialog, 13), 1u);
        QMetaObject::invokeMethod(reinterpret_cast<QWidget*>(GetDlgItem(dialog, IDOK)), "click");
        QMetaObject::invokeMethod(reinterpret_cast<QDialog*>(dialog), "reject");
        SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);   // left unhandled: becomes Cancel
        // Enter in the combo box's field is the default button's.
        auto* combo = reinterpret_cast<QComboBox*>(GetDlgItem(dialog, 12));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &enter);
    });
    // One entry per action, in order: the check box, OK, the rejected dialog, SC_CLOSE and Enter.
    // The recording procedure never ends the dialog, so it stays open for all five.
    EXPECT_EQ(commands, (std::vector<int>{13, IDOK, IDCANCEL, IDCANCEL, IDOK}));
}

TEST_F(Win16Dialog, PeekMessageDeliversWhatIsWaiting)
{
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    MSG msg;
    // The timer's callback runs only if PeekMessage lets Qt handle its pending events. The loop
    // must also end by itself once nothing is waiting.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A short text under a long title: the box is wide enough for the whole title.
TEST(Win16MessageBox, IsAsWideAsItsTitle)
{
    application();
    const char* title = "A title far longer than the text of the box it stands over";
    int width = 0, needed = 0;
    // Queued before MessageBox, which does not return until the box is closed: the callback runs
    // in the box's own loop, measures it there and closes it with accept().
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        width = box->width();
        needed = box->fontMetrics().horizontalAdvance(QString::fromUtf8(title));
        box->accept();
    });
    MessageBox(nullptr, "Short.", title, MB_OK | MB_ICONHAND);
    EXPECT_GT(width, needed);
}

// ---- libraries and programs ----

TEST(Win16Library, NamesMapToSharedObjects)
{
    application();
    EXPECT_FALSE(libraryLoaded(LoadLibrary("nosuch.dll")));
    // A name with a directory part is refused, although the plain name loads below.
    EXPECT_FALSE(libraryLoaded(LoadLibrary("..\\bwcc.dll")));
    HINSTANCE a = LoadLibrary("Bwcc.Dll");
    ASSERT_TRUE(libraryLoaded(a));
    // A second load cannot register the same classes again.
    EXPECT_FALSE(libraryLoaded(LoadLibrary("bwcc.dll")));
    // Freeing the library takes its classes out again, and that is what lets the next load
    // succeed.
    FreeLibrary(a);
    HINSTANCE b = LoadLibrary("bwcc.dll");
    EXPECT_TRUE(libraryLoaded(b));
    FreeLibrary(b);
}

TEST(Win16Program, WinExecSplitsByTheQuotingRuleNeverAShell)
{
    testsupport::TempTree tree;
    // The blank, the semicolon and the dollar sign would each mean something to a shell; the name
    // has to arrive as a single unchanged argument.
    std::string host = tree.file("my docs/a;b $x.txt", "x");
    tree.mapDrives({{'D', ""}});
    dos::test::setEditor(std::vector<std::string>{"/bin/true"});
    // WinExec reports success with a value above 31 and an error with a smaller one.
    EXPECT_GT(WinExec("NOTEPAD.EXE \"D:\\my docs\\a;b $x.txt\"", SW_SHOW), 31u);
    // NOTEPAD.EXE is replaced by the editor set above, and the quoted DOS path by its host path:
    // D: is mapped to the tree's root, so it names the file just made.
    EXPECT_EQ(dos::test::lastStartCommand(), (std::vector<std::string>{"/bin/true", host}));
    dos::test::setEditor(std::nullopt);
    EXPECT_LT(WinExec("no-such-program-anywhere.exe x", SW_SHOW), 32u);
}

}  // namespace
