#include "host/qt/QtHelpViewer.h"

#include "host/HostError.h"
#include "host/PathBytes.h"
#include "host/posix/PosixFiles.h"
#include "host/qt/HelpFindBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStringDecoder>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace host {
namespace {

QString cleanPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A named anchor of the document and where it stands.
struct Anchor {
    QString name;
    int position = 0;
};

// Keywords are matched without regard to case, as help keywords always were.
std::optional<Anchor> findAnchor(const QTextDocument& document, const QString& keyword) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor())
                continue;
            for (const QString& name : format.anchorNames())
                if (name.compare(keyword, Qt::CaseInsensitive) == 0)
                    return Anchor{name, fragment.position()};
        }
    }
    return std::nullopt;
}

// The text browser of the help window: resources come from local files only, and only
// regular files of a bounded size; anything else is refused with an empty resource, so
// that the document does not try to fetch it either.
class HelpBrowser final : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }

    // Relative names are taken from the help file's folder.
    void setBase(const QUrl& base) { m_base = base; }
    // The help file's text as read for the last request: what its address stands for.
    void setHelpText(const QUrl& url, const QString& html) {
        m_helpUrl = url;
        m_helpHtml = html;
    }

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = m_base.resolved(name);
        if (type == QTextDocument::HtmlResource && !m_helpUrl.isEmpty() &&
            url.adjusted(QUrl::RemoveFragment) == m_helpUrl)
            return m_helpHtml;
        // Inline data is decoded by the document itself.
        if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            return {};
        if (!url.isLocalFile())
            return QByteArray();
        const QFileInfo file(url.toLocalFile());
        if (!file.isFile() || file.size() > QtHelpViewer::kMaxFileBytes)
            return QByteArray();
        return QTextBrowser::loadResource(type, url);
    }

private:
    QUrl m_base;
    QUrl m_helpUrl;
    QString m_helpHtml;
};

// Where a window of the preferred size stands: no larger than nine tenths of the screen's
// available area (so that a window manager's frame fits around it too), centred in it.
QRect placeInside(const QRect& area, QSize preferred) {
    const QSize size(qMin(preferred.width(), area.width() * 9 / 10),
                     qMin(preferred.height(), area.height() * 9 / 10));
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace

class QtHelpViewer::Window final : public QWidget {
public:
    explicit Window(const QString& title) {
        setObjectName(QStringLiteral("helpWindow"));
        setWindowTitle(title);
        setWindowModality(Qt::NonModal);
        // Closing the help never ends the program; it only hides the window.
        setAttribute(Qt::WA_QuitOnClose, false);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        browser = new HelpBrowser(this);
        browser->setObjectName(QStringLiteral("helpText"));
        findBar = new HelpFindBar(this, browser);

        layout->addWidget(buildToolBar());

        notice = new QLabel(this);
        notice->setObjectName(QStringLiteral("helpNotice"));
        notice->setWordWrap(true);
        notice->setTextFormat(Qt::PlainText);
        notice->setMargin(8);
        notice->setAutoFillBackground(true);
        QPalette colours = notice->palette();
        colours.setColor(QPalette::Window, QColor(255, 236, 179));
        colours.setColor(QPalette::WindowText, QColor(64, 32, 0));
        notice->setPalette(colours);
        notice->hide();
        layout->addWidget(notice);

        layout->addWidget(browser, 1);
        layout->addWidget(findBar);
        QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                         [this](const QUrl& link) { followLink(link); });
        addKeys();
        setFocusProxy(browser);

        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect place = screen ? placeInside(screen->availableGeometry(), QSize(700, 640))
                                   : QRect(0, 0, 700, 640);
        resize(place.size());
        move(place.topLeft());
    }

    void request(const HelpRequest& request) {
        setNotice({});
        const bool loaded = load(request.helpFile);
        show();
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        if (!loaded)
            return;
        if (request.command != help_command::Key) {
            setNotice(QStringLiteral("The help command %1 is not known; the help file is "
                                     "shown from its beginning.")
                          .arg(request.command));
            showTopic({}, true);
            return;
        }
        if (request.key.isEmpty()) {
            showTopic({}, true);
            return;
        }
        const std::optional<Anchor> anchor = findAnchor(m_topics, request.key);
        if (!anchor) {
            setNotice(QStringLiteral("The help file \"%1\" has no topic for the keyword "
                                     "\"%2\"; it is shown from its beginning.")
                          .arg(shownFile(), request.key));
            showTopic({}, true);
            return;
        }
        showTopic(anchor->name, true);
    }

    QLabel* notice = nullptr;
    HelpBrowser* browser = nullptr;
    HelpFindBar* findBar = nullptr;

private:
    QWidget* buildToolBar() {
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("helpTools"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(2);
        auto button = [&](const char* name, const QString& text, QStyle::StandardPixmap icon,
                          const QString& tip) {
            auto* b = new QToolButton(bar);
            b->setObjectName(QString::fromLatin1(name));
            b->setText(text);
            b->setIcon(style()->standardIcon(icon));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setToolTip(tip);
            b->setAutoRaise(true);
            b->setFocusPolicy(Qt::TabFocus);
            row->addWidget(b);
            return b;
        };
        QToolButton* back = button("helpBack", QStringLiteral("Back"), QStyle::SP_ArrowBack,
                                   QStringLiteral("Back (Alt+Left)"));
        QToolButton* forward =
            button("helpForward", QStringLiteral("Forward"), QStyle::SP_ArrowForward,
                   QStringLiteral("Forward (Alt+Right)"));
        QToolButton* home = button("helpHome", QStringLiteral("Home"), QStyle::SP_DirHomeIcon,
                                   QStringLiteral("Home (Alt+Home)"));
        QToolButton* find =
            button("helpFindOpen", QStringLiteral("Find"), QStyle::SP_FileDialogContentsView,
                   QStringLiteral("Find in this page (Ctrl+F)"));
        row->addStretch(1);
        back->setEnabled(false);
        forward->setEnabled(false);
        QObject::connect(back, &QToolButton::clicked, browser, &QTextBrowser::backward);
        QObject::connect(forward, &QToolButton::clicked, browser, &QTextBrowser::forward);
        QObject::connect(home, &QToolButton::clicked, this, [this] { goHome(); });
        QObject::connect(find, &QToolButton::clicked, findBar, &HelpFindBar::open);
        QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
        QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
        return bar;
    }

    void addKeys() {
        auto key = [this](const QKeySequence& sequence, auto&& what) {
            auto* shortcut = new QShortcut(sequence, this);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, this, what);
        };
        key(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { browser->backward(); });
        key(QKeySequence(Qt::Key_Backspace), [this] { browser->backward(); });
        key(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { browser->forward(); });
        key(QKeySequence(Qt::ALT | Qt::Key_Home), [this] { goHome(); });
        key(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { goHome(); });
        key(QKeySequence::Find, [this] { findBar->open(); });
        key(QKeySequence::FindNext,
            [this] { findBar->isVisible() ? (void)findBar->findNext() : findBar->open(); });
        key(QKeySequence::FindPrevious,
            [this] { findBar->isVisible() ? (void)findBar->findPrevious() : findBar->open(); });
        // Esc leaves the find bar first, then closes the window.
        key(QKeySequence(Qt::Key_Escape), [this] {
            if (findBar->isVisible() && findBar->isAncestorOf(QApplication::focusWidget()))
                findBar->dismiss();
            else
                close();
        });
    }

    bool load(const QString& path) {
        m_file = cleanPath(path);
        const QUrl url = QUrl::fromLocalFile(m_file);
        browser->setBase(url);

        // Read by the bytes of its name, so that a folder whose name is not UTF-8 holds it
        // as well as any other.
        QString problem;
        QByteArray content;
        try {
            content = PosixFiles().read(m_file, kMaxFileBytes);
        } catch (const HostError& error) {
            switch (error.number()) {
            case ErrorNumber::FileNotFound:
            case ErrorNumber::PathNotFound:
                problem = QStringLiteral("The help file \"%1\" cannot be found.");
                break;
            case ErrorNumber::FileTooLarge:
                problem = QStringLiteral("The help file \"%1\" is too large to show.");
                break;
            default:
                problem = QStringLiteral("The help file \"%1\" cannot be read.");
            }
        }
        if (!problem.isEmpty()) {
            setNotice(problem.arg(shownFile()));
            browser->setHelpText({}, {});
            browser->clearHistory();
            m_home.clear();
            browser->setHtml(QStringLiteral("<p>There is no help text to show. The help "
                                            "file belongs in the program's folder, beside "
                                            "the program.</p>"));
            return false;
        }

        QStringDecoder decoder = QStringDecoder::decoderForHtml(content);
        const QString html =
            decoder.isValid() ? QString(decoder.decode(content)) : QString::fromUtf8(content);
        // The text is read anew for every request; the browser takes it from here, also
        // when it goes back and forward.
        browser->setHelpText(url, html);
        m_topics.setHtml(html);
        // Shown again from the file as it is now when it is the one already shown; the
        // browser reads a new file when it moves to the topic.
        if (browser->source().adjusted(QUrl::RemoveFragment) == url)
            browser->reload();
        return true;
    }

    // Moves to a topic of the help file (or its beginning), as a step of the history. A
    // request's topic is also where Home leads.
    void showTopic(const QString& anchor, bool asHome) {
        QUrl target = QUrl::fromLocalFile(m_file);
        if (!anchor.isEmpty())
            target.setFragment(anchor);
        if (asHome)
            m_home = target;
        if (browser->source() != target)
            browser->setSource(target, QTextDocument::HtmlResource);
        browser->document()->setDocumentMargin(12);
        if (anchor.isEmpty())
            goToTop();
        else
            goTo(anchor);
    }

    void goHome() {
        if (m_home.isEmpty())
            return;
        setNotice({});
        showTopic(m_home.fragment(), false);
    }

    bool goTo(const QString& keyword) {
        const std::optional<Anchor> anchor = findAnchor(*browser->document(), keyword);
        if (!anchor)
            return false;
        QTextCursor cursor(browser->document());
        cursor.setPosition(anchor->position);
        browser->setTextCursor(cursor);
        browser->scrollToAnchor(anchor->name);
        // The topic's first line at the top, with the document's margin above it, as at
        // the top of the file.
        QScrollBar* bar = browser->verticalScrollBar();
        bar->setValue(qMax(0, bar->value() - qRound(browser->document()->documentMargin())));
        return true;
    }

    void goToTop() {
        browser->moveCursor(QTextCursor::Start);
        browser->verticalScrollBar()->setValue(0);
    }

    // Links inside the help file move to their topic; any other link stays where it is.
    void followLink(const QUrl& link) {
        const QUrl target = QUrl::fromLocalFile(m_file).resolved(link);
        const bool inside = target.isLocalFile() && cleanPath(target.toLocalFile()) == m_file;
        if (!inside) {
            setNotice(QStringLiteral("This link leads out of the help file and is not "
                                     "followed: %1")
                          .arg(link.isLocalFile() ? QDir::toNativeSeparators(link.toLocalFile())
                                                  : link.toDisplayString()));
            return;
        }
        setNotice({});
        if (target.fragment().isEmpty()) {
            showTopic({}, false);
            return;
        }
        const std::optional<Anchor> anchor = findAnchor(*browser->document(), target.fragment());
        if (!anchor) {
            setNotice(QStringLiteral("The help file \"%1\" has no topic \"%2\".")
                          .arg(shownFile(), target.fragment()));
            return;
        }
        showTopic(anchor->name, false);
    }

    // The help file's name as the notices show it.
    QString shownFile() const { return displayedPath(QDir::toNativeSeparators(m_file)); }

    void setNotice(const QString& text) {
        notice->setText(text);
        notice->setVisible(!text.isEmpty());
    }

    QString m_file;
    // The help file's topics as read for the last request, for finding a keyword's topic
    // before the browser moves there.
    QTextDocument m_topics;
    QUrl m_home;
};

QtHelpViewer::QtHelpViewer(QString title) : m_title(std::move(title)) {}

QtHelpViewer::~QtHelpViewer() = default;

void QtHelpViewer::show(const HelpRequest& request) {
    if (!m_window)
        m_window = std::make_unique<Window>(m_title + QStringLiteral(" Help"));
    m_window->request(request);
}

QWidget* QtHelpViewer::window() const {
    return m_window.get();
}

QTextBrowser* QtHelpViewer::browser() const {
    return m_window ? m_window->browser : nullptr;
}

QLabel* QtHelpViewer::noticeLabel() const {
    return m_window ? m_window->notice : nullptr;
}

QString QtHelpViewer::notice() const {
    return m_window ? m_window->notice->text() : QString();
}

} // namespace host
