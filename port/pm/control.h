// Stands in for PM's control kinds; relies on one Qt widget class per kind.
// Internal to the port.
//
// Adding a control kind: write a widget class deriving from ControlWidget<QtBase>, a default
// window procedure that handles the kind's messages and passes the rest to controlDefProc, and
// register both with a ControlKind entry in controlkinds.cpp. The kind's class name then works in
// WinCreateWindow and in dialog templates, and WinSubclassWindow returns the default procedure.
#pragma once

#include "pmdef.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

namespace pm::detail {

// What the port needs from every control's widget.
class Control {
public:
    virtual ~Control() = default;
    virtual QWidget* asWidget() = 0;
    // The window text (bytes); kinds without a visible text keep it.
    virtual void setText(const std::string& bytes) { text_ = bytes; }
    virtual std::string text() const { return text_; }
    // The base widget's own handling of a key; true when it used the key.
    virtual bool nativeKey(QKeyEvent*) { return false; }
    // A presentation parameter changed; the widget shows the new colours and font.
    virtual void applyPresParams();
    // Where the widget goes for the window's rectangle (Qt coordinates of the parent); a kind
    // whose widget has its own height (a drop-down combo box) or size (an icon button that sizes
    // itself) adjusts it.
    virtual QRect placement(const QRect& r) { return r; }

    HWND hwnd = 0;

protected:
    std::string text_;
};

Control* controlOf(HWND hwnd);

// Routes a key event of a widget to its window as WM_CHAR.
void deliverKey(HWND hwnd, QKeyEvent* e);
// Routes a mouse release to its window (WM_BUTTON2UP for the right button).
void deliverMouseRelease(HWND hwnd, QWidget* w, QMouseEvent* e);
// Installs colour dropping on a widget (a colour dropped sets the background, with Ctrl the
// foreground).
void acceptColourDrops(QWidget* w);

// WM_CHAR parameters of a Qt key event, and a key event made from WM_CHAR parameters.
void keyParams(const QKeyEvent* e, bool release, MPARAM* mp1, MPARAM* mp2);
QKeyEvent* keyEventFrom(MPARAM mp1, MPARAM mp2);

template <class Base>
class ControlWidget : public Base, public Control {
public:
    using Base::Base;
    QWidget* asWidget() override { return this; }
    bool nativeKey(QKeyEvent* e) override
    {
        e->accept();
        if (e->type() == QEvent::KeyRelease)
            Base::keyReleaseEvent(e);
        else
            Base::keyPressEvent(e);
        return e->isAccepted();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override { deliverKey(hwnd, e); }
    void keyReleaseEvent(QKeyEvent* e) override { deliverKey(hwnd, e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        Base::mouseReleaseEvent(e);
        deliverMouseRelease(hwnd, this, e);
    }
};

// How far a control's placement grew its template rectangle up and down, so that a font change
// grows it anew from the template's rectangle where the control stands now.
class GrownPlacement {
public:
    QRect grownBy(const QRect& r, int up, int down)
    {
        placed_ = true;
        up_ = up;
        down_ = down;
        return r.adjusted(0, -up, 0, down);
    }
    bool placed() const { return placed_; }
    // The template's rectangle of a control that stands at `now`.
    QRect ungrown(const QRect& now) const { return now.adjusted(0, up_, 0, -down_); }

private:
    bool placed_ = false;
    int up_ = 0;
    int down_ = 0;
};

// What the creation of a control is given.
struct CreateInfo {
    HWND hwnd = 0;
    ULONG style = 0;
    std::string text;
    void* ctlData = nullptr;
    QWidget* parent = nullptr;
};

struct ControlKind {
    const char* className;
    PFNWP defaultProc;
    Control* (*create)(const CreateInfo& info);
    ULONG cbWindowWords;
};

const ControlKind* findControlKind(const std::string& className);

// The default procedure of every control for what its own kind does not handle: WM_CHAR that
// the widget does not use goes on to the owner (so a dialog sees Enter and Esc), WM_BUTTON2UP
// goes on to the owner in its coordinates, the rest to WinDefWindowProc.
MRESULT controlDefProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sends WM_CONTROL (id, code) with the control to its owner.
MRESULT notifyOwner(HWND hwnd, USHORT code);

// Texts: bytes to what the screen shows (UTF-8, else Latin-1 per byte), and back (UTF-8).
QString textFromBytes(const std::string& bytes);
std::string bytesFromText(const QString& text);
// The symbol shown for a character that would act on the text around it instead of showing: C0
// controls (tab among them) and DEL as their control pictures (U+2400-U+2421), and the
// bidirectional embedding, override and isolate controls (U+202A-U+202E, U+2066-U+2069), which
// reorder what follows them (a name "abc<U+202E>txt.exe" would read "abcexe.txt"), as U+FFFD;
// 0 for any other character.
char32_t visibleControl(char32_t cp);
// A line of text as WinDrawText draws it: textFromBytes with every character that has a visible
// symbol shown as that symbol, so one byte or sequence is still one character.
QString lineFromBytes(const std::string& bytes);
// "~x" marks a mnemonic: becomes Qt's "&x"; a literal "&" is doubled.
QString mnemonicText(const std::string& bytes);

// LM_SEARCHSTRING's test of one item: LSS_PREFIX, LSS_SUBSTRING or the whole text, case-blind
// (ASCII) unless LSS_CASESENSITIVE.
bool itemMatches(const std::string& item, const std::string& needle, USHORT flags);
// Where LIT_SORTASCENDING / LIT_SORTDESCENDING put a text among count sorted items.
int sortedPosition(int count, const std::function<std::string(int)>& textAt,
                   const std::string& text, bool descending);

// Kinds (each in its own file).
Control* createStatic(const CreateInfo& info);
Control* createButton(const CreateInfo& info);
Control* createEntryField(const CreateInfo& info);
Control* createComboBox(const CreateInfo& info);
Control* createListBox(const CreateInfo& info);
MRESULT staticProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT buttonProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT entryFieldProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT comboBoxProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT listBoxProc(HWND, ULONG, MPARAM, MPARAM);
Control* createMle(const CreateInfo& info);
Control* createNotebook(const CreateInfo& info);
Control* createSpinButton(const CreateInfo& info);
MRESULT mleProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT notebookProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT spinButtonProc(HWND, ULONG, MPARAM, MPARAM);

}  // namespace pm::detail
