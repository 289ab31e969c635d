// PrivateDisplay: an X server of the test program's own, for tests that
// click the real window or read back what the server shows of it. On the
// suite's shared server, another test's window can be mapped over this one.
#pragma once

#include <gdk/gdk.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// An X server for this process alone, so no other test's window or pointer
// meets these clicks. It starts before GTK opens the display and ends with
// the process.
class PrivateDisplay {
public:
    static bool start()
    {
        // GTK already open (a web page of an earlier test in this process):
        // its display is the one the clicks must reach.
        if (gdk_display_get_default())
            return std::getenv("DISPLAY") != nullptr;
        static PrivateDisplay display;
        return display.m_running;
    }
    ~PrivateDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    PrivateDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::string fd = std::to_string(fds[1]);
            // Room for the window at GTK's scale 2 (GDK_SCALE=2) as well.
            const char* scale = std::getenv("GDK_SCALE");
            const char* size = scale && std::string(scale) == "2" ? "1200x1600x24" : "600x800x24";
            execlp(
                "Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size, "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it takes clients.
        std::string number;
        char c;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // Typing through the input method every GTK has, whatever the machine's setting.
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        m_running = true;
    }
    pid_t m_pid = -1;
    bool m_running = false;
};

} // namespace testsupport
