#include "app/startfrm.h"

#include "app/Identity.h"
#include "app/Settings.h"
#include "app/Twips.h"
#include "host/Host.h"
#include "host/HostError.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

startfrm::startfrm(host::Host& host, Settings& settings)
    : CommonDialog1(host.fileDialog), m_host(host), m_settings(settings),
      m_defaultTextFile(host, settings, CommonDialog1),
      m_defaultBitmapName(host, settings, CommonDialog1),
      m_textCapture(host, settings, *this, Text1, Timer1, [this] { ctdd_Click(); }),
      m_bitmapSave(host, settings, *this, [this] { mcbdd_Click(); }),
      m_bitmapPrint(host, *this, Timer1),
      m_watcher(host.clipboard, *this, m_textCapture,
                ClipboardWatcher::Steps{[this] { return m_bitmapSave.run(); },
                                        [this] {
                                            m_bitmapPrint.run();
                                        }}) {
    buildWindow();
    buildMenus();

    // Both timers run from the window's creation; their first tick is handled once the
    // start-up sequence has returned to the event loop.
    Timer1.setInterval(200);
    connect(&Timer1, &QTimer::timeout, this, &startfrm::Timer1_Timer);
    Timer1.start();
    Timer2.setInterval(3000);
    connect(&Timer2, &QTimer::timeout, this, &startfrm::Timer2_Timer);
    Timer2.start();
}

startfrm::~startfrm() = default;

void startfrm::buildWindow() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twips::toPixels(3450), twips::toPixels(4320));
    client->setAutoFillBackground(true);
    QPalette white = client->palette();
    white.setColor(QPalette::Window, Qt::white);
    client->setPalette(white);
    setCentralWidget(client);

    auto place = [](QWidget* w, const char* name, QRect r) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(r);
    };

    Options = new QGroupBox(QStringLiteral("Bitmap Options"), client);
    place(Options, "Options", twips::rect(0, 0, 3555, 1515));
    Option1 = new QRadioButton(QStringLiteral("Print to a printer"), Options);
    place(Option1, "Option1", twips::rect(120, 360, 1935, 255));
    Option1->setAutoFillBackground(true);
    QPalette grey = Option1->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    Option1->setPalette(grey);
    Option2 = new QRadioButton(QStringLiteral("Save to a file"), Options);
    place(Option2, "Option2", twips::rect(120, 720, 1935, 255));
    Option3 = new QRadioButton(QStringLiteral("Both Print + Save"), Options);
    place(Option3, "Option3", twips::rect(120, 1080, 1935, 195));
    Option1->setChecked(true);

    Label3 = new QLabel(QStringLiteral(" Appended Text File Name:"), client);
    place(Label3, "Label3", twips::rect(0, 1500, 3495, 375));
    Text3 = new QPlainTextEdit(client);
    place(Text3, "Text3", twips::rect(0, 1860, 3495, 585));
    Label4 = new QLabel(QStringLiteral(" Saved Image File Name:"), client);
    place(Label4, "Label4", twips::rect(0, 2460, 3495, 375));
    Text5 = new QPlainTextEdit(client);
    place(Text5, "Text5", twips::rect(0, 2820, 3495, 585));

    ready = new QPushButton(QStringLiteral("Minimize"), client);
    place(ready, "ready", twips::rect(0, 3420, 3495, 915));
    connect(ready, &QPushButton::clicked, this, &startfrm::ready_Click);
    ready->setFocus();
}

void startfrm::buildMenus() {
    QMenu* mnuutil = menuBar()->addMenu(QStringLiteral("Utilities"));
    mnuutil->setObjectName(QStringLiteral("mnuutil"));
    QAction* ctdd = mnuutil->addAction(QStringLiteral("Change .TXT Default Name and Directory"));
    ctdd->setObjectName(QStringLiteral("ctdd"));
    connect(ctdd, &QAction::triggered, this, &startfrm::ctdd_Click);
    QAction* mcbdd = mnuutil->addAction(QStringLiteral("Change .BMP Default Name and Directory"));
    mcbdd->setObjectName(QStringLiteral("mcbdd"));
    connect(mcbdd, &QAction::triggered, this, &startfrm::mcbdd_Click);

    QAction* mnuexit = menuBar()->addAction(QStringLiteral("E&xit"));
    mnuexit->setObjectName(QStringLiteral("mnuexit"));
    connect(mnuexit, &QAction::triggered, this, &startfrm::mnuexit_Click);
}

bool startfrm::startfrm_Load() {
    if (m_host.program.previousInstance())
        return false;

    m_settings.usePaths(ProgramPaths::fromReportedFolder(m_host.program.folder()));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize frame = sizeHint();
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - frame.width()) / 2,
             area.y() + (area.height() - frame.height()) / 2);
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
    Text3->setPlainText(path);
}

void startfrm::showSavedImageFile(const QString& path) {
    Text5->setPlainText(path);
}

void startfrm::restoreWindow() {
    if (isMinimized())
        showNormal();
}

void startfrm::Timer1_Timer() {
    m_watcher.tick();
}

void startfrm::Timer2_Timer() {
    repaint();
    Timer2.stop();
}

void startfrm::ctdd_Click() {
    m_defaultTextFile.ctdd_Click();
}

void startfrm::mcbdd_Click() {
    m_defaultBitmapName.mcbdd_Click();
}

void startfrm::ready_Click() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void startfrm::mnuexit_Click() {
    m_host.program.endNow();
}
