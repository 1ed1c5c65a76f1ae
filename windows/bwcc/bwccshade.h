// The library's shaded frames, panels and dip lines (class "BorShade").
#pragma once

#include <QWidget>

namespace bwcc {

class Shade : public QWidget {
public:
    Shade(const QString& title, unsigned style, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    unsigned style_;
};

}  // namespace bwcc
