// Paints a dialog of the library's class: grey with a fine chiselled pattern and a bevelled edge.
#pragma once

#include <QObject>

class QWidget;

namespace bwcc {

class DialogPainter : public QObject {
public:
    // Installs the painter on the dialog; it lives as long as the dialog.
    static void install(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace bwcc
