// Stands in for what all PM controls share (keys, mouse, colours); relies on Qt events and messages.
#include "control.h"

#include "pmpresparam.h"
#include "pmwin.h"
#include "presparams.h"
#include "window.h"

#include "dos.h"
#include "utf8.h"

#include <map>
#include <mutex>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPalette>

namespace pm::detail {

namespace {

// Carries keys, right-button releases and dropped colours from Qt widgets to their windows, and
// converts and compares control texts. A key event enters at deliverKey, travels as WM_CHAR
// through the window's procedure and, if that passes it on, reaches controlDefProc, which lets the
// widget try it and then offers it to the owner. The original event waits in a per-thread stash
// meanwhile, so the widget gets it intact instead of a copy rebuilt from the message. Text
// conversion shares a locked table that remembers the bytes behind texts that were not valid
// UTF-8.
struct KeyStash {
    HWND hwnd = 0;
    QKeyEvent* event = nullptr;
};
// The event is borrowed from Qt and valid only while deliverKey runs, which is why deliverKey puts
// the former value back before it returns.
thread_local KeyStash tCurrentKey;

struct VkMap {
    USHORT vk;
    int key;
};
// Searched in both directions, so a value should stand only once in each column. F1 to F12 are
// left out because the two functions below compute them.
const VkMap kVirtualKeys[] = {
    {VK_BACKSPACE, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab},       {VK_BACKTAB, Qt::Key_Backtab},
    {VK_NEWLINE, Qt::Key_Return},      {VK_ENTER, Qt::Key_Enter},   {VK_SHIFT, Qt::Key_Shift},
    {VK_CTRL, Qt::Key_Control},        {VK_ALT, Qt::Key_Alt},       {VK_ESC, Qt::Key_Escape},
    {VK_SPACE, Qt::Key_Space},         {VK_PAGEUP, Qt::Key_PageUp}, {VK_PAGEDOWN, Qt::Key_PageDown},
    {VK_END, Qt::Key_End},             {VK_HOME, Qt::Key_Home},     {VK_LEFT, Qt::Key_Left},
    {VK_UP, Qt::Key_Up},               {VK_RIGHT, Qt::Key_Right},   {VK_DOWN, Qt::Key_Down},
    {VK_INSERT, Qt::Key_Insert},       {VK_DELETE, Qt::Key_Delete}, {VK_MENU, Qt::Key_Menu},
};

// Returns 0 for a key without a virtual key, and keyParams then leaves KC_VIRTUALKEY unset. F3 is
// two past F1 and becomes VK_F1 + 2.
USHORT virtualKeyOf(int key)
{
    for (const VkMap& m : kVirtualKeys)
        if (m.key == key)
            return m.vk;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    return 0;
}

// The reverse of virtualKeyOf; on 0, keyEventFrom falls back to the character.
int qtKeyOf(USHORT vk)
{
    for (const VkMap& m : kVirtualKeys)
        if (m.vk == vk)
            return m.key;
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + (vk - VK_F1);
    return 0;
}

class ColourDrop : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves
            // both.
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasColor()) {
                // Both events have to be accepted, or Qt would not deliver the drop.
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasColor()) {
                QColor c = qvariant_cast<QColor>(d->mimeData()->colorData());
                // rgb() has the alpha in its top byte, and the mask removes it: 0xFF336699 becomes
                // 0x00336699.
                ULONG rgb = static_cast<ULONG>(c.rgb() & 0xFFFFFF);
                HWND hwnd = windowOfWidget(qobject_cast<QWidget*>(o));
                bool fg = d->modifiers() & Qt::ControlModifier;
                WinSetPresParam(hwnd, fg ? PP_FOREGROUNDCOLOR : PP_BACKGROUNDCOLOR, 4, &rgb);
                d->acceptProposedAction();
                return true;
            }
        }
        // Drags without a colour go on to the widget's own handling.
        return false;
    }
};

}  // namespace

void Control::applyPresParams()
{
    applyPresParamsTo(hwnd, asWidget());
}

Control* controlOf(HWND hwnd)
{
    // A cross-cast from QWidget to Control, which works because ControlWidget derives from both; a
    // widget that is no control gives null.
    return dynamic_cast<Control*>(widgetOf(hwnd));
}

void keyParams(const QKeyEvent* e, bool release, MPARAM* mp1, MPARAM* mp2)
{
    USHORT fs = 0;
    if (release)
        fs |= KC_KEYUP;
    if (e->modifiers() & Qt::ShiftModifier)
        fs |= KC_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        fs |= KC_CTRL;
    if (e->modifiers() & Qt::AltModifier)
        fs |= KC_ALT;
    USHORT vk = virtualKeyOf(e->key());
    if (vk)
        fs |= KC_VIRTUALKEY;
    USHORT ch = 0;
    QString t = e->text();
    // Ctrl with a letter yields a control character as text, which must not count as typed. Ctrl+A
    // arrives as 0x01, fails this test and leaves below with ch 'a' and no KC_CHAR.
    if (!t.isEmpty() && t.at(0).unicode() >= 0x20 && t.at(0).unicode() != 0x7F) {
        fs |= KC_CHAR;
        ch = t.at(0).unicode();
    } else if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        ch = static_cast<USHORT>((e->modifiers() & Qt::ShiftModifier ? 'A' : 'a') +
                                 (e->key() - Qt::Key_A));
    }
    // Only the low byte of the scan code fits in the message, and an auto-repeated key is sent
    // with a repeat count of 2 instead of 1.
    if (e->nativeScanCode())
        fs |= KC_SCANCODE;
    *mp1 = MPFROMSH2CH(fs, e->isAutoRepeat() ? 2 : 1, static_cast<int>(e->nativeScanCode() & 0xFF));
    *mp2 = MPFROM2SHORT(ch, vk);
}

// The caller owns the event returned.
QKeyEvent* keyEventFrom(MPARAM mp1, MPARAM mp2)
{
    USHORT fs = USHORT1FROMMP(mp1);
    USHORT ch = USHORT1FROMMP(mp2);
    USHORT vk = USHORT2FROMMP(mp2);
    Qt::KeyboardModifiers mods;
    if (fs & KC_SHIFT)
        mods |= Qt::ShiftModifier;
    if (fs & KC_CTRL)
        mods |= Qt::ControlModifier;
    if (fs & KC_ALT)
        mods |= Qt::AltModifier;
    int key = (fs & KC_VIRTUALKEY) ? qtKeyOf(vk) : 0;
    QString text;
    if (!key && ch) {
        QChar c(ch);
        // Qt's codes for letter keys are the upper-case characters, so 'a' becomes 0x41,
        // Qt::Key_A.
        key = c.toUpper().unicode();
        // Without KC_CHAR the event has a key but no text, so a rebuilt Ctrl+A does not type an
        // "a".
        if (fs & KC_CHAR)
            text = QString(c);
    }
    return new QKeyEvent((fs & KC_KEYUP) ? QEvent::KeyRelease : QEvent::KeyPress, key, mods, text);
}

void deliverKey(HWND hwnd, QKeyEvent* e)
{
    MPARAM mp1, mp2;
    keyParams(e, e->type() == QEvent::KeyRelease, &mp1, &mp2);
    // Deliveries can nest when handling a key makes another one arrive; the outer event is back in
    // place once the inner call ends.
    KeyStash saved = tCurrentKey;
    tCurrentKey = {hwnd, e};
    callProc(hwnd, WM_CHAR, mp1, mp2);
    tCurrentKey = saved;
    // Accepted even if the widget ignored it: the owner is reached by WM_CHAR, and Qt would
    // otherwise hand the event to the parent widget as well.
    e->accept();
}

void deliverMouseRelease(HWND hwnd, QWidget* w, QMouseEvent* e)
{
    if (e->button() != Qt::RightButton)
        return;
    QPoint p = e->position().toPoint();
    // Qt counts y down from the top and PM up from the bottom: in a widget 20 high, y = 0 becomes
    // 19.
    callProc(hwnd, WM_BUTTON2UP, MPFROM2SHORT(p.x(), w->height() - 1 - p.y()), 0);
}

void acceptColourDrops(QWidget* w)
{
    // One filter without state serves the widgets passed here and is kept for the life of the
    // program.
    static ColourDrop* filter = new ColourDrop;
    w->setAcceptDrops(true);
    w->installEventFilter(filter);
}

MRESULT controlDefProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CHAR: {
        Control* c = controlOf(hwnd);
        bool used = false;
        if (c) {
            if (tCurrentKey.hwnd == hwnd && tCurrentKey.event) {
                QKeyEvent* e = tCurrentKey.event;
                // Emptied before the widget runs, so a further WM_CHAR sent to this control from
                // within nativeKey is built from its own parameters and does not reuse this event.
                tCurrentKey = {};
                used = c->nativeKey(e);
            } else {
                std::unique_ptr<QKeyEvent> e(keyEventFrom(mp1, mp2));
                used = c->nativeKey(e.get());
            }
        }
        if (used)
            return TRUE;
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        return owner ? WinSendMsg(owner, WM_CHAR, mp1, mp2) : FALSE;
    }
    case WM_BUTTON2UP: {
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        if (!owner)
            return FALSE;
        // The position is relative to the control and must be mapped before the owner can use it.
        POINTL p{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
        WinMapWindowPoints(hwnd, owner, &p, 1);
        return WinSendMsg(owner, WM_BUTTON2UP, MPFROM2SHORT(p.x, p.y), mp2);
    }
    case WM_PRESPARAMCHANGED:
        if (Control* c = controlOf(hwnd))
            c->applyPresParams();
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT notifyOwner(HWND hwnd, USHORT code)
{
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    // Sent, not posted, so the owner's answer is returned; a control without an owner gets 0.
    if (!owner)
        return 0;
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                      MPFROMHWND(hwnd));
}

bool itemMatches(const std::string& item, const std::string& needle, USHORT flags)
{
    std::string a = item, b = needle;
    if (!(flags & LSS_CASESENSITIVE)) {
        dos::upperAscii(a);
        dos::upperAscii(b);
    }
    // Tested first, so LSS_SUBSTRING wins if both flags are set. An empty needle matches each item
    // here and as a prefix, but only an empty item as whole text.
    if (flags & LSS_SUBSTRING)
        return a.find(b) != std::string::npos;
    if (flags & LSS_PREFIX)
        return a.compare(0, b.size(), b) == 0;
    return a == b;
}

int sortedPosition(int count, const std::function<std::string(int)>& textAt,
                   const std::string& text, bool descending)
{
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = dos::compareNames(textAt(mid), text);
        // The items must already be in the order asked for. Equal texts count as before, so a new
        // one goes behind them: putting "c" into a, c, c, e tries index 2, then 3, and returns 3.
        bool before = descending ? c >= 0 : c <= 0;
        if (before)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

namespace {

// Texts shown from bytes that are not UTF-8, with those bytes: a field that shows such a text
// gives the same bytes back, so a search text from the command line or a profile reaches the
// search byte for byte (the Latin-1 character a byte is shown as would be two bytes in UTF-8).
struct ShownBytes {
    std::mutex lock;
    std::map<QString, std::string> texts;
};

ShownBytes& shownBytes()
{
    static ShownBytes s;
    return s;
}

void rememberBytes(const QString& text, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(shownBytes().lock);
    // Once the table is cleared, texts shown earlier convert back as plain UTF-8.
    if (shownBytes().texts.size() >= 4096)   // a bound, whatever a program shows
        shownBytes().texts.clear();
    shownBytes().texts[text] = bytes;
}

void forgetBytes(const QString& text)
{
    std::lock_guard<std::mutex> guard(shownBytes().lock);
    shownBytes().texts.erase(text);
}

}  // namespace

QString textFromBytes(const std::string& bytes)
{
    bool lossy = false, nonAscii = false;
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    const std::string_view text = bytes;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = utf8::decode(text.substr(i), &cp);
        if (len == 0) {
            // A byte that starts no valid sequence is shown as one Latin-1 character, and decoding
            // resumes at the next byte.
            out += QChar(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
            ++i;
            lossy = true;
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
        nonAscii = nonAscii || len > 1;
        i += len;
    }
    // The bytes 41 E9 show as "Aé" and are remembered, so bytesFromText gives 41 E9 back and not
    // 41 C3 A9. If 41 C3 A9 is shown later, the text is the same and the entry must go. Pure ASCII
    // cannot collide, as an invalid byte is 0x80 or above.
    if (lossy)
        rememberBytes(out, bytes);
    else if (nonAscii)
        forgetBytes(out);   // the same characters from UTF-8: the latest bytes shown win
    return out;
}

char32_t visibleControl(char32_t cp)
{
    if (cp < 0x20)
        return 0x2400 + cp;
    if (cp == 0x7F)
        return 0x2421;
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069))
        return 0xFFFD;
    return 0;
}

QString lineFromBytes(const std::string& bytes)
{
    // The table sees the text before the symbols go in, so a line in which one was replaced does
    // not lead back to its bytes.
    QString line = textFromBytes(bytes);
    // Every character with a symbol is below U+FFFF: one position, replaced in place.
    for (QChar& c : line)
        if (const char32_t shown = visibleControl(c.unicode()))
            c = QChar(static_cast<char16_t>(shown));
    return line;
}

std::string bytesFromText(const QString& text)
{
    {
        std::lock_guard<std::mutex> guard(shownBytes().lock);
        // Only the exact text is found; after a single edit the whole text is converted as UTF-8.
        auto it = shownBytes().texts.find(text);
        if (it != shownBytes().texts.end())
            return it->second;
    }
    return text.toStdString();
}

QString mnemonicText(const std::string& bytes)
{
    QString t = textFromBytes(bytes);
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == '&')
            out += "&&";
        else if (t[i] == '~' && i + 1 < t.size())
            out += '&';
        else
            out += t[i];
    }
    return out;
}

}  // namespace pm::detail
