// The main window as its user works it with the keyboard: fields that take what is typed, Enter in
// the result list, button keys before the menu's, greyed controls, a viewer that does not start,
// a logout, and how the list and the status field show their texts.
#include "windowsfixture.h"

#include "dos.h"
#include "vandrelversion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <chrono>
#include <cstring>
#include <thread>

namespace vdlwtest {
namespace {

using vdlw::SearchState;
using vdlw::Settings;

// A handle is a pointer to a QWidget here. The casts that callers add are not checked, so the id
// must belong to a control of that class.
QWidget* widget(HWND dialog, int id)
{
    return reinterpret_cast<QWidget*>(GetDlgItem(dialog, id));
}

// Sends press and release straight to the target. sendEvent returns when the event has been
// handled and does not take it over, so both events can live on the stack. A press that opens a
// dialog returns only after the dialog has ended.
void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Types into a combo box's field as a person does, a character at a time.
void type(HWND dialog, int id, const QString& text)
{
    // Only an editable combo box has a line edit, so id must name one of those.
    QLineEdit* edit = static_cast<QComboBox*>(widget(dialog, id))->lineEdit();
    reinterpret_cast<QWidget*>(dialog)->activateWindow();
    edit->setFocus();
    // Activation and focus arrive as events; without this the loop below could ask for the focus
    // too early.
    QApplication::processEvents();
    // The old text goes first, so typing replaces it. An empty text therefore just clears the
    // field.
    edit->clear();
    // The focus is asked for before each character, because a key may move it. Letters and digits
    // carry their key code, 'h' that of Key_H; others such as ':' or '\' carry 0 and are entered
    // by their text alone.
    for (QChar c : text)
        key(QApplication::focusWidget() ? QApplication::focusWidget() : edit, c.isLetterOrNumber() ? c.toUpper().unicode() : 0, Qt::NoModifier, QString(c));
}

void focusList(HWND dialog)
{
    reinterpret_cast<QWidget*>(dialog)->activateWindow();
    SetFocus(GetDlgItem(dialog, vdlw::IDC_LIST));
    QApplication::processEvents();
}

class VdlwMainWindow : public VdlwTest {};

// Typed text is what is searched: the history never completes it, and the first Enter searches.
TEST_F(VdlwMainWindow, ComboBoxesDoNotCompleteWhatIsTyped)
{
    tree.file("d/comp/a.t", "");
    tree.file("d/comp/b.txt", "");
    // Differs in case from what is typed below but begins with the same characters. A completion
    // would turn "*.t" into "*.TXT" and find b.txt in place of a.t.
    Settings.LastPath = "D:\\COMP\\*.TXT";
    Settings.LastSearch = "hello";
    runMain([&](HWND hwnd) {
        type(hwnd, vdlw::IDC_TEXT, "h");
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_TEXT), "h");
        // With the text field empty the search only lists files, as the status below expects.
        type(hwnd, vdlw::IDC_TEXT, "");
        type(hwnd, vdlw::IDC_FILES, "D:\\comp\\*.t");
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_FILES), "D:\\comp\\*.t");
        // One Enter must be enough; a completion list would take the first one for itself.
        key(static_cast<QComboBox*>(widget(hwnd, vdlw::IDC_FILES))->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), "1 files found. ");
        EXPECT_EQ(lines(), (std::vector<std::string>{"D:\\comp\\a.t"}));
        // The text searched joins the history, though an entry there begins with it.
        EXPECT_EQ(SendDlgItemMessage(hwnd, vdlw::IDC_FILES, CB_GETCOUNT, 0, 0), 2);
    });
}

TEST_F(VdlwMainWindow, EnterInTheResultListShowsTheSelectedFile)
{
    tree.file("d/a.txt", "x");
    tree.file("d/b.txt", "x");
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.TXT");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_SETCURSEL, 2, 0);
        focusList(hwnd);
        ASSERT_EQ(GetFocus(), GetDlgItem(hwnd, vdlw::IDC_LIST));
        key(widget(hwnd, vdlw::IDC_LIST), Qt::Key_Return);
        EXPECT_EQ(SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_GETCOUNT, 0, 0), 3);
        // A click on Find still searches, with the focus on the button (and not at once after the
        // search, when it would be taken for a late click on Stop).
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        static_cast<QAbstractButton*>(widget(hwnd, vdlw::IDC_FIND))->setFocus();
        static_cast<QAbstractButton*>(widget(hwnd, vdlw::IDC_FIND))->click();
        EXPECT_EQ(SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_GETCURSEL, 0, 0), -1);
    });
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"NOTEPAD.EXE", tree.path("d/b.txt")}}));
}

// "&List" and "&File" are menu titles too; from the list or a field, Alt and the letter press the
// button.
TEST_F(VdlwMainWindow, ButtonKeysWinOverTheMenusMnemonics)
{
    tree.file("d/a.txt", "x");
    int listOptions = 0;
    // Counting the openings tells the button from the menu: a menu dropping down would leave the
    // count at 0.
    handlers[vdlw::DLG_LISTOPTS] = [&](HWND) { ++listOptions; };
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.TXT");
        focusList(hwnd);
        key(widget(hwnd, vdlw::IDC_LIST), Qt::Key_L, Qt::AltModifier, "l");
        EXPECT_EQ(listOptions, 1);
        QLineEdit* text = static_cast<QComboBox*>(widget(hwnd, vdlw::IDC_TEXT))->lineEdit();
        reinterpret_cast<QWidget*>(hwnd)->activateWindow();
        text->setFocus();
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        // Qt may give the focus to the combo box or to the line edit inside it; either will do.
        ASSERT_TRUE(focus == widget(hwnd, vdlw::IDC_TEXT) || widget(hwnd, vdlw::IDC_TEXT)->isAncestorOf(focus));
        key(focus, Qt::Key_F, Qt::AltModifier, "f");
        // The status is filled only by a search, so Alt and F did press Find.
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), "1 files searched. 1 matches found in 1 files.");
        // A check box's key toggles it.
        text->setFocus();
        // The search may have moved the focus, so it is set and asked for again.
        focus = QApplication::focusWidget();
        // The state before is kept, so the check holds whichever way the box starts.
        const UINT before = IsDlgButtonChecked(hwnd, vdlw::IDC_IGNORECASE);
        key(focus, Qt::Key_I, Qt::AltModifier, "i");
        EXPECT_NE(IsDlgButtonChecked(hwnd, vdlw::IDC_IGNORECASE), before);
    });
}

// Alt never types into a field: a key that names a control works it, a frame's key moves to the
// control it holds, any other is dropped. F10 or Alt alone opens the menu bar, in both series.
TEST_F(VdlwMainWindow, AltKeysNeverTypeAndTheMenuBarOpensFromTheKeyboard)
{
    for (int base : {0, vdlw::kLibraryDialogBase}) {
        SCOPED_TRACE(base);
        HINSTANCE library = base ? LoadLibrary(vdlw::kControlLibrary) : nullptr;
        vdlw::DialogBase = base;
        handlers[base + vdlw::DLG_CONFIG] = [&](HWND dialog) {
            QWidget* browser = widget(dialog, vdlw::IDC_BROWSER);
            reinterpret_cast<QWidget*>(dialog)->activateWindow();
            browser->setFocus();
            QApplication::processEvents();
            SetDlgItemText(dialog, vdlw::IDC_BROWSER, "viewer");
            key(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier, "i");
            EXPECT_EQ(itemText(dialog, vdlw::IDC_BROWSER), "viewer");
            EXPECT_EQ(QApplication::focusWidget(), widget(dialog, vdlw::IDC_HIDDEN));
        };
        runMain(
            [&](HWND hwnd) {
                type(hwnd, vdlw::IDC_TEXT, "abc");
                QWidget* focus = QApplication::focusWidget();
                key(focus, Qt::Key_Q, Qt::AltModifier, "q");
                EXPECT_EQ(itemText(hwnd, vdlw::IDC_TEXT), "abc");
                auto* bar = reinterpret_cast<QWidget*>(hwnd)->findChild<QMenuBar*>();
                ASSERT_TRUE(bar);
                const struct {
                    const char* name;
                    std::function<void()> press;
                } opens[] = {
                    {"F10", [&] { key(QApplication::focusWidget(), Qt::Key_F10); }},
                    {"Alt alone", [&] { key(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier); }},
                };
                for (const auto& open : opens) {
                    SCOPED_TRACE(open.name);
                    type(hwnd, vdlw::IDC_TEXT, "abc");
                    open.press();
                    ASSERT_TRUE(bar->activeAction());
                    EXPECT_EQ(bar->activeAction()->text(), "&File");
                    if (QMenu* menu = bar->activeAction()->menu())
                        menu->close();
                    bar->setActiveAction(nullptr);
                    QApplication::processEvents();
                }
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_CONFIGURE, 0), 0);
            },
            base);
        handlers.clear();
        if (base)
            FreeLibrary(library);
    }
    vdlw::DialogBase = 0;
}

// Controls that change nothing are shown greyed, in both series of dialogs.
TEST_F(VdlwMainWindow, DeadControlsAreGreyed)
{
    for (int base : {0, vdlw::kLibraryDialogBase}) {
        SCOPED_TRACE(base);
        // Base 0 needs no library. For the other series it must be loaded before the first dialog
        // is made and stay loaded until the window has closed.
        HINSTANCE library = base ? LoadLibrary(vdlw::kControlLibrary) : nullptr;
        if (base) {
            ASSERT_TRUE(libraryLoaded(library));
        }
        vdlw::DialogBase = base;
        std::vector<std::pair<int, bool>> boxes;
        // Notes each box with its state in the order asked for, which the comparison at the end
        // relies on.
        auto record = [&](HWND dialog, std::initializer_list<int> ids) {
            for (int id : ids)
                boxes.emplace_back(id, widget(dialog, id)->isEnabled());
        };
        handlers[base + vdlw::DLG_CONFIG] = [&](HWND dialog) {
            record(dialog, {vdlw::IDC_READONLY, vdlw::IDC_ARCHIVED, vdlw::IDC_HIDDEN, vdlw::IDC_SYSTEM});
        };
        handlers[base + vdlw::DLG_LISTOPTS] = [&](HWND dialog) {
            record(dialog, {vdlw::IDC_OPT_SIZE, vdlw::IDC_OPT_DATE, vdlw::IDC_OPT_ATTRIBUTES, vdlw::IDC_OPT_FOUNDTEXT});
        };
        // Both start as the opposite of what is expected, so a menu item that is not found fails
        // the test.
        bool copyEnabled = true, showEnabled = false;
        runMain(
            [&](HWND hwnd) {
                // Goes through the titles of the menu bar and the items right below them; a title
                // without a menu counts as having no items.
                for (QAction* action : reinterpret_cast<QWidget*>(hwnd)->findChild<QMenuBar*>()->actions())
                    for (QAction* item : action->menu() ? action->menu()->actions() : QList<QAction*>{}) {
                        if (item->text() == "&Copy...")
                            copyEnabled = item->isEnabled();
                        if (item->text() == "&Show text...")
                            showEnabled = item->isEnabled();
                    }
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_CONFIGURE, 0), 0);
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_LISTOPTS, 0), 0);
            },
            base);
        EXPECT_FALSE(copyEnabled);
        EXPECT_TRUE(showEnabled);
        // Only hidden and system change what a search finds, so only these two boxes can be used.
        EXPECT_EQ(boxes, (std::vector<std::pair<int, bool>>{{vdlw::IDC_READONLY, false}, {vdlw::IDC_ARCHIVED, false},
                                                             {vdlw::IDC_HIDDEN, true}, {vdlw::IDC_SYSTEM, true},
                                                             {vdlw::IDC_OPT_SIZE, false}, {vdlw::IDC_OPT_DATE, false},
                                                             {vdlw::IDC_OPT_ATTRIBUTES, false},
                                                             {vdlw::IDC_OPT_FOUNDTEXT, false}}));
        // The handlers refer to variables of this pass of the loop, so they must go before those
        // do.
        handlers.clear();
        if (base)
            FreeLibrary(library);
    }
    // DialogBase outlives the test, so it goes back to the series that needs no library.
    vdlw::DialogBase = 0;
}

// Relative luminance contrast of two colours, as accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Under a dark desktop palette the menu bar is read as well as the rest, also over the control
// library's grey dialogs: its background and its text come from the same place. A palette
// changed while the window is open reaches the bar too.
TEST_F(VdlwMainWindow, TheMenuBarCanBeReadUnderADarkPalette)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xE8, 0xE8, 0xE8));
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        dark.setColor(role, QColor(0x2B, 0x2B, 0x2B));
    for (int base : {0, vdlw::kLibraryDialogBase}) {
        for (bool whileOpen : {false, true}) {
            SCOPED_TRACE(std::string(base ? "library dialogs" : "plain dialogs") + (whileOpen ? ", changed while open" : ""));
            HINSTANCE library = base ? LoadLibrary(vdlw::kControlLibrary) : nullptr;
            vdlw::DialogBase = base;
            if (!whileOpen)
                QApplication::setPalette(dark);
            runMain(
                [&](HWND hwnd) {
                    if (whileOpen)
                        QApplication::setPalette(dark);
                    QApplication::processEvents();
                    auto* bar = reinterpret_cast<QWidget*>(hwnd)->findChild<QMenuBar*>();
                    ASSERT_TRUE(bar);
                    const QPalette& p = bar->palette();
                    EXPECT_TRUE(bar->autoFillBackground());
                    EXPECT_EQ(p.color(QPalette::Window), dark.color(QPalette::Window));
                    EXPECT_GE(contrast(p.color(QPalette::Window), p.color(QPalette::WindowText)), 4.5);
                    EXPECT_GE(contrast(p.color(QPalette::Window), p.color(QPalette::ButtonText)), 4.5);
                    EXPECT_GE(contrast(p.color(QPalette::Button), p.color(QPalette::ButtonText)), 4.5);
                },
                base);
            QApplication::setPalette(light);
            if (base)
                FreeLibrary(library);
        }
    }
    vdlw::DialogBase = 0;
}

// Esc during a search stops it and leaves the window with its results; outside one it still
// ends the program.
TEST_F(VdlwMainWindow, EscapeDuringASearchStopsItAndKeepsTheWindow)
{
    for (int i = 0; i < 40; ++i)
        tree.file("d/f" + std::to_string(100 + i), "x");
    bool stillOpen = false;
    std::string status;
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.*");
        QTimer::singleShot(0, [hwnd] { key(QApplication::focusWidget() ? QApplication::focusWidget() : widget(hwnd, vdlw::IDC_LIST), Qt::Key_Escape); });
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        status = itemText(hwnd, vdlw::IDC_STATUS);
        stillOpen = reinterpret_cast<QWidget*>(hwnd)->isVisible();
        focusList(hwnd);
        key(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(reinterpret_cast<QWidget*>(hwnd)->isVisible());
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(status, "Search stopped. 1 files searched. 1 matches found in 1 files.");
}

// A click on Stop that lands just after the search ended is no new Find: the results stay. A
// click later on searches again.
TEST_F(VdlwMainWindow, ALateClickOnStopStartsNoNewSearch)
{
    tree.file("d/a.txt", "x");
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.TXT");
        auto* button = static_cast<QAbstractButton*>(widget(hwnd, vdlw::IDC_FIND));
        const auto click = [button] {
            button->setFocus();
            button->click();
        };
        click();
        ASSERT_EQ(lines().size(), 2u);
        SetDlgItemText(hwnd, vdlw::IDC_TEXT, "nowhere");
        click();
        EXPECT_EQ(lines().size(), 2u);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), "1 files searched. 1 matches found in 1 files.");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        click();
        EXPECT_EQ(lines().size(), 0u);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), "1 files searched. No matches found.");
    });
}

TEST_F(VdlwMainWindow, AViewerThatDoesNotStartSaysSo)
{
    tree.file("d/a.txt", "x");
    UINT code = 0;
    setWinExecHook([&code](const std::vector<std::string>&, int) { return code; });
    std::vector<std::string> boxes;
    setMessageBoxHook([&](const char* text, const char* caption, UINT) {
        boxes.push_back(std::string(caption) + ": " + text);
        return IDOK;
    });
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.TXT");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_SETCURSEL, 1, 0);
        for (UINT rc : {2u, EXEC_NOEDITOR, 0u}) {
            code = rc;
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_LIST, LBN_DBLCLK), 0);
        }
    });
    const std::string start = "Vandrel for Windows " VANDREL_VERSION_SHORT " beta: Cannot start program NOTEPAD.EXE: ";
    const std::string end = ". Choose the viewer in Configure.";
    EXPECT_EQ(boxes, (std::vector<std::string>{start + "no such program" + end, start + "no text editor is installed" + end,
                                               start + "it could not be started" + end}));
}

// What a logout sends ends the program as a close does: the search stops, the settings are written.
// A closed terminal (SIGHUP) and Ctrl+C (SIGINT) end it the same way.
TEST_F(VdlwMainWindow, SigtermDuringASearchEndsItAndSavesTheSettings)
{
    ASSERT_TRUE(installTerminationHandler());
    for (int i = 0; i < 50; ++i)
        tree.file("d/f" + std::to_string(i), "x");
    const struct {
        const char* name;
        int number;
    } endings[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        clearTerminationRequest();
        WritePrivateProfileString("Vandrel", "LastPath", "before", "vdlw.ini");
        int configure = 0;
        handlers[vdlw::DLG_CONFIG] = [&](HWND) {
            ++configure;
            std::raise(ending.number);   // with a dialog open over the main window
        };
        runMain([&](HWND hwnd) {
            setForm(hwnd, "x", "D:\\*.*");
            QTimer::singleShot(0, [hwnd] { SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_CONFIGURE, 0), 0); });
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
            EXPECT_FALSE(reinterpret_cast<QWidget*>(hwnd)->isVisible());
        });
        EXPECT_EQ(configure, 1);
        EXPECT_LT(SearchState.FilesSearched, 50u);
        EXPECT_FALSE(SearchState.Running);
        char saved[128];
        GetPrivateProfileString("Vandrel", "LastPath", "?", saved, sizeof saved, "vdlw.ini");
        EXPECT_STREQ(saved, "D:\\*.*");
    }
    clearTerminationRequest();
}

// Names pad by characters, long directory lines widen the list, the list shows whole lines and a
// status text too long for its field is shown whole in its tooltip, in both series.
TEST_F(VdlwMainWindow, TextsAreShownWhole)
{
    const std::string longDir = "a-directory-name-that-is-much-longer-than-any-file-name-in-it";
    // The literal is split because the "e" would otherwise be read as one more digit of "\x9f".
    tree.file("d/gr\xc3\xb6\xc3\x9f" "e.txt", "x");
    tree.file("d/" + longDir + "/b.txt", "x");
    for (int i = 0; i < 40; ++i)
        tree.file("d/many/f" + std::to_string(i) + ".txt", "x");
    // Too little room for the 42 matching files, so the search ends early and leaves a long text
    // in the status field.
    setListBoxCapacity(30);
    for (int base : {0, vdlw::kLibraryDialogBase}) {
        SCOPED_TRACE(base);
        HINSTANCE library = base ? LoadLibrary(vdlw::kControlLibrary) : nullptr;
        vdlw::DialogBase = base;
        runMain(
            [&](HWND hwnd) {
                setForm(hwnd, "x", "D:\\*.TXT", true);
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
                const std::vector<std::string> shown = lines();
                ASSERT_GE(shown.size(), 4u);
                // The name has 9 characters but 11 bytes. Padding by bytes would leave two blanks
                // fewer before the count and put it out of line with the others.
                EXPECT_EQ(shown[1], "  gr\xc3\xb6\xc3\x9f" "e.txt       1");
                EXPECT_EQ(shown[2], "D:\\" + longDir + "\\");
                // The list must scroll at least 10 units for each character: 61 for the name and 4
                // for "D:\" and the last backslash make 65, so 650.
                EXPECT_GE(SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_GETHORIZONTALEXTENT, 0, 0),
                          static_cast<LRESULT>(shown[2].size() * 10));
                auto* list = widget(hwnd, vdlw::IDC_LIST);
                const int viewport = list->findChild<QWidget*>("qt_scrollarea_viewport")->height();
                QApplication::processEvents();
                // A line is the font's height plus 2, and a remainder would mean a line cut off at
                // the bottom. The height is read again after the pending events, which may still
                // resize the list; the one from before is printed on failure.
                EXPECT_EQ(list->findChild<QWidget*>("qt_scrollarea_viewport")->height() % (vdlw::ListFontHeight + 2), 0)
                    << viewport;
                auto* status = static_cast<QLabel*>(widget(hwnd, vdlw::IDC_STATUS));
                const std::string text = itemText(hwnd, vdlw::IDC_STATUS);
                // rfind with position 0 looks only at the start, so this checks how the text
                // begins and leaves the rest open.
                EXPECT_EQ(text.rfind("Search terminated: out of output space. ", 0), 0u) << text;
                // The tooltip is required only when the text is wider than the field, which
                // depends on the font and the series.
                const bool fits = status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width();
                EXPECT_TRUE(fits || status->toolTip() == status->text()) << text;
            },
            base);
        if (base)
            FreeLibrary(library);
    }
    vdlw::DialogBase = 0;
}

}  // namespace
}  // namespace vdlwtest
