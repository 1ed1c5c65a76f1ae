// What the dialog tests share: the window system, a watchdog, a temporary tree with its own
// configuration, the shared records at their start values, and ways to work a dialog's controls.
#pragma once

#include "dialogids.h"
#include "dialogtexts.h"

#include "dos.h"
#include "os2sound.h"
#include "pm.h"
#include "pmtest.h"
#include "sharedrecords.h"
#include "temptree.h"
#include "watchdog.h"
#include "window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace dialogtest {

using testsupport::Watchdog;

class WindowSystem : public ::testing::Environment {
public:
    void SetUp() override
    {
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
    }
};
inline const auto* gWindowSystem = ::testing::AddGlobalTestEnvironment(new WindowSystem);

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedRecords();
        registerDialogResources();
        pm::test::clearMessageBoxes();
        pm::test::clearAlarms();
        os2::test::clearBeeps();
    }
    void TearDown() override
    {
        for (HWND d : opened_)
            if (WinIsWindow(0, d))
                WinDestroyWindow(d);
    }

    // Loads a dialog as WinDlgBox does, without its modal loop: the test works the controls and
    // then asks for the result (a dismissed dialog is hidden).
    HWND open(PFNWP proc, ULONG id, void* data = nullptr)
    {
        HWND d = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, proc, 0, id, data);
        EXPECT_NE(d, 0u);
        opened_.push_back(d);
        return d;
    }
    static bool isOpen(HWND dlg) { return WinIsWindowVisible(dlg); }
    // The result of a dismissed dialog.
    static ULONG result(HWND dlg)
    {
        EXPECT_FALSE(isOpen(dlg));
        return isOpen(dlg) ? 0xDEAD : WinProcessDlg(dlg);
    }
    static void command(HWND dlg, USHORT id)
    {
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }

    static std::string text(HWND dlg, ULONG id)
    {
        char buf[512];
        WinQueryDlgItemText(dlg, id, sizeof buf, buf);
        return buf;
    }
    static std::vector<std::string> items(HWND dlg, ULONG list)
    {
        std::vector<std::string> out;
        LONG n = LONG(WinSendDlgItemMsg(dlg, list, LM_QUERYITEMCOUNT, 0, 0));
        for (LONG i = 0; i < n; ++i) {
            char buf[256];
            WinSendDlgItemMsg(dlg, list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
            out.push_back(buf);
        }
        return out;
    }
    static std::vector<std::string> selected(HWND dlg, ULONG list)
    {
        std::vector<std::string> all = items(dlg, list), out;
        for (SHORT i = SHORT1FROMMR(WinSendDlgItemMsg(dlg, list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
             i != LIT_NONE;
             i = SHORT1FROMMR(WinSendDlgItemMsg(dlg, list, LM_QUERYSELECTION, MPFROMSHORT(i), 0)))
            out.push_back(all[i]);
        return out;
    }
    // Selects exactly the items with these texts, as the user's clicks would.
    static void selectOnly(HWND dlg, ULONG list, const std::vector<std::string>& wanted)
    {
        std::vector<std::string> all = items(dlg, list);
        for (std::size_t i = 0; i < all.size(); ++i) {
            bool on = false;
            for (auto& w : wanted)
                on = on || w == all[i];
            WinSendDlgItemMsg(dlg, list, LM_SELECTITEM, MPFROMSHORT(SHORT(i)), MPFROMSHORT(on));
        }
    }
    // A key pressed (and, with release, let go) on a control, as Qt delivers it.
    static void key(HWND dlg, ULONG id, int qtKey, bool release = false,
                    Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = pm::detail::widgetOf(WinWindowFromID(dlg, id));
        ASSERT_NE(w, nullptr);
        QKeyEvent press(release ? QEvent::KeyRelease : QEvent::KeyPress, qtKey, mods);
        QApplication::sendEvent(w, &press);
    }

    // The current drive's letter and a drive's current-directory text.
    static char currentDrive()
    {
        int drive = 0;
        std::uint32_t map = 0;
        dos::queryCurrentDisk(&drive, &map);
        return char('A' + drive - 1);
    }
    static std::string dirOf(char letter) { return dos::currentDirText(letter - 'A' + 1); }

    testsupport::TempTree tree_;
    std::vector<HWND> opened_;
};

// The visible top-level dialog with this title, 0 when none is shown.
inline HWND shownDialog(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return pm::detail::windowOfWidget(w);
    return 0;
}

// Runs steps once the dialog with this title is shown by a modal loop that the test has started.
inline void whenShown(const QString& title, std::function<void(HWND)> steps)
{
    auto timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, title, steps] {
        if (HWND d = shownDialog(title)) {
            timer->stop();
            timer->deleteLater();
            steps(d);
        }
    });
    timer->start();
}

}  // namespace dialogtest
