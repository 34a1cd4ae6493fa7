#pragma once

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

// A picture with the detail of a film scan (gradients, shapes, grain), so the
// codecs have real work to do and a JPEG is as big as a real scan of that
// size. Grain is the noise's half-range.
inline QImage ScanLikeImage(int width, int height, quint32 seed, int grain = 24)
{
    QImage image(width, height, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(quint32(2 * grain))) - grain;
            line[3 * x] = uchar(qBound(0, (x * 255 / width) + noise, 255));
            line[3 * x + 1] = uchar(qBound(0, (y * 255 / height) + noise, 255));
            line[3 * x + 2] = uchar(qBound(0, 128 + ((x / 97 + y / 89) % 2) * 60 + noise, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360u)), 120, 200, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), width / 12.0, height / 10.0);
    }
    return image;
}
