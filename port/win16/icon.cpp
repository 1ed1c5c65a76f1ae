// Stands in for Windows icon resources (LoadIcon, DestroyIcon, class icon); relies on QPainter and SVG text.
#include "internal.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>
#include <QXmlStreamReader>

namespace win16 {

struct IconObject {
    QIcon icon;
};

namespace {

QList<double> numbers(const QString& text)
{
    QList<double> out;
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        out.append(it.next().captured().toDouble());
    return out;
}

// Straight-segment paths: M, L, H, V and Z, absolute and relative.
QPainterPath parsePath(const QString& d)
{
    QPainterPath path;
    static const QRegularExpression command(QStringLiteral("([MmLlHhVvZz])([^MmLlHhVvZz]*)"));
    QPointF current;
    for (auto it = command.globalMatch(d); it.hasNext();) {
        auto m = it.next();
        QChar c = m.captured(1).at(0);
        QList<double> v = numbers(m.captured(2));
        bool relative = c.isLower();
        switch (c.toUpper().unicode()) {
        case 'M':
        case 'L':
            for (int i = 0; i + 1 < v.size(); i += 2) {
                QPointF p(v[i], v[i + 1]);
                current = relative ? current + p : p;
                if (c.toUpper() == QLatin1Char('M') && i == 0)
                    path.moveTo(current);
                else
                    path.lineTo(current);
            }
            break;
        case 'H':
            for (double x : v) {
                current.setX(relative ? current.x() + x : x);
                path.lineTo(current);
            }
            break;
        case 'V':
            for (double y : v) {
                current.setY(relative ? current.y() + y : y);
                path.lineTo(current);
            }
            break;
        case 'Z':
            path.closeSubpath();
            current = path.currentPosition();
            break;
        default:
            break;
        }
    }
    return path;
}

void drawSvg(QPainter& p, const char* svg, int size)
{
    QXmlStreamReader xml{QByteArray(svg)};
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        auto a = xml.attributes();
        QString name = xml.name().toString();
        if (name == QLatin1String("svg")) {
            QList<double> box = numbers(a.value(QLatin1String("viewBox")).toString());
            if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
                p.scale(size / box[2], size / box[3]);
                p.translate(-box[0], -box[1]);
            }
            continue;
        }
        auto num = [&](const char* key) { return a.value(QLatin1String(key)).toDouble(); };
        QString fill = a.hasAttribute(QLatin1String("fill")) ? a.value(QLatin1String("fill")).toString() : QStringLiteral("#000");
        QString stroke = a.value(QLatin1String("stroke")).toString();
        QPainterPath path;
        if (name == QLatin1String("rect")) {
            path.addRoundedRect(QRectF(num("x"), num("y"), num("width"), num("height")), num("rx"), num("rx"));
        } else if (name == QLatin1String("circle")) {
            path.addEllipse(QPointF(num("cx"), num("cy")), num("r"), num("r"));
        } else if (name == QLatin1String("ellipse")) {
            path.addEllipse(QPointF(num("cx"), num("cy")), num("rx"), num("ry"));
        } else if (name == QLatin1String("line")) {
            path.moveTo(num("x1"), num("y1"));
            path.lineTo(num("x2"), num("y2"));
            fill = QStringLiteral("none");
        } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
            QList<double> v = numbers(a.value(QLatin1String("points")).toString());
            for (int i = 0; i + 1 < v.size(); i += 2)
                i == 0 ? path.moveTo(v[i], v[i + 1]) : path.lineTo(v[i], v[i + 1]);
            if (name == QLatin1String("polygon"))
                path.closeSubpath();
        } else if (name == QLatin1String("path")) {
            path = parsePath(a.value(QLatin1String("d")).toString());
        } else {
            continue;
        }
        QPen pen = Qt::NoPen;
        if (!stroke.isEmpty() && stroke != QLatin1String("none")) {
            pen = QPen(QColor(stroke), a.hasAttribute(QLatin1String("stroke-width")) ? num("stroke-width") : 1.0);
            pen.setCapStyle(a.value(QLatin1String("stroke-linecap")) == QLatin1String("round") ? Qt::RoundCap : Qt::FlatCap);
            pen.setJoinStyle(Qt::RoundJoin);
        }
        p.setPen(pen);
        p.setBrush(fill == QLatin1String("none") ? QBrush(Qt::NoBrush) : QBrush(QColor(fill)));
        p.drawPath(path);
    }
}

}  // namespace

HICON LoadIcon(HINSTANCE instance, int id)
{
    const IconResource* resource = findIcon(instance, id);
    if (!resource || !resource->svg)
        return nullptr;
    auto* icon = new IconObject;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSvg(painter, resource->svg, size);
        painter.end();
        icon->icon.addPixmap(pixmap);
    }
    return icon;
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon)
        return FALSE;
    delete icon;
    return TRUE;
}

QIcon iconOf(HICON icon)
{
    return icon ? icon->icon : QIcon();
}

std::uintptr_t SetClassWord(HWND hwnd, int index, std::uintptr_t value)
{
    QWidget* w = widgetOf(hwnd);
    if (!w || index != GCW_HICON)
        return 0;
    std::uintptr_t old = w->property("win16.icon").value<qulonglong>();
    w->setProperty("win16.icon", static_cast<qulonglong>(value));
    w->setWindowIcon(iconOf(reinterpret_cast<HICON>(value)));
    return old;
}

}  // namespace win16
