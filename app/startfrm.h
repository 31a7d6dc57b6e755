#pragma once

#include "app/StatusBox.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureView.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "host/CommonDialog.h"
#include "info/AboutBoxHost.h"
#include "utilities/DefaultBitmapName.h"
#include "utilities/DefaultTextFile.h"
#include "utilities/DeleteCapturedFiles.h"

#include <QMainWindow>
#include <QTimer>

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Settings;
namespace host {
struct Host;
}

// The main window: the output option, the status boxes and the menus, and the members
// that live as long as the program does (the timers, the remembered text, the dialog). Its
// members and event handlers carry the window design's names (the README's glossary says
// what each is); every handler forwards to the command that does the work. The poll timer
// Timer1 and the remembered text Text1 are handed to the capture engine, which runs the
// ticks.
class startfrm final : public QMainWindow, public CaptureView {
    Q_OBJECT

public:
    startfrm(host::Host& host, Settings& settings);
    ~startfrm() override;

    // The start-up sequence; false when another instance already runs and this one ends.
    bool startfrm_Load();

    // CaptureView
    OutputOption outputOption() const override;
    void showAppendedTextFile(const QString& path) override;
    void showSavedImageFile(const QString& path) override;
    void showNotPrinted(const QString& why) override;
    void restoreWindow() override;
    void setPicture(const QImage& picture) override { m_picture = picture; }
    QImage picture() const override { return m_picture; }
    void repaintWindow() override { repaint(); }

    // Members that other parts of the program and the tests reach.
    QWidget* client = nullptr;
    QGroupBox* Options = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    StatusBox* Text3 = nullptr;
    QLabel* Label4 = nullptr;
    StatusBox* Text5 = nullptr;
    QPushButton* ready = nullptr;
    PollTimer Timer1;
    QTimer Timer2;
    RememberedText Text1;
    host::CommonDialog CommonDialog1;

    ClipboardWatcher& watcher() { return m_engine.watcher(); }
    BitmapPrint& printing() { return m_engine.printing(); }

public Q_SLOTS:
    void Timer1_Timer();
    void Timer2_Timer();
    void ready_Click();
    void Image1_Click();
    void ctdd_Click();
    void mnucopal_Click();
    void mcbdd_Click();
    void mnucbmp_Click();
    void mnucopalbmp_Click();
    void mnucontent_Click();
    void mnuabout_Click();
    void mnuexit_Click();

protected:
    // Key preview: keys pressed anywhere in the window reach it before its members.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window by its frame ends the program just as Exit does.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    void startfrm_KeyDown(int key);
    QAction* addCommand(QWidget* menu, const char* name, const QString& caption,
                        void (startfrm::*handler)());

    host::Host& m_host;
    Settings& m_settings;
    bool m_loaded = false;
    QImage m_picture;
    DefaultTextFile m_defaultTextFile;
    DefaultBitmapName m_defaultBitmapName;
    DeleteCapturedFiles m_deleteFiles;
    CaptureEngine m_engine;
    AboutBoxHost m_aboutBox;
};
