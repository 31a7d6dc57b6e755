#include "app/startfrm.h"

#include "app/AppendGuardText.h"
#include "app/ProgramIcon.h"
#include "core/BitmapGroup.h"
#include "core/Centring.h"
#include "core/Identity.h"
#include "core/Settings.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/PathBytes.h"
#include "info/HelpContents.h"
#include "info/Instructions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

startfrm::startfrm(host::Host& host, Settings& settings)
    : CommonDialog1(host.fileDialog, host.help), m_host(host), m_settings(settings),
      m_defaultTextFile(host, settings, CommonDialog1),
      m_defaultBitmapName(host, settings, CommonDialog1),
      m_deleteFiles(host, settings, CommonDialog1),
      m_engine(host, settings, *this, Timer1, Text1,
               CaptureEngine::Commands{[this] { return m_defaultTextFile.chooseTextFile(); },
                                       [this] {
                                           m_defaultBitmapName.chooseBitmapName();
                                       }}),
      m_aboutBox(host.frames) {
    Timer1.setObjectName(QStringLiteral("Timer1"));
    setWindowIcon(program_icon::icon());
    buildWindow();
    buildMenus();
    qApp->installEventFilter(this);

    // Both timers run from the window's creation; ticks are handled once the start-up
    // sequence has finished.
    Timer1.setInterval(200);
    connect(&Timer1, &PollTimer::timeout, this, &startfrm::Timer1_Timer);
    Timer1.start();
    for (QRadioButton* option : {Option1, Option2, Option3})
        connect(option, &QRadioButton::toggled, this, [this] { watcher().optionChanged(); });
    Timer2.setInterval(3000);
    connect(&Timer2, &QTimer::timeout, this, &startfrm::Timer2_Timer);
    Timer2.start();
}

startfrm::~startfrm() {
    qApp->removeEventFilter(this);
}

bool startfrm::startfrm_Load() {
    if (m_host.program.previousInstance())
        return false;

    ProgramPaths paths = ProgramPaths::fromReportedFolders(
        m_host.program.folder(), m_host.program.settingsFolder(), m_host.program.capturesFolder());
    paths.findHelpFile([this](const QString& file) {
        try {
            m_host.files.size(file);
            return true;
        } catch (const host::HostError&) {
            return false;
        }
    });
    m_settings.usePaths(std::move(paths));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The window manager tells the frame of a window that exists, before it is shown;
        // the window is then placed itself, inside the frame that is centred.
        winId();
        const std::optional<QMarginsF> frame = m_host.frames.frameOf(*windowHandle());
        const QPoint at =
            screen->geometry().topLeft() +
            centring::mainWindowAt(screen->geometry().size(), centring::framedSize(size(), frame));
        setGeometry(QRect(centring::clientAt(at, frame), size()));
    }

    // Whatever was copied before the program started is never taken for a capture.
    try {
        m_host.clipboard.clear();
    } catch (const host::HostError&) {
    }

    setWindowTitle(identity::productName);
    show();
    repaint();
    m_settings.loadSettingsAtStartup();
    m_host.files.guardAppends(m_settings.paths().settingsFolder);
    m_host.files.expectAppendsTo(m_settings.textCaptureFile);
    // What guarding the appends could not settle at the start: where, said once.
    if (const std::optional<host::AppendGuardFinding> found = m_host.files.appendGuardFinding())
        Text3->setPlainText(appendGuardText(*found));
    // What a replace that an earlier run was killed in the middle of left beside the files.
    m_host.files.clearLeftoverOf(m_settings.paths().settingsFile);
    for (int n = bitmap_group::kFirstNumber; n <= bitmap_group::kLastNumber; ++n)
        m_host.files.clearLeftoverOf(bitmap_group::fileName(m_settings.bitmapBaseName, n));
    ready->setFocus();
    m_loaded = true;
    watcher().begin();
    return true;
}

OutputOption startfrm::outputOption() const {
    if (Option2->isChecked())
        return OutputOption::SaveToFile;
    if (Option3->isChecked())
        return OutputOption::BothPrintAndSave;
    return OutputOption::PrintToPrinter;
}

void startfrm::showAppendedTextFile(const QString& path) {
    Text3->showText(host::displayedPath(path));
}

void startfrm::showSavedImageFile(const QString& path) {
    Text5->setPlainText(host::displayedPath(path));
}

void startfrm::showNotPrinted(const QString& why) {
    const QString line = QStringLiteral("Not printed, still on the clipboard: %1").arg(why);
    // With "Both Print + Save" the picture has just been saved: its name stays above.
    const QString saved =
        Option3->isChecked() ? Text5->toPlainText().section(QLatin1Char('\n'), 0, 0) : QString();
    Text5->setPlainText(saved.isEmpty() ? line : saved + QLatin1Char('\n') + line);
}

void startfrm::restoreWindow() {
    if (isMinimized())
        showNormal();
}

void startfrm::Timer1_Timer() {
    if (m_loaded)
        watcher().tick();
}

void startfrm::Timer2_Timer() {
    m_aboutBox.closeAboutBox();
    repaint();
    Timer2.stop();
}

bool startfrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        startfrm_KeyDown(key);
        if (key == Qt::Key_F1)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void startfrm::startfrm_KeyDown(int key) {
    // F1 with whatever shift keys are held; every other key is left to the members.
    if (key == Qt::Key_F1)
        mnucontent_Click();
}

void startfrm::closeEvent(QCloseEvent* event) {
    event->accept();
    mnuexit_Click();
}

void startfrm::ready_Click() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void startfrm::Image1_Click() {
    info::showCaptureInstructions(m_host.messageBox);
}

void startfrm::ctdd_Click() {
    m_defaultTextFile.chooseTextFile();
}

void startfrm::mnucopal_Click() {
    m_deleteFiles.deleteTextFile();
}

void startfrm::mcbdd_Click() {
    m_defaultBitmapName.chooseBitmapName();
}

void startfrm::mnucbmp_Click() {
    m_deleteFiles.deleteBitmapGroup();
}

void startfrm::mnucopalbmp_Click() {
    m_deleteFiles.deleteBitmapFile();
}

void startfrm::mnucontent_Click() {
    info::showHelpContents(CommonDialog1, m_settings);
}

void startfrm::mnuabout_Click() {
    m_aboutBox.showAboutBox();
}

void startfrm::mnuexit_Click() {
    m_host.program.endNow();
}
