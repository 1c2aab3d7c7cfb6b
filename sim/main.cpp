/*
 * Turns the command line into options, opens one serial line from them, and runs the server on it
 * until a signal sets the shared stop flag. The process returns 2 for bad options, 1 when the line
 * does not open, and otherwise what the server returns, or 0 after help or version.
 */
#include "SerialLine.h"
#include "SimOptions.h"
#include "SimServer.h"
#include "link/BuildInfo.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int)
{
    stopRequested = true;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vq742sim;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedOptions parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vq742-sim: %s\n%s", parsed.error.c_str(), UsageText);
        return 2;
    }
    const SimOptions &options = parsed.options;
    if (options.help) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vq742-sim %s\n", BuildInfo::version);
        return 0;
    }

    // A required rate of 0 means none was asked for, so the line opens at 115200; 9600 is passed
    // on as it is.
    const int baud = options.requiredBaud != 0 ? options.requiredBaud : 115200;
    std::string error;
    const auto line = options.pty ? SerialLine::openPty(options.linkPath, baud, error)
                                  : SerialLine::openDevice(options.devicePath, baud, error);
    if (!line) {
        std::fprintf(stderr, "vq742-sim: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGHUP, requestStop);

    std::fprintf(stderr, "vq742-sim: %s, firmware %s\n", line->description().c_str(),
                 firmwareText(options.firmware).c_str());
    SimServer server(options, *line);
    return server.run(stopRequested);
}
