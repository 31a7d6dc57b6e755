#include "app/startfrm.h"
#include "core/Settings.h"
#include "host/PathBytes.h"
#include "host/posix/AppendRecord.h"
#include "tests/support/Remembered.h"
#include "tests/support/ScriptedHost.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class MainWindow : public ::testing::Test, protected ScriptedHost {
protected:
    Settings settings{files};
    startfrm window{host, settings};

    template <typename T = QWidget> T* member(const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(MainWindow, EveryMemberStandsWhereTheDesignPutsIt) {
    struct Case {
        const char* name;
        int left, top, width, height; // twips
        const char* text;
    };
    const Case cases[] = {
        {"Options", 0, 0, 3555, 1515, "Bitmap Options"},
        {"Option1", 120, 360, 1935, 255, "Print to a printer"},
        {"Option2", 120, 720, 1935, 255, "Save to a file"},
        {"Option3", 120, 1080, 1935, 195, "Both Print + Save"},
        {"Image1", 2640, 540, 480, 480, ""},
        {"Label5", 2520, 1020, 855, 195, nullptr},
        {"Label3", 0, 1500, 3495, 375, " Appended Text File Name:"},
        {"Text3", 0, 1860, 3495, 585, ""},
        {"Label4", 0, 2460, 3495, 375, " Saved Image File Name:"},
        {"Text5", 0, 2820, 3495, 585, ""},
        {"ready", 0, 3420, 3495, 915, "Minimize"},
    };
    for (const Case& c : cases) {
        QWidget* w = member(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), QRect(c.left / 15, c.top / 15, c.width / 15, c.height / 15))
            << c.name;
        if (!c.text)
            continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            text = e->toPlainText();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(window.client->size(), QSize(230, 288));
    EXPECT_FALSE(window.Label5->text().isEmpty());
}

TEST_F(MainWindow, FontsColoursAndIcon) {
    const QFont standard = window.Label3->font();
    EXPECT_EQ(standard.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_DOUBLE_EQ(standard.pointSizeF(), 8.25);
    EXPECT_TRUE(standard.bold());
    EXPECT_EQ(window.Option2->font(), standard);
    const QFont minimize = window.ready->font();
    EXPECT_EQ(minimize.family(), QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(minimize.pointSizeF(), 15.75);
    EXPECT_FALSE(minimize.bold());

    EXPECT_EQ(window.client->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(window.Option1->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_TRUE(window.Option1->autoFillBackground());
    EXPECT_FALSE(window.Image1->pixmap().isNull());
    EXPECT_EQ(window.Image1->pixmap().deviceIndependentSize(), QSizeF(32, 32));
    EXPECT_EQ(window.Image1->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainWindow, FrameOffersNoMinimiseMaximiseOrCloseAndHasAFixedSize) {
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

TEST_F(MainWindow, MenusAreExactlyTheDesignedTree) {
    QStringList bar;
    for (QAction* a : window.menuBar()->actions())
        bar << a->objectName() + "=" + a->text();
    EXPECT_EQ(bar, QStringList({"=Utilities", "=&Help", "mnuexit=E&xit"}));

    auto items = [&](const char* menu) {
        QStringList list;
        for (QAction* a : member<QMenu>(menu)->actions())
            list << (a->isSeparator() ? a->objectName() + "=-" : a->objectName() + "=" + a->text());
        return list;
    };
    EXPECT_EQ(items("mnuutil"), QStringList({"ctdd=Change .TXT Default Name and Directory",
                                             "mnucopal=&Delete  Single .&TXT File",
                                             "mcbdd=Change .BMP Default Name and Directory",
                                             "mnucbmp=Delete All Files XXXX1.BMP to XXXX99.BMP",
                                             "mnucopalbmp=Delete  Single .&BMP File"}));
    EXPECT_EQ(items("mnuhelp"), QStringList({"mnucontent=&Contents", "mnu1=-", "mnuabout=&About"}));
    for (QAction* a : window.findChildren<QAction*>()) {
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
        EXPECT_FALSE(a->isCheckable()) << a->objectName().toStdString();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
}

TEST_F(MainWindow, EachMenuItemRunsItsCommand) {
    ASSERT_TRUE(window.startfrm_Load());
    struct Case {
        const char* action;
        const char* dialogTitle;
    };
    const Case cases[] = {
        {"ctdd", "Save As"},
        {"mnucopal", "Delete Single .txt File"},
        {"mcbdd", "Save As"},
        {"mnucbmp", "Delete All Bitmap Files in The Group"},
        {"mnucopalbmp", "Delete Single Bitmap File"},
    };
    for (const Case& c : cases) {
        dialogs.cancel();
        member<QAction>(c.action)->trigger();
        ASSERT_FALSE(dialogs.requests.isEmpty()) << c.action;
        EXPECT_EQ(dialogs.requests.back().title, QString::fromUtf8(c.dialogTitle)) << c.action;
        EXPECT_TRUE(dialogs.scriptDone()) << c.action;
    }
    EXPECT_THROW(member<QAction>("mnuexit")->trigger(), host::ProgramEnded);
}

TEST_F(MainWindow, F1WithAnyShiftStateOpensTheHelpContentsAndOtherKeysDoNothing) {
    ASSERT_TRUE(window.startfrm_Load());
    const host::HelpRequest contents{settings.paths().helpFile, 257, "contents"};
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* target;
        bool opens;
    };
    const Case cases[] = {
        {Qt::Key_F1, Qt::NoModifier, window.ready, true},
        {Qt::Key_F1, Qt::ShiftModifier, window.Text3, true},
        {Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier, window.Option2, true},
        {Qt::Key_F2, Qt::NoModifier, window.ready, false},
        {Qt::Key_A, Qt::NoModifier, window.ready, false},
    };
    for (const Case& c : cases) {
        help.requests.clear();
        QTest::keyClick(c.target, c.key, c.modifiers);
        if (c.opens) {
            EXPECT_EQ(help.requests, QList<host::HelpRequest>{contents}) << c.key;
        } else {
            EXPECT_TRUE(help.requests.isEmpty()) << c.key;
        }
    }
    help.requests.clear();
    member<QAction>("mnucontent")->trigger();
    EXPECT_EQ(help.requests, QList<host::HelpRequest>{contents});
}

int openAboutBoxes() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
        return w->objectName() == QLatin1String("AboutBox") && w->isVisible();
    }));
}

TEST_F(MainWindow, TheIconListsTheCaptureKeysAndAboutOpensOneBoxThatTheStartUpTimerCloses) {
    ASSERT_TRUE(window.startfrm_Load());
    QTest::mouseClick(window.Image1, Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].prompt.startsWith("1. Print Active Windows- Press"));
    EXPECT_EQ(boxes.shown[0].style, 0);

    member<QAction>("mnuabout")->trigger();
    member<QAction>("mnuabout")->trigger();
    EXPECT_EQ(openAboutBoxes(), 1);
    window.Timer2_Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openAboutBoxes(), 0);
    EXPECT_FALSE(window.Timer2.isActive());
}

TEST_F(MainWindow, StartsWithPrintSelectedEmptyStatusAndFocusOnMinimize) {
    ASSERT_TRUE(window.startfrm_Load());
    EXPECT_TRUE(window.Option1->isChecked());
    EXPECT_TRUE(window.Text3->toPlainText().isEmpty());
    EXPECT_TRUE(window.Text5->toPlainText().isEmpty());
    EXPECT_EQ(window.Text1.length(), -1) << "a text is remembered from before any capture";
    EXPECT_FALSE(remembers(window.Text1, "Text1"));
    EXPECT_FALSE(remembers(window.Text1, ""));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("CAPTORIX"));
    EXPECT_TRUE(window.isVisible());
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(window.focusWidget(), window.ready);

    // Tab order: Minimize, the options, the two status boxes.
    QStringList chain;
    QWidget* w = window.ready;
    for (int i = 0; i < 6; ++i) {
        chain << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&window))
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(chain, QStringList({"ready", "Option1", "Option2", "Option3", "Text3", "Text5"}));
}

// A name whose bytes are not all UTF-8 is shown as well as it can be; the status boxes never
// show the code points that stand for such bytes inside the program.
TEST_F(MainWindow, StatusBoxesShowBytesThatAreNotUtf8AsReplacementCharacters) {
    ASSERT_TRUE(window.startfrm_Load());
    window.showAppendedTextFile(host::pathFromBytes("/tmp/p\xff\xfe/caf\xc3\xa9.TXT"));
    window.showSavedImageFile(host::pathFromBytes("/tmp/s\xe9"
                                                  "1.BMP"));
    EXPECT_EQ(window.Text3->toPlainText(), QStringLiteral("/tmp/p\uFFFD\uFFFD/caf\u00E9.TXT"));
    EXPECT_EQ(window.Text5->toPlainText(), QStringLiteral("/tmp/s\uFFFD1.BMP"));
}

// The box names the file after every capture: what the user typed over it goes, and a box
// that names it already is not laid out again.
TEST_F(MainWindow, TheTextBoxNamesTheFileAgainAfterEveryCapture) {
    ASSERT_TRUE(window.startfrm_Load());
    window.showAppendedTextFile("/tmp/one/screen.TXT");
    QTest::keyClicks(window.Text3, "typed");
    window.showAppendedTextFile("/tmp/one/screen.TXT");
    EXPECT_EQ(window.Text3->toPlainText(), "/tmp/one/screen.TXT");
    QSignalSpy changes(window.Text3, &QPlainTextEdit::textChanged);
    window.showAppendedTextFile("/tmp/one/screen.TXT");
    EXPECT_EQ(changes.count(), 0);
    window.showAppendedTextFile("/tmp/two/screen.TXT");
    EXPECT_EQ(window.Text3->toPlainText(), "/tmp/two/screen.TXT");
}

TEST_F(MainWindow, StartUpRunsItsStepsInOrder) {
    QStringList order;
    files.before = [&](const QString& op, const QString& path) {
        if (path.endsWith(QStringLiteral("CPTX3162.ini")))
            order << "settings " + op + (window.isVisible() ? " shown" : " hidden") +
                         (clipboard.log.contains("clear") ? " cleared" : "");
    };
    clipboard.setText("copied before the start");
    ASSERT_TRUE(window.startfrm_Load());
    // the clipboard cleared, then the window shown, then the settings loaded
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.first(), QStringLiteral("settings read shown cleared"));
    EXPECT_TRUE(clipboard.empty());
    EXPECT_EQ(settings.textCaptureFile, dir.file("screen.TXT"));
}

TEST_F(MainWindow, TheStartClearsWhatAKilledReplaceLeftBesideTheSettingsAndThePictures) {
    const QStringList leftovers{QStringLiteral(".CPTX3162.ini.captorix-new"),
                                QStringLiteral(".screen1.BMP.captorix-new"),
                                QStringLiteral(".screen99.BMP.captorix-new")};
    for (const QString& name : leftovers)
        TempDir::write(dir.file(name), "a killed save's");
    TempDir::write(dir.file(QStringLiteral(".screen100.BMP.captorix-new")), "not of the group");
    ASSERT_TRUE(window.startfrm_Load());
    for (const QString& name : leftovers)
        EXPECT_FALSE(TempDir::exists(dir.file(name))) << name.toStdString();
    EXPECT_TRUE(TempDir::exists(dir.file(QStringLiteral(".screen100.BMP.captorix-new"))));
}

// An append of an earlier run was killed before it wrote anything, and a note was typed into
// the file afterwards: the note is not the append's, so it stays, and the start says where.
TEST_F(MainWindow, APieceTheStartCannotShowToBeItsOwnIsLeftAndToldInTheTextStatusBox) {
    const QString text = dir.file(QStringLiteral("screen.TXT"));
    TempDir::write(text, "old\r\n");
    {
        host::AppendRecord killed(QFile::encodeName(dir.file(QStringLiteral(".captorix-append"))),
                                  {});
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(text).constData(), &st), 0);
        ASSERT_TRUE(killed.begin(QFile::encodeName(text), st, -1));
    }
    TempDir::write(text, "old\r\na note typed in\r\n");
    ASSERT_TRUE(window.startfrm_Load());
    EXPECT_EQ(TempDir::readAll(text), QByteArray("old\r\na note typed in\r\n"));
    EXPECT_EQ(window.Text3->toPlainText(),
              host::displayedPath(text) +
                  QStringLiteral(": the last 17 bytes, from byte 5 on, may be a torn capture; "
                                 "left as they are"));
}

// A folder where the note of an append under way is kept: it is not the program's to remove,
// and the start says that appends go unguarded meanwhile.
TEST_F(MainWindow, AFolderInPlaceOfTheAppendNoteIsLeftAndToldInTheTextStatusBox) {
    const QString note = dir.file(QStringLiteral(".captorix-append"));
    ASSERT_TRUE(QDir().mkdir(note));
    ASSERT_TRUE(window.startfrm_Load());
    EXPECT_TRUE(QFileInfo(note).isDir());
    EXPECT_EQ(window.Text3->toPlainText(),
              host::displayedPath(note) +
                  QStringLiteral(" is not this program's: until it is removed, a capture cut "
                                 "short by an end of the program is not taken back"));
}

// Why a picture was not printed: one line in the box under " Saved Image File Name:", below
// the name it was saved under with "Both Print + Save".
TEST_F(MainWindow, APictureNotPrintedIsToldUnderTheSavedImageFileName) {
    const QString line = QStringLiteral("Not printed, still on the clipboard: no default printer");
    window.Option1->setChecked(true);
    window.showNotPrinted(QStringLiteral("no default printer"));
    EXPECT_EQ(window.Text5->toPlainText(), line);
    window.Option3->setChecked(true);
    window.showSavedImageFile(QStringLiteral("/tmp/screen1.BMP"));
    window.showNotPrinted(QStringLiteral("no default printer"));
    EXPECT_EQ(window.Text5->toPlainText(), QStringLiteral("/tmp/screen1.BMP\n") + line);
}

TEST_F(MainWindow, ASecondInstanceEndsSilentlyBeforeDoingAnything) {
    program.anotherInstance = true;
    clipboard.setText("belongs to the first instance");
    EXPECT_FALSE(window.startfrm_Load());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(clipboard.log.isEmpty());
    EXPECT_TRUE(files.log.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(MainWindow, TicksWaitForTheStartUpToFinish) {
    clipboard.setText("too early");
    window.Timer1_Timer();
    EXPECT_TRUE(clipboard.log.isEmpty()) << "a tick before the settings are loaded";
    ASSERT_TRUE(window.startfrm_Load());
    clipboard.setText("in time");
    window.Timer1_Timer();
    EXPECT_EQ(TempDir::readAll(dir.file("screen.TXT")), QByteArray("in time\r\n"));
}

TEST_F(MainWindow, ExitCloseMinimizeAndKeys) {
    ASSERT_TRUE(window.startfrm_Load());
    window.ready->click();
    EXPECT_TRUE(window.isMinimized());
    window.restoreWindow();
    EXPECT_FALSE(window.isMinimized());

    EXPECT_THROW(window.mnuexit_Click(), host::ProgramEnded);
    EXPECT_THROW(window.close(), host::ProgramEnded);
    EXPECT_EQ(program.endCalls, 2);
}

TEST_F(MainWindow, ThePublishersShortNameFitsItsLabel) {
    const QFontMetrics metrics(window.Label5->font());
    EXPECT_LE(metrics.horizontalAdvance(window.Label5->text()), window.Label5->width())
        << window.Label5->text().toStdString();
}

// Whether most of a line of pixels differs from white: the frame is drawn there.
bool drawnAlong(const QImage& image, bool row, int at) {
    const int length = row ? image.width() : image.height();
    int drawn = 0;
    for (int i = length / 8; i < length - length / 8; ++i) {
        const QColor pixel = row ? image.pixelColor(i, at) : image.pixelColor(at, i);
        drawn += pixel.lightness() < 230;
    }
    return drawn >= (length - 2 * (length / 8)) * 9 / 10;
}

TEST_F(MainWindow, TheStatusBoxesKeepTheirFrameAtAnyScale) {
    window.show();
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        for (QPlainTextEdit* box : {window.Text3, window.Text5}) {
            const std::string what =
                box->objectName().toStdString() + " at " + std::to_string(scale);
            QImage image(box->size() * scale, QImage::Format_RGB32);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::white);
            box->render(&image);
            // left, top and bottom: the right edge lies outside the window by design
            const int h = image.height();
            EXPECT_TRUE(drawnAlong(image, false, 0) || drawnAlong(image, false, 1)) << what;
            EXPECT_TRUE(drawnAlong(image, true, 0) || drawnAlong(image, true, 1)) << what;
            EXPECT_TRUE(drawnAlong(image, true, h - 1) || drawnAlong(image, true, h - 2)) << what;
        }
    }
}

TEST_F(MainWindow, ALongPathBreaksAfterItsFolderSeparators) {
    window.show();
    const QString path = "/home/someone/Documents/captures/november/screenshots/screen.TXT";
    window.showAppendedTextFile(path);
    QCoreApplication::processEvents();
    const QTextBlock block = window.Text3->document()->firstBlock();
    const QTextLayout* layout = block.layout();
    ASSERT_GT(layout->lineCount(), 1);
    QStringList lines;
    for (int i = 0; i < layout->lineCount(); ++i)
        lines << path.mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    EXPECT_EQ(lines.join(QString()), path);
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith('/')) << lines.join('|').toStdString();
    EXPECT_EQ(window.Text3->toPlainText(), path);
}

TEST_F(MainWindow, AssistiveTechnologyReadsTheNamesAPersonSees) {
    auto name = [](QObject* object) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(QAccessible::Name) : QString("(none)");
    };
    EXPECT_EQ(name(window.Text3), "Appended Text File Name");
    EXPECT_EQ(name(window.Text5), "Saved Image File Name");

    // Every menu item as reached through its menu, the way a screen reader walks it.
    QStringList names;
    for (QMenu* menu : {member<QMenu>("mnuutil"), member<QMenu>("mnuhelp")}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(face, nullptr);
        for (int i = 0; i < face->childCount(); ++i)
            if (face->child(i)->role() != QAccessible::Separator)
                names << face->child(i)->text(QAccessible::Name);
    }
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window.menuBar());
    for (int i = 0; i < bar->childCount(); ++i)
        names << bar->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names,
              QStringList({"Change .TXT Default Name and Directory", "Delete  Single .TXT File",
                           "Change .BMP Default Name and Directory",
                           "Delete All Files XXXX1.BMP to XXXX99.BMP", "Delete  Single .BMP File",
                           "Contents", "About", "Utilities", "Help", "Exit"}));

    // The item that carries its own description still works as a menu item.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(member<QMenu>("mnuutil"));
    QAccessibleInterface* item = menu->child(1);
    EXPECT_EQ(item->role(), QAccessible::MenuItem);
    EXPECT_EQ(item->parent()->object(), member<QMenu>("mnuutil"));
    ASSERT_NE(item->actionInterface(), nullptr);
    dialogs.cancel();
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].title, "Delete Single .txt File");
}

} // namespace
