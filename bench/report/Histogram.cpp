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
constexpr double kBinMs = 10;

const QColor kProgramColour(0x1f, 0x77, 0xb4);
const QColor kReferenceColour(0xff, 0x7f, 0x0e);

std::vector<int> bins(const std::vector<double>& samples, int count) {
    std::vector<int> b(static_cast<size_t>(count), 0);
    for (double s : samples)
        ++b[static_cast<size_t>(std::clamp(int(s / kBinMs), 0, count - 1))];
    return b;
}

} // namespace

bool drawLatencyHistogram(const std::vector<double>& programMs,
                          const std::vector<double>& referenceMs, double barMs,
                          const QString& referenceName, const QString& path) {
    const double top =
        std::max({250.0, barMs + 20, maximum(programMs) + kBinMs, maximum(referenceMs) + kBinMs});
    const int binCount = int(std::ceil(top / kBinMs));
    const std::vector<int> program = bins(programMs, binCount),
                           reference = bins(referenceMs, binCount);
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
        return plot.left() + ms / kBinMs * binWidth;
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

    // Axes, with a grid line every 50 ms and every fifth of the highest count.
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (double ms = 0; ms <= binCount * kBinMs; ms += 50)
        p.drawLine(QPointF(x(ms), plot.top()), QPointF(x(ms), plot.bottom()));
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    for (double ms = 0; ms <= binCount * kBinMs; ms += 50)
        p.drawText(QRectF(x(ms) - 30, plot.bottom() + 4, 60, 18), Qt::AlignCenter,
                   QString::number(ms));
    for (int count = 0; count <= axisTop; count += step)
        p.drawText(QRectF(kLeft - 60, y(count) - 9, 52, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(count));
    p.drawText(QRectF(plot.left(), kHeight - 26, plot.width(), 20), Qt::AlignCenter,
               QStringLiteral("copy to line in the file, ms (10 ms bins)"));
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
              QStringLiteral("CAPTORIX p99 %1 ms").arg(quantile(programMs, 0.99), 0, 'f', 1));
    if (!referenceMs.empty())
        entry(kReferenceColour, true, Qt::DashLine,
              QStringLiteral("%1 p99 %2 ms")
                  .arg(referenceName)
                  .arg(quantile(referenceMs, 0.99), 0, 'f', 1));
    entry(Qt::red, true, Qt::SolidLine, QStringLiteral("bar: p99 at most %1 ms").arg(barMs));
    p.end();
    return image.save(path, "PNG");
}

} // namespace bench
