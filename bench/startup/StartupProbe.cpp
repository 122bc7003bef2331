// Starts a program under the X display in $DISPLAY and prints, on one line,
// the milliseconds from its start until the first top-level window is mapped,
// and its proportional set size in MB after it has rested for a while:
//
//   startup_probe <rest ms> <program> [arguments...]
//
// The probe watches the root window for map notifications before it starts
// the program, so no map is missed, and it needs no window manager.
#include <xcb/xcb.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>

namespace {

// Pss of the whole process in kB, from smaps_rollup.
long ProportionalSetKb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(4096, '\n');
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <rest ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const int restMs = std::atoi(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double mappedMs = -1;
    pollfd watch{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (mappedMs < 0) {
        if (poll(&watch, 1, 10000) <= 0) break;  // nothing mapped in 10 s
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && mappedMs < 0) {
                mappedMs = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - start)
                               .count();
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection) != 0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(restMs));
    const long pss = ProportionalSetKb(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    if (mappedMs < 0 || pss < 0) {
        std::fprintf(stderr, "%s: no window mapped\n", argv[2]);
        return 1;
    }
    std::printf("%.1f %.1f\n", mappedMs, static_cast<double>(pss) / 1024.0);
    return 0;
}
