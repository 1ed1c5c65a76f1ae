// Stands in for PM's resource loading; relies on registered tables, QIcon and Qt's cursors.
#include "resources.h"

#include "pmwin.h"
#include "window.h"

#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QPixmap>
#include <QShortcut>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace pm::detail {

namespace {

// One lock guards every table here. It is not recursive, so code holding it must not call another
// function that takes it. The tables keep the registered pointers, not copies of texts or
// templates. Accelerator and pointer handles are drawn from the same counter, so one number never
// stands for both, and its start at 0x40000 keeps them clear of the system pointers at 0x100.
struct Store {
    std::mutex lock;
    std::map<ULONG, PCSZ> strings, messages;
    std::map<ULONG, const DlgTemplate*> dialogs;
    std::map<ULONG, const MenuTemplate*> menus;
    std::map<ULONG, const AccelTemplate*> accels;
    std::map<ULONG, const char* const*> icons;
    std::map<HPOINTER, QIcon> pointers;
    std::map<HACCEL, const AccelTemplate*> loadedAccels;
    ULONG next = 0x40000;
};

// Built on the first call, so tables can be registered from static initialisers in whatever order
// these run.
Store& store()
{
    static Store s;
    return s;
}

// System pointers are small fixed handles.
constexpr HPOINTER kSysPointerBase = 0x100;

// Copies at most size - 1 bytes and always ends them with a NUL: "Cancel" with size 5 gives "Canc"
// and returns 4. A null text leaves an empty string; without a buffer or with a size below 1
// nothing is written.
LONG copyText(PCSZ text, LONG size, PSZ buffer)
{
    if (!buffer || size <= 0)
        return 0;
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<LONG>(n);
}

}  // namespace

const DlgTemplate* findDialog(ULONG id)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().dialogs.find(id);
    return it == store().dialogs.end() ? nullptr : it->second;
}

const MenuTemplate* findMenu(ULONG id)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().menus.find(id);
    return it == store().menus.end() ? nullptr : it->second;
}

// A system pointer has no entry in the map, so it gives a null icon, as a destroyed handle does.
QIcon iconOf(HPOINTER pointer)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().pointers.find(pointer);
    return it == store().pointers.end() ? QIcon() : it->second;
}

// "#12" loads icon resource 12. Each call makes a new handle, which stays in the store until
// WinDestroyPointer is called for it.
HPOINTER pointerFromText(PCSZ text)
{
    if (!text || text[0] != '#')
        return 0;
    return WinLoadPointer(HWND_DESKTOP, 0, static_cast<ULONG>(std::atol(text + 1)));
}

const AccelTemplate* accelOf(HACCEL accel)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().loadedAccels.find(accel);
    return it == store().loadedAccels.end() ? nullptr : it->second;
}

}  // namespace pm::detail

using namespace pm::detail;

// An id registered again takes the newer text. The texts must outlive their use, as only their
// addresses are stored.
void WinRegisterStringTable(const StringResource* table, std::size_t count)
{
    std::lock_guard<std::mutex> guard(store().lock);
    for (std::size_t i = 0; i < count; ++i)
        store().strings[table[i].id] = table[i].text;
}

void WinRegisterMessageTable(const StringResource* table, std::size_t count)
{
    std::lock_guard<std::mutex> guard(store().lock);
    for (std::size_t i = 0; i < count; ++i)
        store().messages[table[i].id] = table[i].text;
}

// An id that is not registered gives an empty string and 0.
LONG WinLoadString(HAB, HMODULE, ULONG id, LONG size, PSZ buffer)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().strings.find(id);
    return copyText(it == store().strings.end() ? nullptr : it->second, size, buffer);
}

ULONG WinLoadMessage(HAB, HMODULE, ULONG id, LONG size, PSZ buffer)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().messages.find(id);
    return static_cast<ULONG>(
        copyText(it == store().messages.end() ? nullptr : it->second, size, buffer));
}

// Stores the address of each array element, so the array itself must stay in place as long as
// dialogs are looked up.
void WinRegisterDialogs(const DlgTemplate* templates, std::size_t count)
{
    std::lock_guard<std::mutex> guard(store().lock);
    for (std::size_t i = 0; i < count; ++i)
        store().dialogs[templates[i].id] = &templates[i];
}

void WinRegisterMenus(const MenuTemplate* menus, std::size_t count)
{
    std::lock_guard<std::mutex> guard(store().lock);
    for (std::size_t i = 0; i < count; ++i)
        store().menus[menus[i].id] = &menus[i];
}

void WinRegisterAccelTables(const AccelTemplate* tables, std::size_t count)
{
    std::lock_guard<std::mutex> guard(store().lock);
    for (std::size_t i = 0; i < count; ++i)
        store().accels[tables[i].id] = &tables[i];
}

void WinRegisterIcons(const IconResource* icons, std::size_t count)
{
    std::lock_guard<std::mutex> guard(store().lock);
    for (std::size_t i = 0; i < count; ++i)
        store().icons[icons[i].id] = icons[i].xpm;
}

// Each load returns a handle of its own, even for the same id, so destroying one leaves the others
// valid.
HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG id)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().accels.find(id);
    if (it == store().accels.end())
        return 0;
    HACCEL h = store().next++;
    store().loadedAccels[h] = it->second;
    return h;
}

// Forgets the handle only. Shortcuts already set on a frame go on working, because they hold their
// own key and command.
BOOL WinDestroyAccelTable(HACCEL accel)
{
    std::lock_guard<std::mutex> guard(store().lock);
    return store().loadedAccels.erase(accel) ? TRUE : FALSE;
}

namespace {

QKeySequence sequenceOf(const AccelEntry& e)
{
    int key = 0;
    if (e.flags & AF_VIRTUALKEY) {
        static const std::pair<USHORT, int> keys[] = {
            {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete}, {VK_HOME, Qt::Key_Home},
            {VK_END, Qt::Key_End},       {VK_PAGEUP, Qt::Key_PageUp}, {VK_PAGEDOWN, Qt::Key_PageDown},
            {VK_ESC, Qt::Key_Escape},    {VK_NEWLINE, Qt::Key_Return}, {VK_ENTER, Qt::Key_Enter},
            {VK_UP, Qt::Key_Up},         {VK_DOWN, Qt::Key_Down},     {VK_LEFT, Qt::Key_Left},
            {VK_RIGHT, Qt::Key_Right},   {VK_SPACE, Qt::Key_Space},   {VK_TAB, Qt::Key_Tab},
            {VK_BACKSPACE, Qt::Key_Backspace}, {VK_MENU, Qt::Key_Menu}};
        // Relies on both sets of function keys being numbered consecutively: VK_F1 + 2 becomes
        // Qt::Key_F1 + 2, which is F3.
        if (e.key >= VK_F1 && e.key <= VK_F12)
            key = Qt::Key_F1 + (e.key - VK_F1);
        for (auto& k : keys)
            if (k.first == e.key)
                key = k.second;
    } else {
        // Qt numbers letter keys by their capitals, so 'a' and 'A' both give Key_A; Shift is asked
        // for only by AF_SHIFT.
        key = QChar(e.key).toUpper().unicode();
    }
    int mods = 0;
    if (e.flags & AF_CONTROL)
        mods |= Qt::ControlModifier;
    if (e.flags & AF_SHIFT)
        mods |= Qt::ShiftModifier;
    if (e.flags & AF_ALT)
        mods |= Qt::AltModifier;
    return QKeySequence(key | mods);
}

}  // namespace

// Runs on the frame's thread, as the shortcuts are children of its widget. Handle 0 just removes
// the present ones.
BOOL WinSetAccelTable(HAB, HACCEL accel, HWND frame)
{
    return static_cast<BOOL>(onWindowThread(frame, [accel, frame]() -> MRESULT {
        QWidget* w = widgetOf(frame);
        if (!w)
            return FALSE;
        // The old shortcuts go first, or a key in both tables would be ambiguous to Qt and trigger
        // neither. The object name tells them from other shortcuts of the widget.
        for (QShortcut* s : w->findChildren<QShortcut*>(QStringLiteral("pm.accel"),
                                                         Qt::FindDirectChildrenOnly))
            delete s;
        // accelOf takes and releases the store's lock itself, so it is not held while shortcuts
        // are made.
        const AccelTemplate* t = accel ? accelOf(accel) : nullptr;
        if (accel && !t)
            return FALSE;
        if (auto win = findWindow(frame))
            win->accel = accel;
        for (std::size_t i = 0; t && i < t->count; ++i) {
            auto* s = new QShortcut(sequenceOf(t->entries[i]), w);
            s->setObjectName(QStringLiteral("pm.accel"));
            s->setContext(Qt::WindowShortcut);
            USHORT cmd = t->entries[i].cmd;
            // Frame and command are captured by value, so nothing here depends on the table later.
            // Posting lets the key event finish before the command is handled.
            QObject::connect(s, &QShortcut::activated, [frame, cmd] {
                WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(cmd),
                           MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            });
        }
        return TRUE;
    }));
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id)
{
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().icons.find(id);
    if (it == store().icons.end())
        return 0;
    HPOINTER h = store().next++;
    store().pointers[h] = QIcon(QPixmap(it->second));
    return h;
}

BOOL WinDestroyPointer(HPOINTER pointer)
{
    // System pointers are never in the map, so erasing one would report FALSE; they count as
    // destroyed without any change.
    if (pointer >= kSysPointerBase && pointer < kSysPointerBase + 16)
        return TRUE;
    std::lock_guard<std::mutex> guard(store().lock);
    return store().pointers.erase(pointer) ? TRUE : FALSE;
}

// The handle is only 0x100 plus the id, with no icon behind it; WinSetPointer recognises it by its
// value.
HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL)
{
    if (id < SPTR_ARROW || id > SPTR_WAIT)
        return 0;
    return kSysPointerBase + static_cast<HPOINTER>(id);
}

BOOL WinSetPointer(HWND, HPOINTER pointer)
{
    return static_cast<BOOL>(onUiThread([pointer]() -> MRESULT {
        // Qt stacks override cursors. Emptying the stack first keeps repeated calls from piling
        // up, so one call with the arrow ends the wait cursor however often that was set. A handle
        // other than the two below leaves widgets with their own cursors.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        if (pointer == kSysPointerBase + SPTR_WAIT)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (pointer == kSysPointerBase + SPTR_TEXT)
            QApplication::setOverrideCursor(Qt::IBeamCursor);
        return TRUE;
    }));
}
