// Stands in for the Windows window manager's records (instances, handles, classes); relies on Qt Widgets.
// Private to the port: the records behind the handles.
#pragma once

#include "win16.h"
#include "win16dll.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <string>
#include <string_view>

class QWidget;
class QPainter;

namespace win16 {

struct Module {
    const ResourceTable* resources = nullptr;   // nullptr for a library
    void* library = nullptr;                    // dlopen handle of a library
    std::vector<std::string> classes;           // classes the library registered
};

struct GdiObject {
    enum Kind { Brush, Font } kind;
    QColor color;
    QFont font;
    bool stock = false;
};

// A device context paints on one QPainter for the time of one paint.
struct DeviceContext {
    QPainter* painter = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    GdiObject* brush = nullptr;
    GdiObject* font = nullptr;
};
GdiObject* stockBrush(int index);
GdiObject* fontObject(const QFont& font);   // owned by the port, one per distinct font


// Handles and widgets. A handle is valid from the creation of its widget to its destruction.
HWND handleOf(QWidget* widget);
QWidget* widgetOf(HWND hwnd);
void trackWindow(QWidget* widget);
// Gives a control of a dialog its id (GetDlgItem, GetDlgCtrlID, notifications).
void setControlId(QWidget* widget, int id);

// The window classes: built in and registered by libraries.
enum class ControlKind { Button, CheckBox, GroupBox, Static, Icon, Edit, ListBox, ComboBox };
QWidget* createControl(HINSTANCE instance, const DialogItem& item, QWidget* dialog, int dialogUnitX,
                       int dialogUnitY);
bool dialogClassKnown(const char* name);
bool controlClassKnown(const char* name);
void decorateDialog(const char* name, QWidget* dialog);
ClassRegistrar& classRegistrar(Module* owner);
void unregisterClasses(Module* owner);

const DialogTemplate* findDialog(HINSTANCE instance, int id);
const MenuResource* findMenu(HINSTANCE instance, int id);
const IconResource* findIcon(HINSTANCE instance, int id);
QIcon iconOf(HICON icon);

// Text: UTF-8 in, a byte that is not UTF-8 shown as its Latin-1 character.
QString decodeText(std::string_view bytes);
// A template's point size (or pixel size) on this desktop: the sizes are those of a desktop
// whose font has 9 points (what Qt gives when the desktop names none) and grow or shrink with the
// desktop's font, as the dialog units measured on the result do.
double desktopPoints(double designPoints);
// Copies text into a buffer of size bytes, zero-terminated, never cutting a UTF-8 sequence.
int copyText(const std::string& text, char* buffer, int size);

// The dialog that holds a control (or the dialog itself).
QWidget* dialogOf(QWidget* widget);
// Sends WM_COMMAND from a control to its dialog.
void notifyParent(QWidget* control, int code);
DLGPROC procOf(QWidget* dialog);
// PeekMessage loops running on top of the innermost dialog's own loop: above 0, the dialog's
// procedure is at work and its keyboard interface is off.
int& peekDepth();

}  // namespace win16
