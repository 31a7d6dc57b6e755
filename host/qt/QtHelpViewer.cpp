#include "host/qt/QtHelpViewer.h"

#include "host/HostError.h"
#include "host/PathBytes.h"
#include "host/posix/PosixFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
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

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = m_base.resolved(name);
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
};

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

        browser = new HelpBrowser(this);
        browser->setObjectName(QStringLiteral("helpText"));
        layout->addWidget(browser);
        QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                         [this](const QUrl& link) { followLink(link); });

        resize(700, 640);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - width()) / 2,
                 area.y() + (area.height() - height()) / 2);
        }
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
            goToTop();
            return;
        }
        if (request.key.isEmpty()) {
            goToTop();
            return;
        }
        if (!goTo(request.key)) {
            setNotice(QStringLiteral("The help file \"%1\" has no topic for the keyword "
                                     "\"%2\"; it is shown from its beginning.")
                          .arg(shownFile(), request.key));
            goToTop();
        }
    }

    QLabel* notice = nullptr;
    HelpBrowser* browser = nullptr;

private:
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
            browser->setHtml(QStringLiteral("<p>There is no help text to show. The help "
                                            "file belongs in the program's folder, beside "
                                            "the program.</p>"));
            return false;
        }

        QStringDecoder decoder = QStringDecoder::decoderForHtml(content);
        const QString html =
            decoder.isValid() ? QString(decoder.decode(content)) : QString::fromUtf8(content);
        browser->setHtml(html);
        browser->document()->setDocumentMargin(12);
        return true;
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
                          .arg(link.toDisplayString()));
            return;
        }
        setNotice({});
        if (target.fragment().isEmpty())
            goToTop();
        else if (!goTo(target.fragment()))
            setNotice(QStringLiteral("The help file \"%1\" has no topic \"%2\".")
                          .arg(shownFile(), target.fragment()));
    }

    // The help file's name as the notices show it.
    QString shownFile() const { return displayedPath(QDir::toNativeSeparators(m_file)); }

    void setNotice(const QString& text) {
        notice->setText(text);
        notice->setVisible(!text.isEmpty());
    }

    QString m_file;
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
