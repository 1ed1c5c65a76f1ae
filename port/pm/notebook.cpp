// Stands in for PM's notebook control; relies on QTabWidget and an application key filter.
// The tab bar at a side draws its texts across; the filter gives the holding frame its
// WM_TRANSLATEACCEL.
#include "control.h"

#include "pmcontrols.h"
#include "pmwin.h"
#include "presparams.h"
#include "window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace pm::detail {

namespace {

// Tabs at the side show their text across, as the old desktop drew them, in the size that
// BKM_SETDIMENSIONS gives (else what the text needs).
class SideTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    // Width and height as they appear on a side tab; invalid until set, and an empty size brings
    // back the text's own size.
    QSize fixed;

protected:
    QSize tabSizeHint(int index) const override
    {
        if (fixed.isValid() && !fixed.isEmpty())
            return side() ? fixed : fixed.transposed();
        QSize s = QTabBar::tabSizeHint(index);
        return side() ? s.transposed() : s;
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (!side()) {
            QTabBar::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            p.drawControl(QStyle::CE_TabBarTabShape, opt);
            // The label is drawn as on a tab at the top, so its text lies across, with its letter
            // underlined.
            opt.shape = QTabBar::RoundedNorth;
            opt.rect = tabRect(i);
            opt.text = tabData(i).toString();
            p.drawControl(QStyle::CE_TabBarTabLabel, opt);
        }
    }

private:
    bool side() const { return shape() == RoundedEast || shape() == RoundedWest; }
};

// Stands at the same index as its tab. The struct can be copied: once inserted, the widgets belong
// to the tab widget, and the page window is kept by handle.
struct Page {
    ULONG id = 0;
    MPARAM data = 0;
    HWND window = 0;
    bool statusOn = false;
    std::string tabText;
    std::string statusText;
    QWidget* container = nullptr;   // the tab widget's page: the area and the status line
    QWidget* area = nullptr;        // holds the page window
    QLabel* status = nullptr;
};

// Shared by all notebooks, so ids differ between notebooks too. They start above 0 because 0 means
// no page.
ULONG gNextPageId = 0x100;

class Notebook;
// Live notebooks: the constructor enters itself and the destructor takes itself out, and
// Translator walks the set to find one in the window that gets a key.
std::set<Notebook*>& notebooks()
{
    static std::set<Notebook*> n;
    return n;
}

class Notebook : public ControlWidget<QTabWidget> {
public:
    explicit Notebook(const CreateInfo& info)
        : ControlWidget<QTabWidget>(info.parent), style_(info.style), bar_(new SideTabBar(this))
    {
        setTabBar(bar_);
        // As the client of its frame the notebook follows the frame's size.
        setProperty("pm.client", WinQueryWindowUShort(info.hwnd, QWS_ID) == FID_CLIENT);
        setTabPosition((style_ & BKS_MAJORTABLEFT)     ? West
                       : (style_ & BKS_MAJORTABTOP)    ? North
                       : (style_ & BKS_MAJORTABBOTTOM) ? South
                                                       : East);
        setDocumentMode(false);
        setUsesScrollButtons(false);
        connect(this, &QTabWidget::currentChanged, [this](int index) {
            ULONG cur = current_;
            current_ = pageAt(index) ? pageAt(index)->id : 0;
            if (!quiet_)
                notifySelected(cur, current_);
        });
        notebooks().insert(this);
        installTranslator();
    }
    ~Notebook() override { notebooks().erase(this); }

    std::vector<Page> pages;

    Page* find(ULONG id)
    {
        for (Page& p : pages)
            if (p.id == id)
                return &p;
        return nullptr;
    }
    Page* pageAt(int index) { return index >= 0 && index < int(pages.size()) ? &pages[index] : nullptr; }
    int indexOf(ULONG id)
    {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].id == id)
                return static_cast<int>(i);
        return -1;
    }

    ULONG insert(ULONG reference, USHORT style, USHORT order)
    {
        int at = static_cast<int>(pages.size());
        // With the reference at index 2, BKA_NEXT inserts at 3 and BKA_PREV at 2. An unknown
        // reference with either of them inserts nothing and returns 0.
        int ref = indexOf(reference);
        if (order == BKA_FIRST)
            at = 0;
        else if (order == BKA_NEXT && ref >= 0)
            at = ref + 1;
        else if (order == BKA_PREV && ref >= 0)
            at = ref;
        else if (order != BKA_LAST)
            return 0;
        Page p;
        p.id = gNextPageId++;
        p.statusOn = style & BKA_STATUSTEXTON;
        p.container = new QWidget;
        auto* layout = new QVBoxLayout(p.container);
        layout->setContentsMargins(6, 6, 6, 4);
        layout->setSpacing(4);
        p.area = new QWidget(p.container);
        if (pageMin_.isValid())
            p.area->setMinimumSize(pageMin_);
        layout->addWidget(p.area, 1);
        p.status = new QLabel(p.container);
        p.status->setAlignment((style_ & BKS_STATUSTEXTCENTER)  ? Qt::AlignHCenter
                               : (style_ & BKS_STATUSTEXTRIGHT) ? Qt::AlignRight
                                                                : Qt::AlignLeft);
        p.status->setVisible(p.statusOn);
        layout->addWidget(p.status, 0);
        paintPage(p);
        // The first tab inserted becomes current and fires currentChanged; this keeps an insertion
        // from being reported to the owner as a page turn.
        quiet_ = true;
        pages.insert(pages.begin() + at, p);
        insertTab(at, p.container, QString());
        quiet_ = false;
        current_ = pageAt(currentIndex()) ? pageAt(currentIndex())->id : 0;
        return pages[at].id;
    }

    bool remove(ULONG id)
    {
        int i = indexOf(id);
        if (i < 0)
            return false;
        // The page window goes with its page.
        if (pages[i].window)
            WinDestroyWindow(pages[i].window);
        quiet_ = true;
        QWidget* c = pages[i].container;
        // Qt picks another current tab here while pages still holds the removed entry, so current_
        // is worked out again after the erase.
        removeTab(i);
        pages.erase(pages.begin() + i);
        quiet_ = false;
        // removeTab does not delete the page widget. Deleting it later allows for a call that
        // comes from one of its own events.
        c->deleteLater();
        current_ = pageAt(currentIndex()) ? pageAt(currentIndex())->id : 0;
        return true;
    }

    bool turnTo(ULONG id)
    {
        int i = indexOf(id);
        if (i < 0)
            return false;
        // The signal is muted and the owner told by hand, so it hears of the turn once, also when
        // the page was already on top and Qt sends no signal.
        ULONG before = current_;
        quiet_ = true;
        setCurrentIndex(i);
        quiet_ = false;
        current_ = id;
        notifySelected(before, id);
        return true;
    }

    void setTabText(ULONG id, const std::string& text)
    {
        int i = indexOf(id);
        if (i < 0)
            return;
        pages[i].tabText = text;
        // The tab's letter is no shortcut of Qt's, which would be ambiguous beside a control of
        // the page with the same letter and then fire neither: the key filter turns to the tab
        // only when no control of the page took the key (turnsToTab).
        const QString mnemonic = mnemonicText(text);
        QString plain = mnemonic;
        for (qsizetype k = 0; k < plain.size(); ++k)
            if (plain[k] == QLatin1Char('&') && (k + 1 == plain.size() || plain[k + 1] != QLatin1Char('&')))
                plain.remove(k, 1);
            else if (plain[k] == QLatin1Char('&'))
                ++k;
        QTabWidget::setTabText(i, plain);
        bar_->setTabData(i, mnemonic);
    }

    void setStatus(ULONG id, const std::string& text)
    {
        if (Page* p = find(id)) {
            p->statusText = text;
            p->status->setText(textFromBytes(text));
        }
    }

    bool attach(ULONG id, HWND window)
    {
        Page* p = find(id);
        if (!p)
            return false;
        if (window) {
            QWidget* w = widgetOf(window);
            if (!w)
                return false;
            // The page window becomes part of the page, at its top left in its own size.
            QSize s = w->size();
            w->setParent(p->area);
            w->setGeometry(QRect(QPoint(0, 0), s));
            // setParent hides a widget, so it has to be shown again.
            w->show();
        }
        // A handle of 0 clears the link without destroying or moving the former window.
        p->window = window;
        return true;
    }

    void setTabSize(QSize s)
    {
        bar_->fixed = s;
        bar_->updateGeometry();
        updateGeometry();
    }

    // The notebook's size for a page of size page (toPage false), or back.
    QRect calcRect(const QRect& r, bool toPage)
    {
        if (!toPage) {
            // Remembered so that insert can give the same minimum to pages added later.
            pageMin_ = r.size();
            for (Page& p : pages)
                if (pageMin_.isValid())
            p.area->setMinimumSize(pageMin_);
        }
        // The new minimum sizes reach sizeHint through the layouts, so these are brought up to
        // date first.
        for (Page& p : pages)
            if (p.container->layout())
                p.container->layout()->activate();
        QSize whole = sizeHint();
        QSize page = pageMin_;
        for (Page& p : pages)
            page = page.expandedTo(p.area->minimumSize());
        // What the notebook adds around a page. With a hint of 460 by 340 and a page of 400 by 300
        // it is 60 by 40; toPage false adds that to r and toPage true takes it off.
        QSize extra = whole - page;
        if (toPage)
            return QRect(r.topLeft(), r.size() - extra);
        return QRect(r.topLeft(), r.size() + extra);
    }

    void setColour(ULONG which, LONG colour)
    {
        QColor c = colourOf(colour);
        if (which & (BKA_BACKGROUNDPAGECOLOR | BKA_BACKGROUNDPAGECOLORINDEX)) {
            // insert reads this through paintPage, so later pages get the colour too.
            pageColour_ = c;
            for (Page& p : pages)
                paintPage(p);
        }
        if (which & (BKA_BACKGROUNDMAJORCOLOR | BKA_BACKGROUNDMAJORCOLORINDEX)) {
            QPalette pal = bar_->palette();
            pal.setColor(QPalette::Button, c);
            pal.setColor(QPalette::Window, c);
            bar_->setPalette(pal);
        }
    }

    ULONG top() const { return current_; }
    HWND frame() const { return WinQueryWindow(hwnd, QW_PARENT); }

private:
    void paintPage(Page& p)
    {
        if (!pageColour_.isValid())
            return;
        p.container->setAutoFillBackground(true);
        QPalette pal = p.container->palette();
        pal.setColor(QPalette::Window, pageColour_);
        p.container->setPalette(pal);
    }

    void notifySelected(ULONG before, ULONG now)
    {
        PAGESELECTNOTIFY n;
        n.hwndBook = hwnd;
        n.ulPageIdCur = before;
        n.ulPageIdNew = now;
        // Copied because the object may be gone when WinSendMsg returns; members must not be read
        // before the WinIsWindow test.
        HWND self = hwnd;
        HWND owner = WinQueryWindow(self, QW_OWNER);
        if (owner)
            WinSendMsg(owner, WM_CONTROL,
                       MPFROM2SHORT(WinQueryWindowUShort(self, QWS_ID), BKN_PAGESELECTED),
                       MPFROMP(&n));
        // The owner may have closed the notebook meanwhile.
        if (!WinIsWindow(0, self))
            return;
        // Looked up after the owner was told, so a page window it attached during BKN_PAGESELECTED
        // gets the focus message too.
        if (Page* p = find(now); p && p->window)
            WinSendMsg(p->window, WM_SETFOCUS, MPFROMHWND(p->window), TRUE);
    }

    static void installTranslator();

    ULONG style_;
    SideTabBar* bar_;
    ULONG current_ = 0;
    bool quiet_ = false;
    QSize pageMin_;
    QColor pageColour_;
};

// Hands every key press and release in a window that holds a notebook to that window's frame as
// WM_TRANSLATEACCEL before the focus window sees it. A key that an unused child passes on to its
// parents is offered once, at the first receiver.
class Translator : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::ShortcutOverride && w) {
            // With the focus on the tabs their letters come before the page's: the key is kept
            // from the page's shortcuts and comes back as a key press.
            for (Notebook* n : notebooks())
                if (w == n->tabBar() && tabOfKey(n, static_cast<QKeyEvent*>(e)) >= 0) {
                    e->accept();
                    return true;
                }
            return false;
        }
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        if (!w)
            return false;
        bool first = w == QApplication::focusWidget() || e != last_ || !lastReceiver_ ||
                     !w->isAncestorOf(lastReceiver_);
        if (!first)
            return false;
        last_ = e;
        lastReceiver_ = w;
        QWidget* top = w->window();
        for (Notebook* n : notebooks()) {
            if (n->window() != top)
                continue;
            if (turnsPage(n, static_cast<QKeyEvent*>(e)) || turnsToTab(n, static_cast<QKeyEvent*>(e))) {
                lastReceiver_ = nullptr;
                return true;
            }
            HWND frame = n->frame();
            if (!frame)
                return false;
            QMSG q;
            q.hwnd = windowOfWidget(w);
            q.msg = WM_CHAR;
            keyParams(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyRelease, &q.mp1, &q.mp2);
            if (WinSendMsg(frame, WM_TRANSLATEACCEL, MPFROMP(&q), 0)) {
                lastReceiver_ = nullptr;
                return true;
            }
            return false;
        }
        return false;
    }

private:
    // Ctrl+PgDn and Ctrl+Tab turn to the next page, Ctrl+PgUp and Ctrl+Shift+Tab to the one
    // before, wrapping, from wherever the focus is in the notebook's window.
    static bool turnsPage(Notebook* n, const QKeyEvent* k)
    {
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        int step = 0;
        if (mods == Qt::ControlModifier && (k->key() == Qt::Key_PageDown || k->key() == Qt::Key_Tab))
            step = 1;
        else if (mods == Qt::ControlModifier && k->key() == Qt::Key_PageUp)
            step = -1;
        else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && k->key() == Qt::Key_Backtab)
            step = -1;
        if (step == 0 || n->count() < 2)
            return false;
        if (k->type() == QEvent::KeyPress)
            n->setCurrentIndex((n->currentIndex() + step + n->count()) % n->count());
        return true;
    }

    // The tab whose letter Alt and the key give, or -1.
    static int tabOfKey(Notebook* n, const QKeyEvent* k)
    {
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
            return -1;
        const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(k->key())));
        for (int i = 0; i < n->count(); ++i)
            if (QKeySequence::mnemonic(n->tabBar()->tabData(i).toString()) == pressed)
                return i;
        return -1;
    }

    // Alt and a tab's letter turn to that tab. Qt offers a key to the page's own mnemonics
    // first, so it reaches this filter only when no control of the page shown uses the letter, or
    // when the tabs have the focus.
    static bool turnsToTab(Notebook* n, const QKeyEvent* k)
    {
        const int tab = tabOfKey(n, k);
        if (tab < 0)
            return false;
        if (k->type() == QEvent::KeyPress)
            n->setCurrentIndex(tab);
        return true;
    }

    const QEvent* last_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

void Notebook::installTranslator()
{
    // One filter serves all notebooks, since it is installed on the application and sees the keys
    // of all its windows.
    static Translator* t = nullptr;
    if (!t) {
        t = new Translator;
        qApp->installEventFilter(t);
    }
}

Notebook* notebookOf(HWND hwnd)
{
    return dynamic_cast<Notebook*>(widgetOf(hwnd));
}

ULONG copyText(const std::string& text, MPARAM mp2)
{
    auto* bt = static_cast<BOOKTEXT*>(PVOIDFROMMP(mp2));
    // Without a usable buffer the answer is the length of the text, not counting the closing zero.
    if (!bt || !bt->pString || bt->textLen == 0)
        return static_cast<ULONG>(text.size());
    // A textLen of 8 and a text of 12 bytes give 7 bytes, the closing zero and a result of 7.
    std::size_t n = std::min<std::size_t>(text.size(), bt->textLen - 1);
    std::copy_n(text.data(), n, bt->pString);
    bt->pString[n] = 0;
    return static_cast<ULONG>(n);
}

}  // namespace

Control* createNotebook(const CreateInfo& info)
{
    return new Notebook(info);
}

MRESULT notebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Notebook* nb = notebookOf(hwnd);
    if (!nb)
        return controlDefProc(hwnd, msg, mp1, mp2);
    // This is the page id for messages about a page and the reference page for BKM_INSERTPAGE.
    // BKM_SETDIMENSIONS, BKM_SETNOTEBOOKCOLORS and BKM_CALCPAGERECT carry something else in mp1
    // and read it themselves.
    ULONG id = ULONGFROMMP(mp1);
    switch (msg) {
    case BKM_INSERTPAGE:
        return nb->insert(id, USHORT1FROMMP(mp2), USHORT2FROMMP(mp2));
    case BKM_DELETEPAGE: return nb->remove(id);
    case BKM_TURNTOPAGE: return nb->turnTo(id);
    case BKM_QUERYPAGECOUNT: return static_cast<MRESULT>(nb->pages.size());
    case BKM_QUERYPAGEID: {
        USHORT order = USHORT1FROMMP(mp2);
        int n = static_cast<int>(nb->pages.size());
        int i = nb->indexOf(id);
        // Steps off either end need no test here: with 3 pages, the one after index 2 is 3, which
        // pageAt turns into null and so into 0.
        int at = order == BKA_FIRST  ? 0
                 : order == BKA_LAST ? n - 1
                 : order == BKA_TOP  ? nb->indexOf(nb->top())
                 : order == BKA_NEXT ? (i < 0 ? -1 : i + 1)
                 : order == BKA_PREV ? (i < 0 ? -1 : i - 1)
                                     : -1;
        Page* p = nb->pageAt(at);
        return p ? p->id : 0;
    }
    case BKM_SETPAGEDATA:
        if (Page* p = nb->find(id)) {
            p->data = mp2;
            return TRUE;
        }
        return FALSE;
    case BKM_QUERYPAGEDATA: {
        Page* p = nb->find(id);
        return p ? p->data : 0;
    }
    case BKM_SETPAGEWINDOWHWND: return nb->attach(id, HWNDFROMMP(mp2));
    case BKM_QUERYPAGEWINDOWHWND: {
        Page* p = nb->find(id);
        // The window may have been destroyed on its own since it was attached; a dead handle is
        // reported as 0.
        return p && WinIsWindow(0, p->window) ? p->window : 0;
    }
    case BKM_SETSTATUSLINETEXT:
        if (!nb->find(id))
            return FALSE;
        nb->setStatus(id, mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "");
        return TRUE;
    case BKM_QUERYSTATUSLINETEXT: {
        Page* p = nb->find(id);
        return p ? copyText(p->statusText, mp2) : 0;
    }
    case BKM_SETTABTEXT:
        if (!nb->find(id))
            return FALSE;
        nb->setTabText(id, mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "");
        return TRUE;
    case BKM_QUERYTABTEXT: {
        Page* p = nb->find(id);
        return p ? copyText(p->tabText, mp2) : 0;
    }
    case BKM_SETDIMENSIONS:
        if (USHORT1FROMMP(mp2) == BKA_MAJORTAB)
            nb->setTabSize(QSize(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
        // Minor tabs and page buttons are not shown.
        return TRUE;
    case BKM_SETNOTEBOOKCOLORS:
        nb->setColour(ULONGFROMMP(mp2), LONGFROMMP(mp1));
        return TRUE;
    case BKM_CALCPAGERECT: {
        auto* r = static_cast<RECTL*>(PVOIDFROMMP(mp1));
        if (!r)
            return FALSE;
        // PM's rectangle counts y upward, but calcRect changes just the size and keeps the corner,
        // so xLeft and yBottom come back as they were.
        QRect q(r->xLeft, r->yBottom, r->xRight - r->xLeft, r->yTop - r->yBottom);
        QRect out = nb->calcRect(q, mp2 != 0);
        *r = RECTL{out.x(), out.y(), out.x() + out.width(), out.y() + out.height()};
        return TRUE;
    }
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail
