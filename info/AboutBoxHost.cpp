#include "info/AboutBoxHost.h"

AboutBoxHost::~AboutBoxHost() {
    delete m_box.data();
}

AboutBox* AboutBoxHost::box() const {
    // A box that has been closed is on its way out even before it is deleted.
    return m_box && m_box->isVisible() ? m_box.data() : nullptr;
}

void AboutBoxHost::showAboutBox() {
    if (AboutBox* open = box()) {
        // Brought forward also from a minimised state, which the window manager may offer
        // although the box has no button for it.
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    m_box = new AboutBox(m_frames);
    m_box->AboutBox_Load();
    m_box->show();
    m_box->raise();
    m_box->activateWindow();
}

void AboutBoxHost::closeAboutBox() {
    if (AboutBox* open = box())
        open->close();
}
