// Stands in for PM's presentation space record; relies on QPainter.
// Internal to the port.
#pragma once

#include "pmdef.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

namespace pm::detail {

class PresSpace {
public:
    HPS handle = 0;
    QPainter* painter = nullptr;   // null: a space for measuring only
    QFont font;
    int height = 0;                // of the window, for turning y upside down
    LONG fore = CLR_DEFAULT;
    LONG back = CLR_DEFAULT;
    bool rgb = false;
    bool owned = false;            // made by WinGetPS

    QColor resolve(LONG colour, bool background) const;
    QRect toQt(const RECTL& r) const;
};

HPS registerSpace(PresSpace* ps);
void unregisterSpace(PresSpace* ps);
PresSpace* spaceOf(HPS hps);

}  // namespace pm::detail
