// Drawing the icons relies on Qt's SVG renderer; the layer takes XPM images, so the pictures are drawn
// once at start-up and handed over in that form.
#include "iconart.h"

#include "vdl2dlg.h"
#include "vdl2icons.h"

#include "pm.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <map>

namespace {

QImage drawSvg(const char* svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer{QByteArray(svg)};
    QPainter p(&image);
    renderer.render(&p);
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
