// The about box as designed: where every member stands, how it looks, what it says, and
// how it opens, comes forward and closes.
#include "info/AboutBox.h"
#include "core/Centring.h"
#include "info/AboutBoxHost.h"
#include "info/ProductInfo.h"
#include "tests/fakes/FakeWindowFrames.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

QColor foreground(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}
QColor background(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

const QColor lightYellow(255, 255, 192);
const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);
const QColor magenta(255, 0, 255);

class AboutBoxTest : public ::testing::Test {
protected:
    host::FakeWindowFrames frames;
    AboutBoxHost owner{frames};

    AboutBox& open() {
        owner.showAboutBox();
        AboutBox* box = owner.box();
        if (!box)
            throw std::logic_error("no about box after \"&About\"");
        return *box;
    }
    template <typename T = QWidget> T* member(AboutBox& box, const char* name) {
        return box.findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    // Deletes that a close has scheduled.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(AboutBoxTest, EveryMemberStandsWhereTheDesignPutsIt) {
    AboutBox& box = open();
    // The design in twips at 15 twips a pixel.
    const struct {
        const char* name;
        QRect pixels;
    } design[] = {
        {"Pic_ApplicationIcon", {21, 25, 32, 32}}, // 315, 375, 480, 480
        {"Cmd_OK", {16, 64, 41, 24}},              // 240, 960, 615, 360
        {"Lbl_IconWorks", {76, 4, 385, 101}},      // 1140, 60, 5775, 1515
        {"Label1", {4, 112, 339, 23}},             // 60, 1680, 5085, 345
        {"Lbl_Version", {372, 112, 90, 21}},       // 5580, 1680, 1350, 315
        {"Lbl_Microsoft", {28, 136, 429, 61}},     // 420, 2040, 6435, 915
        {"Lbl_Info", {20, 212, 178, 74}},          // 300, 3180, 2670, 1110
        {"Lbl_InfoValues", {216, 212, 242, 74}},   // 3240, 3180, 3630, 1110
    };
    for (const auto& m : design) {
        const QWidget* w = member(box, m.name);
        ASSERT_NE(w, nullptr) << m.name;
        EXPECT_EQ(w->geometry(), m.pixels) << m.name;
    }
    // 6930 x 4380 twips, and not resizable.
    EXPECT_EQ(box.size(), QSize(462, 292));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());

    // The line from 240, 3045 to 6900, 3060, two units wide.
    const auto* line = member<DesignLine>(box, "lin_HorizontalLine1");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->line(), QLine(16, 203, 460, 204));
    EXPECT_EQ(line->lineWidth(), 2);
    EXPECT_TRUE(line->geometry().contains(QPoint(16, 203)));
    EXPECT_TRUE(line->geometry().contains(QPoint(460, 204)));
}

TEST_F(AboutBoxTest, LooksAsDesigned) {
    AboutBox& box = open();
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(background(&box), lightYellow);
    EXPECT_TRUE(box.autoFillBackground());

    const struct {
        const char* name;
        QColor text;
        QColor back;
    } colours[] = {
        {"Lbl_IconWorks", red, lightYellow}, {"Label1", blue, lightYellow},
        {"Lbl_Version", red, lightYellow},   {"Lbl_Microsoft", magenta, lightYellow},
        {"Lbl_Info", blue, lightYellow},     {"Lbl_InfoValues", blue, lightYellow},
    };
    for (const auto& c : colours) {
        const QWidget* w = member(box, c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(foreground(w), c.text) << c.name;
        EXPECT_EQ(background(w), c.back) << c.name;
        EXPECT_TRUE(w->autoFillBackground()) << c.name;
    }

    const struct {
        const char* name;
        const char* face;
        double points;
        bool bold;
    } fonts[] = {
        {"Cmd_OK", "System", 9.75, true},
        {"Lbl_IconWorks", "Times New Roman", 27.75, true},
        {"Label1", "Times New Roman", 15.75, false},
        {"Lbl_Version", "Times New Roman", 15.75, false},
        {"Lbl_Microsoft", "Times New Roman", 44.25, true},
        {"Lbl_Info", "Times New Roman", 14.25, false},
        {"Lbl_InfoValues", "Times New Roman", 14.25, false},
    };
    for (const auto& f : fonts) {
        const QWidget* w = member(box, f.name);
        ASSERT_NE(w, nullptr) << f.name;
        const QFont font = w->font();
        EXPECT_EQ(font.families().value(0), f.face) << f.name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), f.points) << f.name;
        EXPECT_EQ(font.bold(), f.bold) << f.name;
    }
    EXPECT_EQ(box.font().families().value(0), "System");
    EXPECT_DOUBLE_EQ(box.font().pointSizeF(), 9.75);
    EXPECT_TRUE(box.font().bold());

    const auto* icon = member<QLabel>(box, "Pic_ApplicationIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(icon->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(box.windowIcon().isNull());
}

TEST_F(AboutBoxTest, MissingFacesFallBackToFacesOfTheSameShape) {
    AboutBox& box = open();
    // Whichever face is installed here, it is the design's or one of its stand-ins.
    for (const char* name : {"Lbl_Microsoft", "Lbl_Info", "Cmd_OK"}) {
        const QFont font = member(box, name)->font();
        QString used = QFontInfo(font).family();
        used = used.left(used.indexOf(" [")); // "Nimbus Roman [urw]": without the foundry
        EXPECT_TRUE(font.families().contains(used))
            << name << " is shown in " << used.toStdString() << ", not one of "
            << font.families().join(", ").toStdString();
    }
}

TEST_F(AboutBoxTest, LoadingSetsTheTexts) {
    AboutBox& box = open();
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"Lbl_IconWorks", "CAPTORIX"},       {"Lbl_Version", " Ver. 6.20"},
        {"Label1", product_info::notice},    {"Lbl_Microsoft", product_info::publisherName},
        {"Lbl_Info", product_info::address}, {"Lbl_InfoValues", product_info::support},
    };
    for (const auto& t : texts) {
        const auto* w = member<QLabel>(box, t.name);
        ASSERT_NE(w, nullptr) << t.name;
        EXPECT_EQ(w->text(), t.text) << t.name;
    }
    EXPECT_EQ(member<QPushButton>(box, "Cmd_OK")->text(), "OK");
}

TEST_F(AboutBoxTest, AProductInformationLineFitsItsLabel) {
    AboutBox& box = open();
    for (const char* name : {"Lbl_IconWorks", "Label1", "Lbl_Version", "Lbl_Microsoft", "Lbl_Info",
                             "Lbl_InfoValues"}) {
        const auto* label = member<QLabel>(box, name);
        const QFontMetrics metrics(label->font());
        for (const QString& line : label->text().split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->width())
                << name << ": \"" << line.toStdString() << "\"";
    }
}

TEST_F(AboutBoxTest, IsATopmostFixedDialogWithoutWindowButtons) {
    AboutBox& box = open();
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_FALSE(flags.testFlag(button)) << button;
    // Becoming topmost kept the size.
    EXPECT_EQ(box.size(), QSize(462, 292));
    // Modeless: the main window stays usable.
    EXPECT_EQ(box.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box.isVisible());
}

TEST_F(AboutBoxTest, IsCentredOnTheScreenWhenLoaded) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint twips =
        centring::aboutBoxAt(QSize(screen.width() * 15, screen.height() * 15), QSize(6930, 4380));
    const QPoint expected(screen.x() + qRound(twips.x() / 15.0),
                          screen.y() + qRound(twips.y() / 15.0));

    // Without a window manager's frame: the box itself stands there.
    AboutBox& first = open();
    EXPECT_EQ(first.geometry().topLeft(), expected);

    // Moved by the user, closed, opened again: centred again.
    first.move(3, 7);
    first.Cmd_OK_Click();
    settle();
    AboutBox& second = open();
    EXPECT_EQ(second.geometry().topLeft(), expected);
}

TEST_F(AboutBoxTest, IsCentredWithTheFrameAWindowManagerPutsRoundIt) {
    frames.frame = QMarginsF(1, 21, 1, 4);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    AboutBox& box = open();
    EXPECT_EQ(frames.asked, 1);
    const QRect framed = box.geometry().marginsAdded(QMargins(1, 21, 1, 4));
    const QPointF off = QRectF(framed).center() - QRectF(screen).center();
    EXPECT_LE(std::abs(off.x()), 1.0);
    EXPECT_LE(std::abs(off.y()), 1.0);
    EXPECT_EQ(box.size(), QSize(462, 292));
}

TEST_F(AboutBoxTest, AboutTwiceGivesOneBoxWithItsTextsKept) {
    AboutBox& first = open();
    first.findChild<QLabel*>("Lbl_Info")->setText("left as it was");
    first.move(11, 13);

    AboutBox& again = open();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.findChild<QLabel*>("Lbl_Info")->text(), "left as it was");
    EXPECT_EQ(again.pos(), QPoint(11, 13));
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(
        std::count_if(windows.begin(), windows.end(),
                      [](QWidget* w) { return qobject_cast<AboutBox*>(w) && w->isVisible(); }),
        1);
}

TEST_F(AboutBoxTest, OkUnloadsTheBox) {
    QPointer<AboutBox> box = &open();
    box->Cmd_OK->click();
    EXPECT_EQ(owner.box(), nullptr);
    settle();
    EXPECT_TRUE(box.isNull());

    // The next "&About" loads a new box, with its texts rebuilt.
    AboutBox& next = open();
    EXPECT_EQ(next.Lbl_IconWorks->text(), "CAPTORIX");
}

TEST_F(AboutBoxTest, TheStartUpTimersCloseUnloadsAnOpenBox) {
    owner.closeAboutBox(); // none open: nothing happens
    EXPECT_EQ(owner.box(), nullptr);

    QPointer<AboutBox> box = &open();
    owner.closeAboutBox();
    EXPECT_EQ(owner.box(), nullptr);
    settle();
    EXPECT_TRUE(box.isNull());
}

class AboutBoxKeys : public AboutBoxTest {
protected:
    QPointer<AboutBox> box;

    void SetUp() override {
        box = &open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.data()));
    }
    // A key as the user presses it: to whatever has the focus.
    void press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        settle();
    }
};

TEST_F(AboutBoxKeys, FocusStartsOnThePictureSoEnterAndEscDoNotClose) {
    EXPECT_EQ(QApplication::focusWidget(), box->Pic_ApplicationIcon);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
        press(key);
        ASSERT_FALSE(box.isNull()) << key;
        EXPECT_TRUE(box->isVisible()) << key;
    }
    EXPECT_FALSE(box->Cmd_OK->isDefault());
    EXPECT_FALSE(box->Cmd_OK->autoDefault());
}

TEST_F(AboutBoxKeys, TabMovesToOkAndBackToThePicture) {
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box->Cmd_OK);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box->Pic_ApplicationIcon);
}

TEST_F(AboutBoxKeys, EscOnOkDoesNotClose) {
    press(Qt::Key_Tab);
    press(Qt::Key_Escape);
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBoxKeys, TabThenEnterOrSpaceCloses) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        if (box.isNull()) {
            box = &open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box.data()));
        }
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), box->Cmd_OK);
        press(key);
        EXPECT_TRUE(box.isNull()) << key;
        EXPECT_EQ(owner.box(), nullptr) << key;
    }
}

TEST_F(AboutBoxTest, Screenshot) {
    AboutBox& box = open();
    const QString dir = QStringLiteral(CAPTORIX_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(box.grab().save(dir + "/about.png"));
}

} // namespace
