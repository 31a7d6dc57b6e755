// The main window's design: every member at its place in twips, the fonts and colours,
// the focus order and the menus.
#include "app/MenuItemAccessible.h"
#include "app/ProgramIcon.h"
#include "app/StatusBox.h"
#include "app/startfrm.h"
#include "core/DesignFont.h"
#include "core/Twips.h"
#include "info/ProductInfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// The program icon in the window; a click on it asks for the capture instructions. It is
// drawn at the pixels of the screen the window is on, whatever its scale.
class IconLabel final : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            clicked)
            clicked();
        QLabel::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        // A window moved to a screen of another scale: the icon drawn anew for it (the
        // label then asks for one more paint, which finds it drawn).
        const qreal ratio = devicePixelRatioF();
        if (pixmap().devicePixelRatio() != ratio)
            setPixmap(program_icon::pixmap(width(), ratio));
        QLabel::paintEvent(event);
    }
};

// The option frame reaches past the window's right edge, as the design has it; its border is
// drawn round the part that the window shows, so that its right-hand line is seen.
class OptionFrame final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        if (const QWidget* parent = parentWidget())
            option.rect = option.rect.intersected(QRect(-pos(), parent->size()));
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }
};

// The option buttons' round indicator, no taller than the shortest option button of the
// design (195 twips), so that none of them cuts it off; the style's own may be taller.
class OptionIndicatorStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int own = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
            return std::min(own, twips::toPixels(kShortestOption));
        return own;
    }

private:
    static constexpr int kShortestOption = 195;
};

void place(QWidget* w, const char* name, QRect rect) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(rect);
}

void setBackground(QWidget* w, const QColor& colour) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(w->backgroundRole(), colour);
    palette.setColor(QPalette::Base, Qt::white);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

} // namespace

void startfrm::buildWindow() {
    // Fixed frame, no minimise, maximise or close button: the Minimize button and Exit
    // take their place.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twips::toPixels(3450), twips::toPixels(4320));
    setBackground(client, Qt::white);
    client->setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    setCentralWidget(client);

    Options = new OptionFrame(QStringLiteral("Bitmap Options"), client);
    place(Options, "Options", twips::rect(0, 0, 3555, 1515));
    Option1 = new QRadioButton(QStringLiteral("Print to a printer"), Options);
    place(Option1, "Option1", twips::rect(120, 360, 1935, 255));
    setBackground(Option1, QColor(192, 192, 192));
    Option2 = new QRadioButton(QStringLiteral("Save to a file"), Options);
    place(Option2, "Option2", twips::rect(120, 720, 1935, 255));
    Option3 = new QRadioButton(QStringLiteral("Both Print + Save"), Options);
    place(Option3, "Option3", twips::rect(120, 1080, 1935, 195));
    Option1->setChecked(true);
    // One style for the three, kept by the frame (a widget forgets a style that is gone).
    auto* indicators = new OptionIndicatorStyle(style()->name());
    indicators->setParent(Options);
    for (QRadioButton* option : {Option1, Option2, Option3})
        option->setStyle(indicators);

    auto* icon = new IconLabel(Options);
    place(icon, "Image1", twips::rect(2640, 540, 480, 480));
    icon->setPixmap(program_icon::pixmap(32, icon->devicePixelRatioF()));
    icon->setCursor(program_icon::handCursor());
    icon->clicked = [this] {
        Image1_Click();
    };
    Image1 = icon;
    Label5 = new QLabel(product_info::publisherShortName, Options);
    place(Label5, "Label5", twips::rect(2520, 1020, 855, 195));

    Label3 = new QLabel(QStringLiteral(" Appended Text File Name:"), client);
    place(Label3, "Label3", twips::rect(0, 1500, 3495, 375));
    Text3 = new StatusBox(client, Label3);
    place(Text3, "Text3", twips::rect(0, 1860, 3495, 585));
    Label4 = new QLabel(QStringLiteral(" Saved Image File Name:"), client);
    place(Label4, "Label4", twips::rect(0, 2460, 3495, 375));
    Text5 = new StatusBox(client, Label4);
    place(Text5, "Text5", twips::rect(0, 2820, 3495, 585));

    ready = new QPushButton(QStringLiteral("Minimize"), client);
    place(ready, "ready", twips::rect(0, 3420, 3495, 915));
    ready->setFont(designFont(QStringLiteral("Times New Roman"), 15.75, false));
    connect(ready, &QPushButton::clicked, this, &startfrm::ready_Click);

    setTabOrder(ready, Option1);
    setTabOrder(Option1, Option2);
    setTabOrder(Option2, Option3);
    setTabOrder(Option3, Text3);
    setTabOrder(Text3, Text5);
    ready->setFocus();
}

QAction* startfrm::addCommand(QWidget* menu, const char* name, const QString& caption,
                              void (startfrm::*handler)()) {
    auto* action = new QAction(caption, menu);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void startfrm::buildMenus() {
    MenuItemAccessible::install();
    QMenu* mnuutil = menuBar()->addMenu(QStringLiteral("Utilities"));
    mnuutil->setObjectName(QStringLiteral("mnuutil"));
    addCommand(mnuutil, "ctdd", QStringLiteral("Change .TXT Default Name and Directory"),
               &startfrm::ctdd_Click);
    addCommand(mnuutil, "mnucopal", QStringLiteral("&Delete  Single .&TXT File"),
               &startfrm::mnucopal_Click);
    addCommand(mnuutil, "mcbdd", QStringLiteral("Change .BMP Default Name and Directory"),
               &startfrm::mcbdd_Click);
    addCommand(mnuutil, "mnucbmp", QStringLiteral("Delete All Files XXXX1.BMP to XXXX99.BMP"),
               &startfrm::mnucbmp_Click);
    addCommand(mnuutil, "mnucopalbmp", QStringLiteral("Delete  Single .&BMP File"),
               &startfrm::mnucopalbmp_Click);

    QMenu* mnuhelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
    addCommand(mnuhelp, "mnucontent", QStringLiteral("&Contents"), &startfrm::mnucontent_Click);
    mnuhelp->addSeparator()->setObjectName(QStringLiteral("mnu1"));
    addCommand(mnuhelp, "mnuabout", QStringLiteral("&About"), &startfrm::mnuabout_Click);

    addCommand(menuBar(), "mnuexit", QStringLiteral("E&xit"), &startfrm::mnuexit_Click);

    // The design fixes the window's size: client area plus menu bar.
    adjustSize();
    setFixedSize(sizeHint());
}
