// The help viewer of the desktop host on the test display, with the help file that is
// copied beside the program, and with help files of the test's own for the failures.
#include "host/qt/QtHelpViewer.h"
#include "tests/support/TempDir.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

using host::HelpRequest;

const QString kHelpFile = QStringLiteral(CAPTORIX_HELP_FILE);

// Where a named anchor stands in the document, or nothing.
std::optional<int> anchorPosition(const QTextDocument& document, const QString& name) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return it.fragment().position();
    return std::nullopt;
}

// Where the link to the given address stands on the screen, in viewport coordinates.
std::optional<QPoint> linkPoint(QTextBrowser& browser, const QString& href) {
    const QTextDocument& document = *browser.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href) {
                QTextCursor cursor(browser.document());
                cursor.setPosition(it.fragment().position() + 1);
                return browser.cursorRect(cursor).center();
            }
    return std::nullopt;
}

class HelpViewer : public ::testing::Test {
protected:
    host::QtHelpViewer viewer{QStringLiteral("CAPTORIX")};
    TempDir dir;

    void open(const QString& file, const QString& key, int command = 257) {
        viewer.show(HelpRequest{file, command, key});
        ASSERT_NE(viewer.window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.window()));
        QCoreApplication::processEvents();
    }
    QTextBrowser& browser() { return *viewer.browser(); }
    int scroll() { return browser().verticalScrollBar()->value(); }

    // How far below the top of the visible text a document position stands.
    int distanceFromTop(int position) {
        QTextCursor cursor(browser().document());
        cursor.setPosition(position);
        return browser().cursorRect(cursor).top();
    }

    void expectAtAnchor(const QString& name) {
        const std::optional<int> anchor = anchorPosition(*browser().document(), name);
        ASSERT_TRUE(anchor) << name.toStdString();
        EXPECT_EQ(browser().textCursor().position(), *anchor) << name.toStdString();
        // The topic starts at the top of the window, unless the text ends before the
        // window does.
        const int distance = distanceFromTop(*anchor);
        if (scroll() < browser().verticalScrollBar()->maximum()) {
            EXPECT_GE(distance, 0) << name.toStdString();
            EXPECT_LT(distance, 24) << name.toStdString();
        } else {
            EXPECT_GE(distance, 0) << name.toStdString();
            EXPECT_LT(distance, browser().viewport()->height()) << name.toStdString();
        }
    }

    QString writeHelp(const QString& body) {
        const QString file = dir.file("CPTX3162.hlp");
        TempDir::write(file, ("<html><body>" + body + "</body></html>").toUtf8());
        return file;
    }
};

TEST_F(HelpViewer, OpensTheProgramsHelpFileAtItsContents) {
    ASSERT_TRUE(QFileInfo::exists(kHelpFile)) << "the help file is not beside the program";
    open(kHelpFile, "contents");

    QWidget* window = viewer.window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->windowTitle(), "CAPTORIX Help");
    EXPECT_TRUE(viewer.notice().isEmpty()) << viewer.notice().toStdString();
    EXPECT_FALSE(viewer.noticeLabel()->isVisible());
    expectAtAnchor("contents");
    EXPECT_TRUE(browser().toPlainText().startsWith("CAPTORIX Help"));
    EXPECT_FALSE(browser().openExternalLinks());
    EXPECT_FALSE(browser().openLinks());
}

TEST_F(HelpViewer, TheSameWindowScrollsToEachTopicAskedFor) {
    open(kHelpFile, "contents");
    QWidget* window = viewer.window();

    open(kHelpFile, "settings-file");
    EXPECT_EQ(viewer.window(), window);
    EXPECT_GT(scroll(), 0);
    expectAtAnchor("settings-file");

    open(kHelpFile, "change-bmp");
    expectAtAnchor("change-bmp");

    // Back to the contents from further down: the contents topic is at the top again.
    open(kHelpFile, "contents");
    EXPECT_EQ(viewer.window(), window);
    EXPECT_EQ(scroll(), 0);
    expectAtAnchor("contents");
}

TEST_F(HelpViewer, HidingTheWindowDoesNotLoseIt) {
    open(kHelpFile, "contents");
    QWidget* window = viewer.window();
    window->close();
    EXPECT_FALSE(window->isVisible());

    open(kHelpFile, "questions");
    EXPECT_EQ(viewer.window(), window);
    EXPECT_TRUE(window->isVisible());
    expectAtAnchor("questions");
}

TEST_F(HelpViewer, TheManualHasATopicForEachPartOfTheProgram) {
    open(kHelpFile, "contents");
    for (const char* topic :
         {"contents",       "overview",        "main-window",        "capture-keys",
          "output-options", "text-capture",    "bitmap-files",       "printing",
          "files",          "utilities",       "change-txt",         "delete-txt",
          "change-bmp",     "delete-all-bmp",  "delete-bmp",         "questions",
          "text-question",  "bitmap-question", "overwrite-question", "settings-file",
          "help-about",     "troubleshooting"})
        EXPECT_TRUE(anchorPosition(*browser().document(), topic)) << topic;

    // Every link of the manual leads to one of its own topics.
    const QTextDocument& document = *browser().document();
    int links = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (href.isEmpty())
                continue;
            ++links;
            ASSERT_TRUE(href.startsWith('#')) << href.toStdString();
            EXPECT_TRUE(anchorPosition(document, href.mid(1))) << href.toStdString();
        }
    EXPECT_GT(links, 20);
}

TEST_F(HelpViewer, TheManualNamesWhatTheUserSeesExactlyAsTheProgramShowsIt) {
    open(kHelpFile, "contents");
    const QString text = browser().toPlainText().simplified();
    for (const char* words :
         {// the output options and the status boxes
          "Print to a printer", "Save to a file", "Both Print + Save", "Appended Text File Name",
          "Saved Image File Name", "Minimize",
          // the Utilities menu
          "Change .TXT Default Name and Directory", "Delete Single .TXT File",
          "Change .BMP Default Name and Directory", "Delete All Files XXXX1.BMP to XXXX99.BMP",
          "Delete Single .BMP File",
          // the files
          "screen.TXT", "screen1.BMP", "screen99.BMP", "CPTX3162.ini", "CPTX3162.hlp",
          // the dialog titles
          "Delete Single .txt File", "Delete Single Bitmap File",
          "Delete All Bitmap Files in The Group",
          // the questions, as far as they do not name a file
          "Cannot find the path for .txt file or cannot open the text file! Do you want to "
          "retry?",
          "Cannot find the path for .bmp file or cannot save the .bmp file! Do you want to "
          "retry?",
          "Do you want to overwrite to this",
          "The bitmap file name is longer than 6 characters or ending with a number!!!",
          // the capture keys
          "Print Screen", "Alt+Print Screen", "Ctrl+C", "Ctrl+A",
          "1. Print Active Windows- Press <Alt><Print Screen> key",
          "4. Capture Selected Text- <Ctrl><C>"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
}

TEST_F(HelpViewer, AMissingHelpFileIsReportedInTheWindow) {
    const QString missing = dir.file("CPTX3162.hlp");
    open(missing, "contents");

    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_TRUE(viewer.noticeLabel()->isVisible());
    EXPECT_EQ(viewer.notice(), "The help file \"" + missing + "\" cannot be found.");

    // A later request for a help file that is there clears the report.
    open(kHelpFile, "contents");
    EXPECT_TRUE(viewer.notice().isEmpty());
    EXPECT_FALSE(viewer.noticeLabel()->isVisible());
}

TEST_F(HelpViewer, AFolderInPlaceOfTheHelpFileIsReportedInTheWindow) {
    const QString folder = dir.file("CPTX3162.hlp");
    ASSERT_TRUE(QDir().mkpath(folder));
    open(folder, "contents");
    EXPECT_EQ(viewer.notice(), "The help file \"" + folder + "\" cannot be read.");
}

TEST_F(HelpViewer, AMissingTopicIsReportedAndTheFileShownFromItsBeginning) {
    open(kHelpFile, "settings-file");
    open(kHelpFile, "no such topic");

    EXPECT_TRUE(viewer.noticeLabel()->isVisible());
    EXPECT_EQ(viewer.notice(), "The help file \"" + kHelpFile +
                                   "\" has no topic for the keyword \"no such topic\"; it is "
                                   "shown from its beginning.");
    EXPECT_EQ(scroll(), 0);
    EXPECT_TRUE(browser().toPlainText().startsWith("CAPTORIX Help"));
}

TEST_F(HelpViewer, KeywordsMatchWithoutRegardToCase) {
    open(kHelpFile, "Settings-File");
    EXPECT_TRUE(viewer.notice().isEmpty());
    expectAtAnchor("settings-file");
}

TEST_F(HelpViewer, LinksMoveInsideTheHelpFileOnly) {
    std::string filler;
    for (int i = 0; i < 80; ++i)
        filler += "<p>line " + std::to_string(i) + "</p>";
    const QString file =
        writeHelp("<p><a name=\"contents\">Contents</a></p>"
                  "<p><a href=\"https://example.com/remote.html\">remote</a></p>"
                  "<p><a href=\"other.html\">other file</a></p>"
                  "<p><a href=\"#far\">far topic</a></p>"
                  "<p><a href=\"CPTX3162.hlp#far\">far topic by name</a></p>" +
                  QString::fromStdString(filler) + "<p><a name=\"far\">Far topic</a></p>" +
                  QString::fromStdString(filler));
    TempDir::write(dir.file("other.html"), "<html><body><p>OTHER FILE</p></body></html>");
    open(file, "contents");
    const QString shown = browser().toPlainText();

    auto click = [&](const QString& href) {
        const std::optional<QPoint> at = linkPoint(browser(), href);
        ASSERT_TRUE(at) << href.toStdString();
        QTest::mouseClick(browser().viewport(), Qt::LeftButton, {}, *at);
        QCoreApplication::processEvents();
    };

    for (const QString href : {"https://example.com/remote.html", "other.html"}) {
        SCOPED_TRACE(href.toStdString());
        ASSERT_NO_FATAL_FAILURE(click(href));
        EXPECT_EQ(browser().toPlainText(), shown);
        EXPECT_EQ(scroll(), 0);
        // a file beside the help file is named by its full path
        const QString named = href.contains(':') ? href : dir.file(href);
        EXPECT_EQ(viewer.notice(),
                  "This link leads out of the help file and is not followed: " + named);
    }

    ASSERT_NO_FATAL_FAILURE(click("#far"));
    EXPECT_TRUE(viewer.notice().isEmpty());
    expectAtAnchor("far");

    open(file, "contents");
    ASSERT_NO_FATAL_FAILURE(click("CPTX3162.hlp#far"));
    EXPECT_TRUE(viewer.notice().isEmpty());
    expectAtAnchor("far");
    EXPECT_EQ(browser().toPlainText(), shown);
}

TEST_F(HelpViewer, ResourcesComeFromLocalFilesOnly) {
    const QString file = writeHelp("<p><a name=\"contents\">Contents</a></p>"
                                   "<p><img src=\"dot.png\"></p>");
    QImage dot(3, 3, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(dir.file("dot.png")));
    open(file, "contents");

    QTextBrowser& b = browser();
    const QByteArray local =
        b.loadResource(QTextDocument::ImageResource, QUrl("dot.png")).toByteArray();
    EXPECT_EQ(local, TempDir::readAll(dir.file("dot.png")));
    for (const char* remote :
         {"http://127.0.0.1:9/dot.png", "https://example.com/x.png", "ftp://example.com/x.png"}) {
        const QVariant refused = b.loadResource(QTextDocument::ImageResource, QUrl(remote));
        EXPECT_TRUE(refused.toByteArray().isEmpty()) << remote;
        // Not null either, so the document does not go and fetch it by itself.
        EXPECT_FALSE(refused.isNull()) << remote;
    }
}

TEST_F(HelpViewer, BackForwardAndHomeRetraceTheTopicsVisited) {
    open(kHelpFile, "contents");
    QWidget* window = viewer.window();
    auto* back = window->findChild<QToolButton*>("helpBack");
    auto* forward = window->findChild<QToolButton*>("helpForward");
    auto* home = window->findChild<QToolButton*>("helpHome");
    ASSERT_TRUE(back && forward && home);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    auto click = [&](const QString& href) {
        const std::optional<QPoint> at = linkPoint(browser(), href);
        ASSERT_TRUE(at) << href.toStdString();
        QTest::mouseClick(browser().viewport(), Qt::LeftButton, {}, *at);
        QCoreApplication::processEvents();
    };
    auto key = [&](QWidget* target, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(target, k, mods);
        QCoreApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(click("#utilities"));
    expectAtAnchor("utilities");
    ASSERT_NO_FATAL_FAILURE(click("#change-bmp"));
    expectAtAnchor("change-bmp");
    EXPECT_TRUE(back->isEnabled());

    // The button, then the keys, wherever the focus is in the window.
    back->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(browser().source().fragment(), "utilities");
    EXPECT_TRUE(forward->isEnabled());
    key(&browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(browser().source().fragment(), "contents");
    EXPECT_EQ(scroll(), 0);
    EXPECT_FALSE(back->isEnabled());
    key(back, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(browser().source().fragment(), "utilities");
    forward->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(browser().source().fragment(), "change-bmp");
    key(&browser(), Qt::Key_Backspace);
    EXPECT_EQ(browser().source().fragment(), "utilities");

    // Home is the topic the help was opened at, as a step that Back can undo.
    home->click();
    QCoreApplication::processEvents();
    expectAtAnchor("contents");
    EXPECT_EQ(scroll(), 0);
    key(&browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(browser().source().fragment(), "utilities");
    key(&browser(), Qt::Key_Home, Qt::AltModifier);
    EXPECT_EQ(browser().source().fragment(), "contents");

    // A new request opens its own topic, and Home leads there from then on.
    open(kHelpFile, "questions");
    expectAtAnchor("questions");
    ASSERT_NO_FATAL_FAILURE(click("#contents"));
    home->click();
    QCoreApplication::processEvents();
    expectAtAnchor("questions");
}

TEST_F(HelpViewer, EachRequestShowsTheFileAsItIsNow) {
    const QString file = writeHelp("<p><a name=\"contents\">First words</a></p>");
    open(file, "contents");
    EXPECT_TRUE(browser().toPlainText().contains("First words"));
    writeHelp("<p><a name=\"contents\">Second words</a></p>");
    open(file, "contents");
    EXPECT_TRUE(browser().toPlainText().contains("Second words"));
    EXPECT_FALSE(browser().toPlainText().contains("First words"));
    // and Back does not lead to the old text either
    browser().backward();
    EXPECT_FALSE(browser().toPlainText().contains("First words"));
}

TEST_F(HelpViewer, CtrlFFindsTextInThePageAndEscLeavesFindThenCloses) {
    open(kHelpFile, "contents");
    QWidget* window = viewer.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* find = window->findChild<QWidget*>("helpFind");
    auto* field = window->findChild<QLineEdit*>("helpFindText");
    auto* status = window->findChild<QLabel*>("helpFindStatus");
    ASSERT_TRUE(find && field && status);
    EXPECT_FALSE(find->isVisible());

    QTest::keyClick(&browser(), Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(find->isVisible());
    EXPECT_TRUE(field->hasFocus());

    // Typing finds the first place; Enter the next, Shift+Enter the one before; the search
    // wraps round the end of the text.
    QTest::keyClicks(field, "settings file");
    const int first = browser().textCursor().selectionStart();
    EXPECT_EQ(browser().textCursor().selectedText().toLower(), "settings file");
    QTest::keyClick(field, Qt::Key_Return);
    const int second = browser().textCursor().selectionStart();
    EXPECT_GT(second, first);
    EXPECT_EQ(browser().textCursor().selectedText().toLower(), "settings file");
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(browser().textCursor().selectionStart(), first);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_GT(browser().textCursor().selectionStart(), second); // round the beginning
    EXPECT_TRUE(status->text().isEmpty());

    // Backspace in the field edits the words, it does not go back a topic.
    const QUrl before = browser().source();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "settings fil");
    EXPECT_EQ(browser().source(), before);

    field->clear();
    QTest::keyClicks(field, "no such words anywhere");
    EXPECT_EQ(status->text(), "Not found");

    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(&browser(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HelpViewer, TheWindowStandsInsideTheScreensAvailableArea) {
    open(kHelpFile, "contents");
    QWidget* window = viewer.window();
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_LE(window->width(), 700);
    EXPECT_LE(window->height(), 640);
}

TEST_F(HelpViewer, Screenshot) {
    open(kHelpFile, "contents");
    const QString dir = QStringLiteral(CAPTORIX_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(viewer.window()->grab().save(dir + "/help.png"));
}

} // namespace
