// Stands in for the Windows drop-down combo box; relies on an editable QComboBox.
#pragma once

#include "win16.h"

#include <QComboBox>

namespace win16 {

class ComboBox : public QComboBox {
public:
    explicit ComboBox(QWidget* dialog);

    // Carries out a CB_* message; CB_ERR for one it does not know.
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool extendedUi_ = false;   // the Down key opens the list
};

}  // namespace win16
