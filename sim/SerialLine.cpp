#include "SerialLine.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vq742sim {

namespace {

struct BaudCode
{
    int baud;
    speed_t code;
};

constexpr std::array<BaudCode, 13> BaudCodes{{{1200, B1200},
                                              {2400, B2400},
                                              {4800, B4800},
                                              {9600, B9600},
                                              {19200, B19200},
                                              {38400, B38400},
                                              {57600, B57600},
                                              {115200, B115200},
                                              {230400, B230400},
                                              {460800, B460800},
                                              {500000, B500000},
                                              {576000, B576000},
                                              {921600, B921600}}};

constexpr int WriteStallMs = 2000;
// How long a hang-up waits for the other side to take the bytes sent before it.
constexpr int HangUpLingerMs = 1000;

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

bool makeRaw(int fd, int baud, std::string &error)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        error = systemError("tcgetattr");
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    for (const BaudCode &b : BaudCodes) {
        if (b.baud == baud)
            cfsetspeed(&t, b.code);
    }
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = systemError("tcsetattr");
        return false;
    }
    return true;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::unique_ptr<SerialLine> SerialLine::openPty(const std::string &linkPath, int baud,
                                                std::string &error)
{
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->m_linkPath = linkPath;
    line->m_baud = baud;
    // A user's port folder (~/.config/vq742) may not exist yet. Only here: after a hang-up a
    // folder removed under the simulator means it is no longer wanted.
    const std::filesystem::path parent = std::filesystem::path(linkPath).parent_path();
    std::error_code made;
    if (!parent.empty() && !std::filesystem::is_directory(parent, made)) {
        std::filesystem::create_directories(parent, made);
        if (made) {
            error = "folder " + parent.string() + ": " + made.message();
            return nullptr;
        }
    }
    if (!line->openPtyPair(baud, error) || !line->pointLink(error))
        return nullptr;
    return line;
}

std::unique_ptr<SerialLine> SerialLine::openDevice(const std::string &devicePath, int baud,
                                                   std::string &error)
{
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->m_isDevice = true;
    line->m_path = devicePath;
    line->m_baud = baud;
    line->m_fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line->m_fd < 0) {
        error = systemError(devicePath);
        return nullptr;
    }
    if (!makeRaw(line->m_fd, baud, error))
        return nullptr;
    return line;
}

SerialLine::~SerialLine()
{
    if (!m_linkPath.empty()) {
        // Only our own link: another simulator may have taken the name since.
        std::array<char, 4096> target{};
        const ssize_t n = ::readlink(m_linkPath.c_str(), target.data(), target.size() - 1);
        if (n > 0 && std::string(target.data(), static_cast<std::size_t>(n)) == m_path)
            ::unlink(m_linkPath.c_str());
    }
    closeFd(m_fd);
    closeFd(m_slaveFd);
}

bool SerialLine::openPtyPair(int baud, std::string &error)
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        error = systemError("openpty");
        return false;
    }
    const char *name = ::ttyname(slave);
    if (!name || !makeRaw(slave, baud, error) ||
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        if (error.empty())
            error = systemError("pty set-up");
        ::close(master);
        ::close(slave);
        return false;
    }
    m_path = name;
    m_fd = master;
    m_slaveFd = slave;
    return true;
}

bool SerialLine::pointLink(std::string &error)
{
    struct stat st
    {};
    if (::lstat(m_linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = m_linkPath + " exists and is not a link";
        return false;
    }
    // Made aside and renamed over the old link, so the name always leads somewhere.
    const std::string temporary = m_linkPath + ".new";
    ::unlink(temporary.c_str());
    if (::symlink(m_path.c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), m_linkPath.c_str()) != 0) {
        error = systemError("link " + m_linkPath);
        return false;
    }
    return true;
}

SerialLine::Wait SerialLine::waitReadable(int timeoutMs)
{
    // poll() skips a closed descriptor and would only ever time out.
    if (m_fd < 0)
        return Wait::Failed;
    pollfd p{m_fd, POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0)
        return errno == EINTR ? Wait::Timeout : Wait::Failed;
    if (n == 0)
        return Wait::Timeout;
    if (p.revents & POLLIN)
        return Wait::Readable;
    return Wait::Failed;
}

std::vector<std::uint8_t> SerialLine::readAvailable()
{
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 1024> buffer{};
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

bool SerialLine::write(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The other side is not reading (it may have closed the port): wait a while.
        pollfd p{m_fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, WriteStallMs);
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return false;
    }
    return true;
}

void SerialLine::drain()
{
    if (m_isDevice)
        ::tcdrain(m_fd);
}

int SerialLine::lineBaud() const
{
    // On a pty's master side this reads the settings the other side gave the slave.
    termios t{};
    if (tcgetattr(m_fd, &t) != 0)
        return 0;
    const speed_t code = cfgetospeed(&t);
    for (const BaudCode &b : BaudCodes) {
        if (b.code == code)
            return b.baud;
    }
    return 0;
}

bool SerialLine::hangUp(std::string &error)
{
    if (m_isDevice) {
        closeFd(m_fd);
        m_fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0) {
            error = systemError(m_path);
            return false;
        }
        return makeRaw(m_fd, m_baud, error);
    }
    // Closing the pty throws away what the other side has not read yet, and the bytes
    // before a hang-up are part of the fault: give the other side a moment to take them.
    for (int waited = 0; waited < HangUpLingerMs; waited += 10) {
        int unread = 0;
        if (::ioctl(m_slaveFd, FIONREAD, &unread) != 0 || unread == 0)
            break;
        ::usleep(10000);
    }
    // The fresh pty is linked before the old one closes, so a program that reopens the
    // port at once finds the new one.
    const int oldMaster = m_fd;
    const int oldSlave = m_slaveFd;
    m_fd = -1;
    m_slaveFd = -1;
    const bool ok = openPtyPair(m_baud, error) && pointLink(error);
    ::close(oldMaster);
    ::close(oldSlave);
    return ok;
}

std::string SerialLine::description() const
{
    return m_linkPath.empty() ? m_path : m_path + " linked at " + m_linkPath;
}

} // namespace vq742sim
