#pragma once

#include <QByteArray>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct xcb_connection_t;

namespace bench {

// Another program that copies, in a thread of this process with an xcb connection of its
// own: it takes the CLIPBOARD selection with a text and serves it (TARGETS and the text
// targets) until somebody else takes or clears the selection. Faster to start than a new
// xclip for each of thousands of copies, and just as foreign to the program's clipboard.
class SelectionOwner final {
public:
    // nullptr when the display cannot be opened.
    static std::unique_ptr<SelectionOwner> connect();
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Takes the selection with `text`; returns once the server has made us the owner. With
    // `newOwner`, through a window made for this copy, as when each copy comes from another
    // program (the windows of earlier copies still answer for their own texts).
    bool copy(const QByteArray& text, bool newOwner = false);
    // Whether we still own the selection (nobody has taken or cleared it since copy).
    bool owning() const { return m_owning.load(); }

private:
    SelectionOwner() = default;
    unsigned newWindow();
    void serve();

    xcb_connection_t* m_connection = nullptr;
    std::atomic<unsigned> m_window{0}; // the owner of the latest copy
    unsigned m_clipboard = 0, m_targets = 0, m_utf8 = 0, m_textPlain = 0;
    unsigned m_root = 0;
    std::mutex m_mutex;
    // Each owner window's text.
    std::map<unsigned, QByteArray> m_texts;
    std::atomic<bool> m_owning{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace bench
