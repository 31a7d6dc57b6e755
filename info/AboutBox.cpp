#include "info/AboutBox.h"

#include "core/Centring.h"
#include "core/DesignFont.h"
#include "core/Identity.h"
#include "core/Twips.h"
#include "info/ApplicationIcon.h"
#include "info/ProductInfo.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

const QColor kLightYellow(255, 255, 192);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kMagenta(255, 0, 255);

QFont systemFont() {
    return designFont(QStringLiteral("System"), 9.75, true);
}

QFont timesFont(double points, bool bold = false) {
    return designFont(QStringLiteral("Times New Roman"), points, bold);
}

void setColours(QWidget* widget, const QColor& text, const QColor& background) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Window, background);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}

// A push button that Enter presses as well as the space bar, while it has the focus. It
// is neither the default nor the cancel button: Enter and Esc elsewhere do nothing.
class FocusedEnterButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

DesignLine::DesignLine(QWidget* parent, QLine line, int width, QColor colour)
    : QWidget(parent), m_line(line), m_width(width), m_colour(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const QRect span = QRect(line.p1(), line.p2()).normalized();
    setGeometry(span.adjusted(-width, -width, width, width));
}

void DesignLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.translate(-pos());
    const QLine& l = m_line;
    if (std::abs(l.dy()) > m_width || l.dx() == 0) {
        p.setPen(QPen(m_colour, m_width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(l);
        return;
    }
    // A rule whose ends differ in height by no more than its width is meant level: drawn as one
    // band of whole screen pixels at the ends' mean height, rather than a line that steps
    // down a pixel half way along.
    const qreal ratio = devicePixelRatioF();
    const qreal middle = (l.y1() + l.y2()) / 2.0 * ratio;
    const qreal rows = std::max<qreal>(1, std::round(m_width * ratio));
    const qreal top = std::floor(middle - rows / 2 + 0.5);
    const qreal left = std::round(std::min(l.x1(), l.x2()) * ratio);
    const qreal right = std::round(std::max(l.x1(), l.x2()) * ratio);
    p.fillRect(QRectF(left / ratio, top / ratio, (right - left) / ratio, rows / ratio), m_colour);
}

AboutBox::AboutBox(host::WindowFrames& frames) : m_frames(frames) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(application_icon::icon());
    setFixedSize(twips::toPixels(kWidthTwips), twips::toPixels(kHeightTwips));
    setFont(systemFont());
    setColours(this, palette().color(QPalette::WindowText), kLightYellow);

    auto place = [](QWidget* w, const char* name, QRect r) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(r);
    };

    Pic_ApplicationIcon = new QLabel(this);
    Pic_ApplicationIcon->setPixmap(application_icon::pixmap());
    place(Pic_ApplicationIcon, "Pic_ApplicationIcon", twips::rect(315, 375, 480, 480));
    Pic_ApplicationIcon->setFocusPolicy(Qt::StrongFocus);

    Cmd_OK = new FocusedEnterButton(QStringLiteral("OK"), this);
    place(Cmd_OK, "Cmd_OK", twips::rect(240, 960, 615, 360));
    Cmd_OK->setFont(systemFont());
    Cmd_OK->setAutoDefault(false);
    Cmd_OK->setDefault(false);
    connect(Cmd_OK, &QPushButton::clicked, this, &AboutBox::Cmd_OK_Click);

    auto label = [&](const char* name, QRect r, const QString& text, const QFont& font,
                     const QColor& fg, const QColor& bg) {
        auto* l = new QLabel(text, this);
        place(l, name, r);
        l->setFont(font);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
        setColours(l, fg, bg);
        return l;
    };
    // The heading and the version are placeholders until the box is loaded.
    Lbl_IconWorks = label("Lbl_IconWorks", twips::rect(1140, 60, 5775, 1515),
                          QStringLiteral("Product"), timesFont(27.75, true), kRed, kLightYellow);
    Lbl_IconWorks->setAlignment(Qt::AlignCenter);
    // Every label on the box's own light yellow: none stands out as a strip of another colour.
    Label1 = label("Label1", twips::rect(60, 1680, 5085, 345), product_info::notice,
                   timesFont(15.75), kBlue, kLightYellow);
    Lbl_Version = label("Lbl_Version", twips::rect(5580, 1680, 1350, 315),
                        QStringLiteral("Version"), timesFont(15.75), kRed, kLightYellow);
    Lbl_Microsoft =
        label("Lbl_Microsoft", twips::rect(420, 2040, 6435, 915), product_info::publisherName,
              timesFont(44.25, true), kMagenta, kLightYellow);

    // The one-line labels stand on their lower edge: a face taller above the line than
    // the design's then loses only empty space at the top, never the descenders.
    for (QLabel* line : {Label1, Lbl_Version, Lbl_Microsoft}) {
        line->setWordWrap(false);
        line->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    }
    Lbl_Microsoft->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    auto point = [](int x, int y) {
        return QPoint(twips::toPixels(x), twips::toPixels(y));
    };
    lin_HorizontalLine1 =
        new DesignLine(this, QLine(point(240, 3045), point(6900, 3060)), 2, Qt::black);
    lin_HorizontalLine1->setObjectName(QStringLiteral("lin_HorizontalLine1"));

    Lbl_Info = label("Lbl_Info", twips::rect(300, 3180, 2670, 1110), {}, timesFont(14.25), kBlue,
                     kLightYellow);
    Lbl_InfoValues = label("Lbl_InfoValues", twips::rect(3240, 3180, 3630, 1110), {},
                           timesFont(14.25), kBlue, kLightYellow);

    setTabOrder(Pic_ApplicationIcon, Cmd_OK);
}

void AboutBox::AboutBox_Load() {
    // Above all other windows, keeping the size.
    const QSize size = this->size();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(size);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The window manager tells the frame of a window that exists, before it is shown;
        // the box is then placed itself, inside the frame that is centred.
        winId();
        const std::optional<QMarginsF> frame = m_frames.frameOf(*windowHandle());
        const QSize framed = centring::framedSize(size, frame);
        const QPoint at =
            centring::aboutBoxAt(QSize(static_cast<int>(twips::fromPixels(area.width())),
                                       static_cast<int>(twips::fromPixels(area.height()))),
                                 QSize(static_cast<int>(twips::fromPixels(framed.width())),
                                       static_cast<int>(twips::fromPixels(framed.height()))));
        const QPoint frameAt(area.x() + twips::toPixels(at.x()),
                             area.y() + twips::toPixels(at.y()));
        setGeometry(QRect(centring::clientAt(frameAt, frame), size));
    }

    Lbl_IconWorks->setText(identity::productName);
    Lbl_Info->setText(product_info::address);
    Lbl_InfoValues->setText(product_info::support);
    Lbl_Version->setText(identity::versionText);

    // The picture has the focus when the box opens, so Enter and Esc do not close it.
    Pic_ApplicationIcon->setFocus(Qt::OtherFocusReason);
}

void AboutBox::Cmd_OK_Click() {
    close();
}
