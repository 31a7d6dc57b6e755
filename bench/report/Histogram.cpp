#include "bench/report/Histogram.h"

#include "bench/support/Stats.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

constexpr int kWidth = 960, kHeight = 540;
constexpr int kLeft = 70, kRight = 30, kTop = 60, kBottom = 60;

const QColor kProgramColour(0x1f, 0x77, 0xb4);
const QColor kReferenceColour(0xff, 0x7f, 0x0e);

std::vector<int> bins(const std::vector<double>& samples, int count, double binMs) {
    std::vector<int> b(static_cast<size_t>(count), 0);
    for (double s : samples)
        ++b[static_cast<size_t>(std::clamp(int(s / binMs), 0, count - 1))];
    return b;
}

// A bin of 1, 2 or 5 times a power of ten, so that about 50 of them span `top`.
double binFor(double top) {
    const double rough = top / 50;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough)
            return m * power;
    return 10 * power;
}

} // namespace

bool drawLatencyHistogram(const std::vector<double>& programMs,
                          const std::vector<double>& referenceMs, double barMs,
                          const QString& barText, const QString& referenceName,
                          const QString& path) {
    const double highestMs = std::max({barMs, maximum(programMs), maximum(referenceMs), 0.1});
    const double binMs = binFor(highestMs * 1.1);
    const int binCount = int(std::ceil(highestMs * 1.1 / binMs)) + 1;
    const std::vector<int> program = bins(programMs, binCount, binMs),
                           reference = bins(referenceMs, binCount, binMs);
    const int highest =
        std::max(1, std::max(*std::max_element(program.begin(), program.end()),
                             *std::max_element(reference.begin(), reference.end())));

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom);
    const double binWidth = plot.width() / binCount;
    auto x = [&](double ms) {
        return plot.left() + ms / binMs * binWidth;
    };
    // The count axis runs to the first labelled count above the highest bar.
    const int step = std::max(1, (highest + 4) / 5);
    const int axisTop = highest / step * step + step;
    auto y = [&](double count) {
        return plot.bottom() - count / axisTop * plot.height();
    };

    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);

    // Axes, with a grid line every five bins and every fifth of the highest count.
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    const double gridMs = 5 * binMs;
    for (double ms = 0; ms <= binCount * binMs; ms += gridMs)
        p.drawLine(QPointF(x(ms), plot.top()), QPointF(x(ms), plot.bottom()));
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    for (double ms = 0; ms <= binCount * binMs; ms += gridMs)
        p.drawText(QRectF(x(ms) - 30, plot.bottom() + 4, 60, 18), Qt::AlignCenter,
                   QString::number(ms));
    for (int count = 0; count <= axisTop; count += step)
        p.drawText(QRectF(kLeft - 60, y(count) - 9, 52, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(count));
    p.drawText(QRectF(plot.left(), kHeight - 26, plot.width(), 20), Qt::AlignCenter,
               QStringLiteral("copy to line in the file, ms (%1 ms bins)").arg(binMs));
    p.save();
    p.translate(16, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-100, -10, 200, 20), Qt::AlignCenter, QStringLiteral("texts"));
    p.restore();

    // The two series side by side in each bin.
    for (int i = 0; i < binCount; ++i) {
        const double left = plot.left() + i * binWidth + 1;
        const double half = (binWidth - 2) / 2;
        p.fillRect(QRectF(left, y(program[size_t(i)]), half, plot.bottom() - y(program[size_t(i)])),
                   kProgramColour);
        p.fillRect(QRectF(left + half, y(reference[size_t(i)]), half,
                          plot.bottom() - y(reference[size_t(i)])),
                   kReferenceColour);
    }

    // The bar, and each series' p99.
    auto marker = [&](double ms, const QColor& colour, Qt::PenStyle style) {
        p.setPen(QPen(colour, 2, style));
        p.drawLine(QPointF(x(ms), plot.top()), QPointF(x(ms), plot.bottom()));
    };
    marker(barMs, Qt::red, Qt::SolidLine);
    if (!programMs.empty())
        marker(quantile(programMs, 0.99), kProgramColour, Qt::DashLine);
    if (!referenceMs.empty())
        marker(quantile(referenceMs, 0.99), kReferenceColour, Qt::DashLine);

    // Title and legend.
    p.setPen(Qt::black);
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 8, kWidth, 24), Qt::AlignCenter,
               QStringLiteral("Text capture latency: CAPTORIX (%1 texts) beside %2 (%3 texts)")
                   .arg(programMs.size())
                   .arg(referenceName)
                   .arg(referenceMs.size()));
    font.setBold(false);
    font.setPixelSize(13);
    p.setFont(font);
    // One row: a swatch or a line, then its text.
    double legendX = kLeft + 10;
    const double legendY = 36;
    auto entry = [&](const QColor& colour, bool line, Qt::PenStyle style, const QString& text) {
        if (line) {
            p.setPen(QPen(colour, 2, style));
            p.drawLine(QPointF(legendX, legendY + 7), QPointF(legendX + 18, legendY + 7));
        } else {
            p.fillRect(QRectF(legendX, legendY, 14, 14), colour);
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(legendX + 24, legendY + 12), text);
        legendX += 24 + p.fontMetrics().horizontalAdvance(text) + 22;
    };
    entry(kProgramColour, false, Qt::SolidLine, QStringLiteral("CAPTORIX"));
    entry(kReferenceColour, false, Qt::SolidLine, referenceName);
    if (!programMs.empty())
        entry(kProgramColour, true, Qt::DashLine,
              QStringLiteral("CAPTORIX p99 %1 ms").arg(quantile(programMs, 0.99), 0, 'f', 2));
    if (!referenceMs.empty())
        entry(kReferenceColour, true, Qt::DashLine,
              QStringLiteral("%1 p99 %2 ms")
                  .arg(referenceName)
                  .arg(quantile(referenceMs, 0.99), 0, 'f', 2));
    entry(Qt::red, true, Qt::SolidLine, barText);
    p.end();
    return image.save(path, "PNG");
}

} // namespace bench
