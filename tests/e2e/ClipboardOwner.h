#pragma once
// An X clipboard owner for the end-to-end tests: it offers a text on the CLIPBOARD selection of a
// display, as a text editor of the user's would, for the real program to paste.

#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

namespace z102::e2e {

// Owns the X clipboard (the CLIPBOARD selection) of a display with a text, and hands it to every
// program that asks for it as UTF-8 or plain text, on a thread of its own, until destroyed.
class ClipboardOwner {
public:
    ClipboardOwner(const std::string& display, std::string text) : text_(std::move(text)) {
        conn_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(conn_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        clipboard_ = Atom("CLIPBOARD");
        targets_ = Atom("TARGETS");
        utf8_ = Atom("UTF8_STRING");
        textAtom_ = Atom("TEXT");
        mimeUtf8_ = Atom("text/plain;charset=utf-8");
        mimePlain_ = Atom("text/plain");
        xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, clipboard_), nullptr);
        owned_ = owner != nullptr && owner->owner == window_;
        std::free(owner);
        if (owned_) thread_ = std::thread([this] { Run(); });
    }
    ~ClipboardOwner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (conn_) xcb_disconnect(conn_);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // True once the selection is this owner's.
    bool owned() const { return owned_; }
    // How many times a program fetched the text.
    int served() const { return served_; }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    void Answer(const xcb_selection_request_event_t& req) {
        xcb_atom_t property = req.property == XCB_ATOM_NONE ? req.target : req.property;
        if (req.target == targets_) {
            const xcb_atom_t offered[] = {targets_, utf8_, XCB_ATOM_STRING, textAtom_, mimeUtf8_, mimePlain_};
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, req.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(std::size(offered)), offered);
        } else if (req.target == utf8_ || req.target == XCB_ATOM_STRING || req.target == textAtom_ ||
                   req.target == mimeUtf8_ || req.target == mimePlain_) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, req.requestor, property, req.target, 8,
                                static_cast<std::uint32_t>(text_.size()), text_.data());
            ++served_;
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t ev{};
        ev.response_type = XCB_SELECTION_NOTIFY;
        ev.time = req.time;
        ev.requestor = req.requestor;
        ev.selection = req.selection;
        ev.target = req.target;
        ev.property = property;
        xcb_send_event(conn_, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(conn_);
    }

    void Run() {
        xcb_flush(conn_);
        const int fd = xcb_get_file_descriptor(conn_);
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
                if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST)
                    Answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
                std::free(e);
            }
            if (xcb_connection_has_error(conn_)) break;
        }
    }

    std::string text_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0, textAtom_ = 0, mimeUtf8_ = 0, mimePlain_ = 0;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

}  // namespace z102::e2e
