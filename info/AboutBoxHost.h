#pragma once

#include "host/WindowFrames.h"
#include "info/AboutBox.h"

#include <QPointer>

// Owns the about box while it is loaded: at most one box at a time, loaded when shown and
// unloaded when closed (by its OK button, or here).
class AboutBoxHost final {
public:
    // The window manager's frames, which the box is centred with.
    explicit AboutBoxHost(host::WindowFrames& frames) : m_frames(frames) {}
    ~AboutBoxHost();
    AboutBoxHost(const AboutBoxHost&) = delete;
    AboutBoxHost& operator=(const AboutBoxHost&) = delete;

    // "&About": loads and shows the box without making it modal; a box already open is
    // only brought forward.
    void showAboutBox();
    // Unloads the box if it is open (the start-up timer does this).
    void closeAboutBox();

    // The loaded box, or null.
    AboutBox* box() const;

private:
    host::WindowFrames& m_frames;
    QPointer<AboutBox> m_box;
};
