// Stands in for PM's system services; relies on QMessageBox, QFileDialog, QClipboard and port/dos.
#include "pmservices.h"

#include "control.h"
#include "frame.h"
#include "pmtest.h"
#include "pmwin.h"
#include "presparams.h"
#include "resources.h"
#include "window.h"

#include "dos.h"
#include "os2sound.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using namespace pm::detail;

namespace {

// Carries out message boxes, alarms, font, colour and file choosers, the clipboard, system values
// and the window list with Qt. Calls may come from threads other than Qt's, so each piece of
// widget work is handed to onUiThread, after the locks taken here are released. The box and the
// choosers first look for an answer queued through pm::test and show a dialog only when none
// waits; boxes, file dialogs and alarms are also recorded for tests to read back. Clipboard
// changes need WinOpenClipbrd first, on the same thread, and WinCloseClipbrd afterwards lets the
// next thread in.
struct Hooks {
    std::mutex lock;
    std::deque<ULONG> boxAnswers;
    std::vector<pm::test::MessageBoxCall> boxes;
    std::deque<std::pair<ULONG, std::string>> fileAnswers;
    std::deque<std::string> fontAnswers;
    std::deque<LONG> colourAnswers;
    std::vector<pm::test::FileDialogCall> files;
    std::vector<ULONG> alarms;
    std::string clipboard;
    // Tells an empty text that was set from no text at all, which the string alone cannot.
    bool clipboardSet = false;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

// Exclusive hold on the clipboard by one thread. The owner means something only while open is
// true, and both are read and written under the lock.
struct Clipboard {
    std::mutex lock;
    std::condition_variable freed;
    bool open = false;
    std::thread::id owner;
};

Clipboard& clip()
{
    static Clipboard c;
    return c;
}

// Dialogs are parented to the top-level window around the owner. An owner without a widget gives
// null, and so a dialog without a parent.
QWidget* ownerWidget(HWND owner)
{
    QWidget* w = widgetOf(owner);
    return w ? w->window() : nullptr;
}

// Declared ahead because its body needs the switch list, which is defined further down.
std::string defaultBoxTitle(HWND owner);

}  // namespace

ULONG WinMessageBox(HWND, HWND owner, PCSZ text, PCSZ title, ULONG, ULONG style)
{
    // The texts are copied into strings so that the lambda below can capture them by value. Only a
    // null title is replaced; an empty one stays empty.
    std::string t = text ? text : "", ti = title ? title : defaultBoxTitle(owner);
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        // Recorded before the answers are looked at, so a test sees the call whether or not it
        // queued an answer for it.
        hooks().boxes.push_back({t, ti, style});
        if (!hooks().boxAnswers.empty()) {
            // A queued answer is returned as it is, without a check that the style offers such a
            // button.
            ULONG a = hooks().boxAnswers.front();
            hooks().boxAnswers.pop_front();
            return a;
        }
    }
    return static_cast<ULONG>(onUiThread([=]() -> MRESULT {
        QMessageBox box(ownerWidget(owner));
        box.setText(textFromBytes(t));
        box.setWindowTitle(textFromBytes(ti));
        ULONG icon = style & 0x70;
        box.setIcon(icon == MB_ERROR ? QMessageBox::Critical
                    : icon == MB_WARNING ? QMessageBox::Warning
                    : icon == MB_QUERY ? QMessageBox::Question
                    : icon == MB_INFORMATION ? QMessageBox::Information : QMessageBox::NoIcon);
        struct B {
            QMessageBox::StandardButton b;
            ULONG id;
        };
        std::vector<B> buttons;
        // The button order in each list matters: the default button is picked by its index, and
        // the last entry decides the result when no button matches.
        switch (style & 0x0F) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, MBID_OK}, {QMessageBox::Cancel, MBID_CANCEL}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Cancel, MBID_CANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, MBID_ABORT}, {QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Ignore, MBID_IGNORE}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}}; break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}, {QMessageBox::Cancel, MBID_CANCEL}};
            break;
        case MB_CANCEL: buttons = {{QMessageBox::Cancel, MBID_CANCEL}}; break;
        case MB_ENTER: buttons = {{QMessageBox::Ok, MBID_ENTER}}; break;
        default: buttons = {{QMessageBox::Ok, MBID_OK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (auto& b : buttons)
            all |= b.b;
        box.setStandardButtons(all);
        // With MB_YESNOCANCEL and MB_DEFBUTTON2, def is 1 and No becomes the default. With a
        // single OK button the same flag points past the list, so the choice is left to Qt.
        std::size_t def = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
        if (def < buttons.size())
            box.setDefaultButton(buttons[def].b);
        // Escape is tied to Cancel only where the style has that button; otherwise Qt decides what
        // Escape does.
        for (auto& b : buttons)
            if (b.id == MBID_CANCEL)
                box.setEscapeButton(b.b);
        int r = box.exec();
        for (auto& b : buttons)
            if (b.b == r)
                return b.id;
        // Reached when the result matches no listed button: it counts as Cancel if the list ends
        // with Cancel, else as MBID_ERROR.
        return buttons.back().id == MBID_CANCEL ? MBID_CANCEL : MBID_ERROR;
    }));
}

BOOL WinAlarm(HWND, ULONG kind)
{
    {
        // The guard ends before the beep, so other threads can use the hooks while the tone plays.
        std::lock_guard<std::mutex> guard(hooks().lock);
        hooks().alarms.push_back(kind);
    }
    switch (kind) {
    case WA_ERROR: DosBeep(440, 150); break;
    case WA_NOTE: DosBeep(1200, 50); break;
    default: DosBeep(880, 80); break;
    }
    return TRUE;
}

namespace {

// The next answer a test queued for a chooser: true, and it is taken; false when none waits.
template <typename T>
bool takeQueuedAnswer(std::deque<T>& answers, T* out)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    if (answers.empty())
        return false;
    *out = std::move(answers.front());
    answers.pop_front();
    return true;
}

}  // namespace

// Takes and returns the font as "size.family" in the caller's buffer, where cb counts the
// terminating zero too: "10.Helv" has 7 characters and needs cb to be at least 8. On FALSE the
// buffer is unchanged.
BOOL WinChooseFont(HWND owner, PCSZ title, char* nameSize, ULONG cb)
{
    if (!nameSize || cb == 0)
        return FALSE;
    std::string chosen;
    if (!takeQueuedAnswer(hooks().fontAnswers, &chosen)) {
        const QFont start = fontFromName(nameSize);
        // Capturing by reference relies on onUiThread returning only after the lambda has run,
        // since chosen is read right afterwards.
        onUiThread([&]() -> MRESULT {
            bool ok = false;
            const QFont f = QFontDialog::getFont(&ok, start, ownerWidget(owner), textFromBytes(title ? title : ""));
            // QFontInfo gives the size of the font really used, also where the QFont holds a pixel
            // size and has no point size of its own.
            if (ok)
                chosen = std::to_string(std::max(1, QFontInfo(f).pointSize())) + "." + f.family().toStdString();
            return 0;
        });
    }
    // A cancelled dialog leaves chosen empty, so a test can queue an empty string to play a
    // cancel.
    if (chosen.empty() || chosen.size() >= cb)
        return FALSE;
    std::memcpy(nameSize, chosen.c_str(), chosen.size() + 1);
    return TRUE;
}

BOOL WinChooseColour(HWND owner, PCSZ title, LONG* rgb)
{
    if (!rgb)
        return FALSE;
    // A negative value stands for no choice, so a queued negative answer acts as a cancel and
    // leaves *rgb alone.
    LONG chosen = -1;
    if (!takeQueuedAnswer(hooks().colourAnswers, &chosen)) {
        const QColor start = colourOf(*rgb & 0xFFFFFF);
        onUiThread([&]() -> MRESULT {
            const QColor c = QColorDialog::getColor(start, ownerWidget(owner), textFromBytes(title ? title : ""));
            // rgb() carries alpha in its top byte: 0xFF102030 is cut to 0x102030.
            if (c.isValid())
                chosen = static_cast<LONG>(c.rgb() & 0xFFFFFFu);
            return 0;
        });
    }
    if (chosen < 0)
        return FALSE;
    *rgb = chosen;
    return TRUE;
}

// The user's answer is in fd->lReturn, not in the return value, which is merely a window handle.
// Only a null or too small structure gives 0, and then lReturn is not written.
HWND WinFileDlg(HWND, HWND owner, FILEDLG* fd)
{
    if (!fd || fd->cbSize < sizeof(FILEDLG))
        return 0;
    // strnlen keeps the read inside the array even when the caller left no terminating zero.
    std::string proposed(fd->szFullFile, strnlen(fd->szFullFile, sizeof fd->szFullFile));
    std::string title = fd->pszTitle ? fd->pszTitle : "";
    ULONG result = DID_CANCEL;
    std::string chosen;
    bool answered = false;
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        hooks().files.push_back({title, proposed, fd->fl});
        if (!hooks().fileAnswers.empty()) {
            result = hooks().fileAnswers.front().first;
            chosen = hooks().fileAnswers.front().second;
            hooks().fileAnswers.pop_front();
            answered = true;
        }
    }
    if (!answered) {
        std::string hostProposed;
        if (!proposed.empty())
            dos::hostPath(proposed, &hostProposed);
        // Without a proposed name, or when it has no host path, the dialog starts in the current
        // directory of the current drive.
        if (hostProposed.empty()) {
            int drive = 0;
            std::uint32_t map = 0;
            dos::queryCurrentDisk(&drive, &map);
            dos::hostPath(dos::currentDirText(drive), &hostProposed);
        }
        QString host;
        bool save = fd->fl & FDS_SAVEAS_DIALOG;
        onUiThread([&]() -> MRESULT {
            // Qt does not ask before an existing file is chosen for saving, so that question is
            // left to the caller.
            QFileDialog::Options opts = QFileDialog::DontConfirmOverwrite;
            QString t = textFromBytes(title);
            QString start = QString::fromStdString(hostProposed);
            host = save ? QFileDialog::getSaveFileName(ownerWidget(owner), t, start, {}, nullptr, opts)
                        : QFileDialog::getOpenFileName(ownerWidget(owner), t, start, {}, nullptr, opts);
            return 0;
        });
        if (!host.isEmpty()) {
            // A chosen file that cannot be expressed as a DOS path leaves the result at
            // DID_CANCEL.
            if (dos::dosPathFromHost(host.toStdString(), &chosen) == dos::kOk)
                result = DID_OK;
        }
    }
    // Queued answers pass through here as well, so a test's relative path is made full just like a
    // user's choice.
    if (result == DID_OK) {
        std::string full = chosen;
        if (dos::queryFullPath(chosen, &full) != dos::kOk)
            full = chosen;
        // A path that does not fit with its terminating zero is reported as a cancel, and
        // szFullFile keeps the proposed name.
        if (full.empty() || full.size() >= sizeof fd->szFullFile) {
            result = DID_CANCEL;
        } else {
            std::memcpy(fd->szFullFile, full.c_str(), full.size() + 1);
        }
    }
    fd->lReturn = result;
    return owner ? owner : HWND_DESKTOP;
}

// Blocks while another thread holds the clipboard. Opening again on the holding thread succeeds at
// once but is not counted: a single WinCloseClipbrd frees it after any number of opens.
BOOL WinOpenClipbrd(HAB)
{
    std::unique_lock<std::mutex> guard(clip().lock);
    if (clip().open && clip().owner == std::this_thread::get_id())
        return TRUE;
    // The predicate is tested again after each wakeup, because notify_all wakes all waiters and
    // only one of them can take the clipboard.
    clip().freed.wait(guard, [] { return !clip().open; });
    clip().open = true;
    clip().owner = std::this_thread::get_id();
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB)
{
    {
        // The ownership check has a scope of its own, so this lock is held neither with the hooks
        // lock nor during the call to the UI thread.
        std::lock_guard<std::mutex> guard(clip().lock);
        if (!clip().open || clip().owner != std::this_thread::get_id())
            return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        hooks().clipboard.clear();
        hooks().clipboardSet = false;
    }
    onUiThread([]() -> MRESULT {
        QApplication::clipboard()->clear();
        return 0;
    });
    return TRUE;
}

// Accepts only CF_TEXT passed by pointer. On success the buffer is consumed here, so the caller
// must not touch it again; after FALSE it still belongs to the caller.
BOOL WinSetClipbrdData(HAB, std::uintptr_t data, ULONG format, ULONG flags)
{
    {
        std::lock_guard<std::mutex> guard(clip().lock);
        if (!clip().open || clip().owner != std::this_thread::get_id())
            return FALSE;
    }
    if (format != CF_TEXT || !(flags & CFI_POINTER) || !data)
        return FALSE;
    auto* text = reinterpret_cast<char*>(data);
    std::string bytes(text);
    // The buffer must come from malloc or a relative of it, because it is released with free.
    std::free(text);
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        // The original bytes are kept beside the desktop's converted text, so a query gives back
        // exactly what was set.
        hooks().clipboard = bytes;
        hooks().clipboardSet = true;
    }
    onUiThread([bytes]() -> MRESULT {
        QApplication::clipboard()->setText(textFromBytes(bytes));
        return 0;
    });
    return TRUE;
}

// Returns a pointer into the stored string. The caller must not free it, and must copy the text
// before the next set or empty, which can invalidate it.
std::uintptr_t WinQueryClipbrdData(HAB, ULONG format)
{
    if (format != CF_TEXT)
        return 0;
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().clipboardSet ? reinterpret_cast<std::uintptr_t>(hooks().clipboard.c_str()) : 0;
}

BOOL WinCloseClipbrd(HAB)
{
    std::lock_guard<std::mutex> guard(clip().lock);
    if (!clip().open || clip().owner != std::this_thread::get_id())
        return FALSE;
    clip().open = false;
    clip().freed.notify_all();
    return TRUE;
}

// Sizes are in pixels. Without a primary screen its width and height are 0, as is the value of an
// id not listed here.
LONG WinQuerySysValue(HWND, LONG id)
{
    return static_cast<LONG>(onUiThread([id]() -> MRESULT {
        QScreen* s = QGuiApplication::primaryScreen();
        QRect g = s ? s->geometry() : QRect();
        switch (id) {
        case SV_CXSCREEN: return g.width();
        case SV_CYSCREEN: return g.height();
        case SV_CXICON:
        case SV_CYICON: return 32;
        case SV_CYTITLEBAR: return 24;
        case SV_CXVSCROLL:
        case SV_CYHSCROLL: return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        default: return 0;
        }
    }));
}

namespace {

// Guards both the switch list and gNextSwitch.
std::mutex& switchLock()
{
    static std::mutex m;
    return m;
}
std::map<HSWITCH, SWCNTRL>& switches()
{
    static std::map<HSWITCH, SWCNTRL> s;
    return s;
}
// Starts at 1 because 0 is the failure value of the functions that return a handle.
HSWITCH gNextSwitch = 1;

// A message box without a title of its own carries the program's: the title of its entry in the
// window list, else the title of the owner's frame.
std::string defaultBoxTitle(HWND owner)
{
    {
        std::lock_guard<std::mutex> guard(switchLock());
        // The map is ordered by handle, so begin() is the oldest entry still listed.
        if (!switches().empty())
            return switches().begin()->second.szSwtitle;
    }
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    std::string title;
    // Walks from the owner up to its top-level window. Each frame met overwrites the title, so the
    // outermost one wins.
    for (auto w = findWindow(owner); w; w = findWindow(w->parent)) {
        if (w->className == WC_FRAME)
            title = w->text;
        if (w->parent == HWND_DESKTOP)
            break;
    }
    return title;
}

// Takes its own copy of the entry to the UI thread. An entry without an icon leaves the present
// icons alone, and the application's name is set even when the window has no widget.
void showEntry(const SWCNTRL& e)
{
    onUiThread([e]() -> MRESULT {
        QIcon icon = iconOf(e.hwndIcon);
        if (QWidget* w = widgetOf(e.hwnd)) {
            if (!icon.isNull())
                w->setWindowIcon(icon);
            w->setWindowIconText(textFromBytes(e.szSwtitle));
        }
        if (!icon.isNull())
            QApplication::setWindowIcon(icon);
        QApplication::setApplicationName(textFromBytes(e.szSwtitle));
        return 0;
    });
}

}  // namespace

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry)
{
    if (!entry)
        return 0;
    HSWITCH h;
    {
        std::lock_guard<std::mutex> guard(switchLock());
        h = gNextSwitch++;
        switches()[h] = *entry;
    }
    // Shown after the lock is released, because the work is passed to the UI thread, which may
    // need the switch list itself.
    showEntry(*entry);
    return h;
}

// When several entries name the same window, the one with the lowest handle is returned. The
// process id plays no part.
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID)
{
    std::lock_guard<std::mutex> guard(switchLock());
    for (auto& [h, e] : switches())
        if (e.hwnd == hwnd)
            return h;
    return 0;
}

// Returns 0 for success and 1 for a null entry or unknown handle, the reverse of the BOOL
// functions above.
ULONG WinChangeSwitchEntry(HSWITCH sw, const SWCNTRL* entry)
{
    if (!entry)
        return 1;
    {
        std::lock_guard<std::mutex> guard(switchLock());
        auto it = switches().find(sw);
        if (it == switches().end())
            return 1;
        it->second = *entry;
    }
    showEntry(*entry);
    return 0;
}

ULONG WinRemoveSwitchEntry(HSWITCH sw)
{
    std::lock_guard<std::mutex> guard(switchLock());
    return switches().erase(sw) ? 0 : 1;
}

namespace pm::test {

// Answers are used in the order queued, one for each box.
void answerMessageBox(ULONG mbid)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().boxAnswers.push_back(mbid);
}

std::vector<MessageBoxCall> messageBoxes()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().boxes;
}

// Drops unused answers along with the records, so that a leftover one cannot answer a box of the
// next test.
void clearMessageBoxes()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().boxes.clear();
    hooks().boxAnswers.clear();
}

void answerFontDialog(const std::string& nameSize)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().fontAnswers.push_back(nameSize);
}

void answerColourDialog(LONG rgb)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().colourAnswers.push_back(rgb);
}

// The path matters only when the result is DID_OK.
void answerFileDialog(ULONG result, const std::string& dosPath)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().fileAnswers.emplace_back(result, dosPath);
}

std::vector<FileDialogCall> fileDialogs()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().files;
}

void clearFileDialogs()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().files.clear();
    hooks().fileAnswers.clear();
}

std::vector<ULONG> alarms()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().alarms;
}

void clearAlarms()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().alarms.clear();
}

std::string clipboardBytes()
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().clipboard;
}

// Reads what really reached Qt's clipboard, whereas clipboardBytes gives the port's own stored
// bytes.
std::string desktopClipboardText()
{
    std::string out;
    onUiThread([&out]() -> MRESULT {
        out = QApplication::clipboard()->text().toStdString();
        return 0;
    });
    return out;
}

}  // namespace pm::test
