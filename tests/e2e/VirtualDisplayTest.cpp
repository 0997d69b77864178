// The virtual display of the end-to-end tests keeps serving: a program that is still connecting
// when the display's last other client leaves (an xdotool run ending as the next instance of the
// program starts) gets its connection.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

// How many sockets the process pid holds: a display server's listening sockets and one for each
// connection it has taken.
int SocketsOf(pid_t pid) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code gone;  // a descriptor closed while the folder is read
        if (fs::read_symlink(e.path(), gone).string().starts_with("socket:")) ++n;
    }
    return n;
}

// A connection to a display's socket that has not yet asked to be set up: a program between its
// connect and the server's answer to its set-up request.
class UnansweredConnection {
public:
    // display is ":n"; the server's socket in the abstract namespace first, then its file.
    explicit UnansweredConnection(const std::string& display) {
        const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
        for (const bool abstract : {true, false}) {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd_ < 0) return;
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const std::size_t at = abstract ? 1 : 0;
            std::memcpy(a.sun_path + at, path.c_str(), path.size());
            const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), len) == 0) return;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~UnansweredConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    UnansweredConnection(const UnansweredConnection&) = delete;
    UnansweredConnection& operator=(const UnansweredConnection&) = delete;

    bool connected() const { return fd_ >= 0; }

    // Sends the set-up request (protocol 11.0, little-endian, no authorization) and returns the
    // first byte of the answer: 1 accepted, 0 refused, 2 asked to authenticate; -1 when the
    // server closed the connection instead of answering.
    int SetUp() {
        const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        if (::send(fd_, request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request)) return -1;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kHangLimit.count())) <= 0) return -1;
        unsigned char status = 0;
        return ::recv(fd_, &status, 1, 0) == 1 ? status : -1;
    }

private:
    int fd_ = -1;
};

class VirtualDisplayServer : public DisplayProgram {};

TEST_F(VirtualDisplayServer, AConnectionBeingSetUpWhenTheLastClientLeavesIsAnswered) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    const pid_t server = display_->pid();
    const int listening = SocketsOf(server);

    // The only client so far, fully connected, as an xdotool run is.
    xcb_connection_t* last = xcb_connect(display_->name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(last), 0) << ReadAll(root_ / "xvfb-stderr");
    // A program connecting: taken by the server, its set-up not yet asked for.
    UnansweredConnection starting(display_->name());
    ASSERT_TRUE(starting.connected()) << std::strerror(errno);
    ASSERT_TRUE(WaitUntil([&] { return SocketsOf(server) == listening + 2; })) << SocketsOf(server) << " sockets";

    // The fully connected client leaves; once the server has closed its end, what the server does
    // on the loss of its last client is done before it reads anything more.
    xcb_disconnect(last);
    ASSERT_TRUE(WaitUntil([&] { return SocketsOf(server) <= listening + 1; })) << SocketsOf(server) << " sockets";
    EXPECT_EQ(starting.SetUp(), 1) << "the display dropped a connection that was being set up\n"
                                   << ReadAll(root_ / "xvfb-stderr");
}

}  // namespace
