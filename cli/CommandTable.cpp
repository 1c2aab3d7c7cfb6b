#include "cli/CommandTable.h"

#include "cli/Commands.h"

#include <QString>

namespace {
constexpr CliOption CommonOptions[] = {
    {"port", 0, "PORT",
     "COMn or a device path; default COM1. COMn is the link COMn in ~/.config/vq742, else "
     "beside the program, else /dev/ttyS{n-1}"},
    {"settings", 0, "SETTINGS", "line settings, default 115200,N,8,1"},
    {"station", 0, "LIST", "station, or stations such as 1,4,10-20 (1 to 999); default 1"},
    {"timeout", 0, "MS", "silence that ends a request without reply, default 1000"},
    {"retries", 0, "N", "times a request without a good reply is sent again, default 2"},
    {"format", 0, "FORMAT", "output: text (default), csv or json"},
    {"quiet", 'q', nullptr, "no progress bar"},
    {"help", 'h', nullptr, "this help, or the command's"},
    {"version", 0, nullptr, "the program's version"},
};

constexpr CliOption ScanOptions[] = {
    {"stations", 0, "LIST", "stations to ask, default 1-999"},
    {"scan-timeout", 0, "MS", "silence after which a station counts as absent, default 100"},
};

constexpr CliOption BackupOptions[] = {
    {"output", 'o', "FILE", "the backup file; with several stations a folder"},
    {"what", 0, "KINDS", "kinds to back up, default rrp,rup,rpd,rsd,rtd"},
    {"patterns", 0, "LIST", "patterns to back up (with their segments), default all"},
};

constexpr CliOption DiffOptions[] = {
    {"live", 0, nullptr, "compare the file with the controller instead of a second file"},
};

constexpr CliOption RestoreOptions[] = {
    {"apply", 0, nullptr, "write what differs; without it only show it"},
};

constexpr CliCommand Commands[] = {
    {"ports",
     "ports",
     "list the serial ports and which device each COMn maps to",
     "Lists the serial ports the system knows, with description and serial number, and the\n"
     "device each of COM1 to COM16 stands for.",
     {},
     runPorts},
    {"scan", "scan [--stations LIST] [--scan-timeout MS]",
     "list the stations that answer on the bus",
     "Sends WHO to each station and lists those that answer: station, identification text,\n"
     "firmware version. An absent station costs only the scan time-out.",
     ScanOptions, runScan},
    {"read",
     "read WHAT [N...]",
     "read registers, present values or the display",
     "WHAT and its numbers:\n"
     "  who                    identification and firmware version\n"
     "  rcv                    present values and state bits\n"
     "  rrp [REG]              run parameters\n"
     "  rup [REG]              user parameters\n"
     "  rpd PTN [REG]          registers of a pattern\n"
     "  rsd PTN SEG [REG]      registers of a segment\n"
     "  rtd [REG]              texts\n"
     "  rcs FILE.bmp           the display capture, saved as a bitmap\n"
     "Without REG, every register (the windows' \"All Read\").",
     {},
     runRead},
    {"write",
     "write WHAT N... VALUE",
     "write one register and read it back",
     "WHAT and its numbers:\n"
     "  wrp REG VALUE          run parameter\n"
     "  wup REG VALUE          user parameter\n"
     "  wpd PTN REG VALUE      pattern register\n"
     "  wsd PTN SEG REG VALUE  segment register\n"
     "  wtd REG TEXT           text (at most 29 bytes in the PC's code page)\n"
     "VALUE is the engineering value; one outside the register's range is refused before\n"
     "anything is sent. The register is then read back and shown.",
     {},
     runWrite},
    {"backup", "backup -o FILE [--what KINDS] [--patterns LIST]",
     "save a controller's whole configuration to a file",
     "Reads run parameters, user parameters, every pattern and every segment of every pattern\n"
     "up to the firmware's pattern limit and all texts into one CSV file. The file appears\n"
     "only when complete; a register without a good reply fails the backup.",
     BackupOptions, runBackup},
    {"diff", "diff A B | diff FILE --live", "compare two backups, or a backup and a controller",
     "Lists each register that differs with its name, both raw values and both engineering\n"
     "values. Exit status 0 when equal, 3 when not.",
     DiffOptions, runDiff},
    {"restore", "restore FILE [--apply]", "write a backup back to one or more controllers",
     "Compares the file with the controller and shows what would change; with --apply writes\n"
     "only the registers that differ, each read back and compared. Run parameters are never\n"
     "written. Run again after an interruption, it writes only what still differs.",
     RestoreOptions, runRestore},
};
} // namespace

std::span<const CliCommand> cliCommands()
{
    return Commands;
}

std::span<const CliOption> commonOptions()
{
    return CommonOptions;
}

const CliCommand *findCliCommand(QStringView name)
{
    for (const CliCommand &command : Commands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}
