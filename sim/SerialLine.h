#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vq742sim {

// The simulator's end of the line: a pseudo-terminal whose other side is reached through
// a link, or a real serial port. The only part of the simulator tied to POSIX.
class SerialLine
{
public:
    enum class Wait { Readable, Timeout, Failed };

    // The slave side is put in raw mode at `baud`, and kept open by the simulator so that
    // the master side stays quiet while nobody else has the port open.
    static std::unique_ptr<SerialLine> openPty(const std::string &linkPath, int baud,
                                               std::string &error);
    static std::unique_ptr<SerialLine> openDevice(const std::string &devicePath, int baud,
                                                  std::string &error);
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    Wait waitReadable(int timeoutMs);
    std::vector<std::uint8_t> readAvailable();
    // False when the line would not take the bytes within a couple of seconds.
    bool write(std::span<const std::uint8_t> bytes);
    // Waits until a real port has sent what was written; a pseudo-terminal has no wire.
    void drain();
    // The speed the other side set, 0 if unknown.
    int lineBaud() const;
    // A real port paces its output itself.
    bool isDevice() const { return m_isDevice; }
    // Pty: the line vanishes under the other side, and a fresh one takes its place at the
    // link. Device: the port is closed and opened again.
    bool hangUp(std::string &error);
    std::string description() const;

private:
    SerialLine() = default;
    bool openPtyPair(int baud, std::string &error);
    bool pointLink(std::string &error);

    int m_fd = -1;
    int m_slaveFd = -1;
    bool m_isDevice = false;
    int m_baud = 0;
    std::string m_path; // the device, or the pty's slave
    std::string m_linkPath;
};

} // namespace vq742sim
