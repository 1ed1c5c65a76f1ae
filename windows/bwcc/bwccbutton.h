// The library's bevelled push button (class "BorBtn").
#pragma once

#include <QPushButton>

namespace bwcc {

class Button : public QPushButton {
public:
    Button(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace bwcc
