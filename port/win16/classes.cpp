// Stands in for Windows window classes (built-in controls, library-registered ones); relies on Qt Widgets.
#include "combobox.h"
#include "internal.h"
#include "listbox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <strings.h>

namespace win16 {
namespace {

// Keeps a table of window classes by name and turns the items of a dialog template into Qt
// widgets. A module adds its classes through classRegistrar, which marks each entry with its
// owner, and unregisterClasses later removes them by that mark. The dialog code first asks
// dialogClassKnown and controlClassKnown, then calls decorateDialog and, for each item,
// createControl. Built-in names are tested before the table and cannot be registered, so a library
// cannot replace a standard control.
struct NameLess {
    // Keys that differ only in case are equal: after "MyList", registering "MYLIST" counts as a
    // duplicate.
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Registration sets either control or dialog, and the other stays null; the lookups test the
// pointer to tell a control class from a dialog class.
struct ClassEntry {
    ControlFactory control = nullptr;
    DialogDecorator dialog = nullptr;
    Module* owner = nullptr;
};

// The table is made on first use, so it exists however early a class is registered.
std::map<std::string, ClassEntry, NameLess>& classes()
{
    static std::map<std::string, ClassEntry, NameLess> table;
    return table;
}

bool builtIn(const char* name)
{
    for (const char* known : {"BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX"})
        if (strcasecmp(name, known) == 0)
            return true;
    return false;
}

// Both methods return 0 on success and 1 when the name is null, built in or already taken, or the
// function is null. Controls and dialogs share one set of names. The name is also noted in the
// owner's own list, if there is an owner.
class Registrar final : public ClassRegistrar {
public:
    Module* owner = nullptr;
    int registerControlClass(const char* name, ControlFactory factory) override
    {
        if (!name || !factory || builtIn(name) || classes().count(name))
            return 1;
        classes()[name] = ClassEntry{factory, nullptr, owner};
        if (owner)
            owner->classes.emplace_back(name);
        return 0;
    }
    int registerDialogClass(const char* name, DialogDecorator decorator) override
    {
        if (!name || !decorator || builtIn(name) || classes().count(name))
            return 1;
        classes()[name] = ClassEntry{nullptr, decorator, owner};
        if (owner)
            owner->classes.emplace_back(name);
        return 0;
    }
};

// Only creates the widget with its text or picture; its id, place, enabled state and notifications
// are added by createControl.
QWidget* createBuiltIn(HINSTANCE instance, const DialogItem& item, QWidget* dialog)
{
    QString text = decodeText(item.text ? item.text : "");
    const char* name = item.className;
    if (strcasecmp(name, "BUTTON") == 0) {
        // The type is a number within the masked bits, not a flag, so it is compared as a whole.
        // Types without a case of their own, BS_DEFPUSHBUTTON among them, become push buttons.
        switch (item.style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX:
            return new QCheckBox(text, dialog);
        case BS_GROUPBOX:
            return new QGroupBox(text, dialog);
        default:
            return new QPushButton(text, dialog);
        }
    }
    if (strcasecmp(name, "EDIT") == 0)
        return new QLineEdit(text, dialog);
    if (strcasecmp(name, "LISTBOX") == 0)
        return new ListBox(dialog, item.id, item.style);
    if (strcasecmp(name, "COMBOBOX") == 0)
        return new ComboBox(dialog);
    if (strcasecmp(name, "STATIC") == 0) {
        auto* label = new QLabel(dialog);
        if ((item.style & SS_TYPEMASK) == SS_ICON) {
            // For an icon the item's text holds the icon's number: "101" loads icon 101. If
            // loading fails, the label stays empty but is still created.
            if (HICON icon = LoadIcon(instance, std::atoi(item.text ? item.text : "0"))) {
                label->setPixmap(iconOf(icon).pixmap(32, 32));
                DestroyIcon(icon);   // the label keeps its own copy of the picture
            }
            return label;
        }
        label->setText(text);
        label->setAlignment(((item.style & SS_TYPEMASK) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        return label;
    }
    return nullptr;
}

}  // namespace

// One registrar serves all callers and each call sets its owner anew, so a reference kept from an
// earlier call would register for the latest owner.
ClassRegistrar& classRegistrar(Module* owner)
{
    static Registrar registrar;
    registrar.owner = owner;
    return registrar;
}

// Removes both kinds of class. Entries must go before their owner's code is unloaded, or the table
// would keep pointers to functions that are gone.
void unregisterClasses(Module* owner)
{
    for (auto it = classes().begin(); it != classes().end();)
        it = it->second.owner == owner ? classes().erase(it) : std::next(it);
    owner->classes.clear();
}

bool dialogClassKnown(const char* name)
{
    auto it = classes().find(name);
    return it != classes().end() && it->second.dialog;
}

void decorateDialog(const char* name, QWidget* dialog)
{
    auto it = classes().find(name);
    if (it != classes().end() && it->second.dialog)
        it->second.dialog(dialog);
}

bool controlClassKnown(const char* name)
{
    if (builtIn(name))
        return true;
    auto it = classes().find(name);
    return it != classes().end() && it->second.control;
}

// Returns null for an unknown class, for a name registered only as a dialog class, or when the
// factory gives no widget.
QWidget* createControl(HINSTANCE instance, const DialogItem& item, QWidget* dialog, int unitX, int unitY)
{
    QWidget* widget = nullptr;
    if (builtIn(item.className)) {
        widget = createBuiltIn(instance, item, dialog);
    } else {
        auto it = classes().find(item.className);
        if (it == classes().end() || !it->second.control)
            return nullptr;
        widget = it->second.control(ControlCreate{dialog, item.text ? item.text : "", item.id, item.style});
    }
    if (!widget)
        return nullptr;
    trackWindow(widget);
    setControlId(widget, item.id);
    if (item.style & WS_DISABLED)
        widget->setEnabled(false);
    widget->setProperty("win16.style", static_cast<unsigned>(item.style));
    // Multiplying before dividing keeps the fraction: 5 units at a unitY of 20 give 100 / 8 = 12,
    // while 5 / 8 first would give 0.
    int height = item.cy * unitY / 8;
    if (qobject_cast<QComboBox*>(widget))
        height = widget->sizeHint().height();   // a drop-down's template height includes its open list
    widget->setGeometry(item.x * unitX / 4, item.y * unitY / 8, item.cx * unitX / 4, height);
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        // The clicked signal is used because it stays silent when the program itself sets the
        // check mark with setChecked.
        QObject::connect(check, &QCheckBox::clicked, widget, [widget] { notifyParent(widget, BN_CLICKED); });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, widget, [widget] { notifyParent(widget, BN_CLICKED); });
    } else if (auto* other = qobject_cast<QAbstractButton*>(widget)) {
        // Catches buttons of other kinds, such as those a library's factory creates; it has to
        // come after the two more specific casts.
        QObject::connect(other, &QAbstractButton::clicked, widget, [widget] { notifyParent(widget, BN_CLICKED); });
    }
    // Siblings made later lie on top, so a frame listed after its controls would otherwise cover
    // them and take their mouse clicks. Labels, which take no focus, are lowered too.
    if (qobject_cast<QGroupBox*>(widget) || (!qobject_cast<QAbstractButton*>(widget) && widget->focusPolicy() == Qt::NoFocus))
        widget->lower();   // frames lie under the controls they hold
    widget->show();
    return widget;
}

}  // namespace win16
