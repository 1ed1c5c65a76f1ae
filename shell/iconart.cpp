// Drawing the icons relies on QPainter; the layer takes XPM images, so the pictures are drawn
// once at start-up and handed over in that form.
#include "iconart.h"

#include "vdl2dlg.h"
#include "vdl2icons.h"

#include "pm.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstdio>
#include <map>

namespace {

QList<double> numbers(const QString& text)
{
    QList<double> out;
    static const QRegularExpression number(
        QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        out.append(it.next().captured().toDouble());
    return out;
}

// Paths of straight segments: M, L, H, V and Z, absolute and relative.
QPainterPath parsePath(const QString& d)
{
    QPainterPath path;
    static const QRegularExpression command(QStringLiteral("([MmLlHhVvZz])([^MmLlHhVvZz]*)"));
    QPointF at, start;
    for (auto it = command.globalMatch(d); it.hasNext();) {
        auto m = it.next();
        const QChar c = m.captured(1).at(0);
        const QList<double> v = numbers(m.captured(2));
        const bool rel = c.isLower();
        switch (c.toUpper().unicode()) {
        case 'M':
        case 'L':
            for (qsizetype i = 0; i + 1 < v.size(); i += 2) {
                QPointF p(v[i], v[i + 1]);
                at = rel ? at + p : p;
                if (c.toUpper() == QLatin1Char('M') && i == 0) {
                    path.moveTo(at);
                    start = at;
                } else {
                    path.lineTo(at);
                }
            }
            break;
        case 'H':
            for (double x : v) {
                at.setX(rel ? at.x() + x : x);
                path.lineTo(at);
            }
            break;
        case 'V':
            for (double y : v) {
                at.setY(rel ? at.y() + y : y);
                path.lineTo(at);
            }
            break;
        case 'Z':
            path.closeSubpath();
            at = start;
            break;
        default:
            break;
        }
    }
    return path;
}

void paintShape(QPainter& p, const QXmlStreamAttributes& a, const QPainterPath& shape)
{
    const QString fill = a.value(QStringLiteral("fill")).toString();
    if (fill != QStringLiteral("none")) {
        QColor c(fill.isEmpty() ? QStringLiteral("#000000") : fill);
        if (a.hasAttribute(QStringLiteral("fill-opacity")))
            c.setAlphaF(static_cast<float>(a.value(QStringLiteral("fill-opacity")).toDouble()));
        p.fillPath(shape, c);
    }
    const QString stroke = a.value(QStringLiteral("stroke")).toString();
    if (!stroke.isEmpty() && stroke != QStringLiteral("none")) {
        QPen pen{QColor(stroke)};
        pen.setWidthF(a.hasAttribute(QStringLiteral("stroke-width"))
                          ? a.value(QStringLiteral("stroke-width")).toDouble()
                          : 1.0);
        const auto cap = a.value(QStringLiteral("stroke-linecap"));
        pen.setCapStyle(cap == QStringLiteral("round")    ? Qt::RoundCap
                        : cap == QStringLiteral("square") ? Qt::SquareCap
                                                          : Qt::FlatCap);
        const auto join = a.value(QStringLiteral("stroke-linejoin"));
        pen.setJoinStyle(join == QStringLiteral("round")   ? Qt::RoundJoin
                         : join == QStringLiteral("bevel") ? Qt::BevelJoin
                                                           : Qt::MiterJoin);
        p.strokePath(shape, pen);
    }
}

QImage drawSvg(const char* svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QXmlStreamReader xml{QByteArray(svg)};
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        const auto name = xml.name();
        auto num = [&a](const char* key) { return a.value(QLatin1String(key)).toDouble(); };
        if (name == QStringLiteral("svg")) {
            const QList<double> box = numbers(a.value(QStringLiteral("viewBox")).toString());
            if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
                p.scale(size / box[2], size / box[3]);
                p.translate(-box[0], -box[1]);
            }
        } else if (name == QStringLiteral("path")) {
            paintShape(p, a, parsePath(a.value(QStringLiteral("d")).toString()));
        } else if (name == QStringLiteral("circle")) {
            QPainterPath s;
            s.addEllipse(QPointF(num("cx"), num("cy")), num("r"), num("r"));
            paintShape(p, a, s);
        } else if (name == QStringLiteral("rect")) {
            QPainterPath s;
            const double rx = num("rx");
            s.addRoundedRect(QRectF(num("x"), num("y"), num("width"), num("height")), rx,
                             a.hasAttribute(QStringLiteral("ry")) ? num("ry") : rx);
            paintShape(p, a, s);
        }
    }
    p.end();
    return image;
}

struct IconSource {
    unsigned int id;
    const char* svg;
    int size;
};

}  // namespace

std::vector<std::string> drawIconXpm(const char* svg, int size)
{
    const QImage image = drawSvg(svg, size);
    // Two characters per pixel from a 64-symbol alphabet cover every colour an icon can have.
    static const char kSymbols[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+#";
    std::map<QRgb, std::string> codes;
    std::vector<std::string> rows;
    const std::string none = "  ";
    for (int y = 0; y < size; ++y) {
        std::string row;
        for (int x = 0; x < size; ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) < 128) {
                row += none;
                continue;
            }
            const QRgb rgb = qRgb(qRed(px), qGreen(px), qBlue(px));
            auto it = codes.find(rgb);
            if (it == codes.end()) {
                const std::size_t n = codes.size();
                std::string code{kSymbols[n / 64 % 64], kSymbols[n % 64]};
                it = codes.emplace(rgb, code).first;
            }
            row += it->second;
        }
        rows.push_back(row);
    }
    std::vector<std::string> xpm;
    char head[64];
    std::snprintf(head, sizeof head, "%d %d %zu 2", size, size, codes.size() + 1);
    xpm.emplace_back(head);
    xpm.push_back(none + " c None");
    for (const auto& [rgb, code] : codes) {
        char line[32];
        std::snprintf(line, sizeof line, "%s c #%02X%02X%02X", code.c_str(), qRed(rgb),
                      qGreen(rgb), qBlue(rgb));
        xpm.emplace_back(line);
    }
    xpm.insert(xpm.end(), rows.begin(), rows.end());
    return xpm;
}

void registerIcons()
{
    static const IconSource kSources[] = {
        {ICON_PROGRAM, vdl2icons::kProgram, 48},   {ICON_SEARCH, vdl2icons::kSearch, 32},
        {ICON_DRIVES, vdl2icons::kDrives, 32},     {ICON_DIRECTORY, vdl2icons::kDirectory, 32},
        {ICON_CLOSE, vdl2icons::kClose, 32},       {ICON_STOP, vdl2icons::kStop, 32},
    };
    // The layer keeps pointers to the images: they are made once and live as long as the program.
    static std::vector<std::vector<std::string>> images;
    static std::vector<std::vector<const char*>> lines;
    static std::vector<IconResource> table;
    if (table.empty()) {
        for (const IconSource& s : kSources)
            images.push_back(drawIconXpm(s.svg, s.size));
        for (const auto& image : images) {
            std::vector<const char*> l;
            for (const auto& row : image)
                l.push_back(row.c_str());
            lines.push_back(std::move(l));
        }
        for (std::size_t i = 0; i < std::size(kSources); ++i)
            table.push_back({kSources[i].id, lines[i].data()});
    }
    WinRegisterIcons(table.data(), table.size());
}
