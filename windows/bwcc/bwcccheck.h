// The library's check box (class "BorCheck"): a recessed square with a green check mark.
#pragma once

#include <QCheckBox>

namespace bwcc {

class Check : public QCheckBox {
public:
    Check(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace bwcc
