/*
 * Holds the program's commands and options as constant arrays, with three functions that hand them
 * out. Options shared by commands are single constants copied into each command's array, and a row
 * of Commands points to its array and to the function that runs it. CommandLine checks words
 * against these rows and the completion script is written from them, so an edit here changes both
 * what is accepted and what is completed. The arrays last as long as the program, so pointers and
 * spans into them stay valid.
 */
#include "cli/CommandTable.h"

#include "cli/Commands.h"

#include <QString>

namespace {
// The options several commands take, each written once.
constexpr CliOption Port{"port", 0, "PORT",
                         "COMn or a device path; default COM1. COMn is the link COMn in "
                         "~/.config/vq742, else beside the program, else /dev/ttyS{n-1}"};
// The default is only help text here: value() returns its caller's fallback for an option not
// given, so the two have to be kept in step.
constexpr CliOption Settings{"settings", 0, "SETTINGS", "line settings, default 115200,N,8,1"};
// parse keeps a value as plain text, so 1,4,10-20 reaches the command as typed, with neither form
// nor range checked on the way.
constexpr CliOption Station{"station", 0, "LIST",
                            "station, or stations such as 1,4,10-20 (1 to 999); default 1"};
constexpr CliOption Timeout{"timeout", 0, "MS",
                            "silence that ends a request without reply, default 1000"};
constexpr CliOption Retries{"retries", 0, "N",
                            "times a request without a good reply is sent again, default 2"};
constexpr CliOption Format{"format", 0, "FORMAT", "output: text (default), csv or json"};
// The nullptr makes it a flag, so --quiet=1 is refused. A letter must stand for the same long name
// in every command, because parse takes the first row that has it.
constexpr CliOption Quiet{"quiet", 'q', nullptr, "no progress bar"};
constexpr CliOption Trace{"trace", 0, nullptr,
                          "every request and reply on standard error, timed, in hexadecimal and "
                          "as text"};

// Those every command takes.
constexpr CliOption EveryCommandOptions[] = {
    {"help", 'h', nullptr, "this help, or the command's"},
    {"version", 0, nullptr, "the program's version"},
    {"config", 0, "FILE",
     "settings: key = value lines, keys the long options' names (port = COM2, quiet = true); "
     "the command line's own win",
     CliValue::File},
};

// --stations and --station are separate options, as are --scan-timeout and --timeout; names are
// compared whole, so one is not taken for the other.
constexpr CliOption ScanOptions[] = {
    {"stations", 0, "LIST", "stations to ask, default 1-999"},
    {"scan-timeout", 0, "MS", "silence after which a station counts as absent, default 100"},
    Station,
    Port,
    Settings,
    Timeout,
    Retries,
    Trace,
    Format,
    Quiet,
};

// Only shared options: what to read is given by the arguments, whose first words stand in read's
// row below.
constexpr CliOption ReadOptions[] = {Station, Port,  Settings, Timeout,
                                     Retries, Trace, Format,   Quiet};

// Quiet is not among them, so write -q is refused.
constexpr CliOption WriteOptions[] = {Station, Port, Settings, Timeout, Retries, Trace, Format};

// FileOrStream lets "-o -" through parse, where File would refuse it. The values of what and
// patterns are plain words, so completion offers nothing after them.
constexpr CliOption BackupOptions[] = {
    {"output", 'o', "FILE",
     "the backup file, - for standard output; with several stations a folder",
     CliValue::FileOrStream},
    {"what", 0, "KINDS", "kinds to back up, default rrp,rup,rpd,rsd,rtd"},
    {"patterns", 0, "LIST", "patterns to back up (with their segments), default all"},
    Station,
    Port,
    Settings,
    Timeout,
    Retries,
    Trace,
    Format,
    Quiet,
};

// live is a flag, so in "diff --live a.csv" the file stays an argument; with a value name the
// option would take it as its value.
constexpr CliOption DiffOptions[] = {
    {"live", 0, nullptr, "compare the file with the controller instead of a second file"},
    Station,
    Port,
    Settings,
    Timeout,
    Retries,
    Trace,
    Format,
    Quiet,
};

// apply can also come from a settings file: apply = true sets it as --apply does, and apply =
// false leaves it unset. On the command line --apply=false is refused, as a flag takes no value.
constexpr CliOption RestoreOptions[] = {
    {"apply", 0, nullptr, "write what differs; without it only show it"},
    Station,
    Port,
    Settings,
    Timeout,
    Retries,
    Trace,
    Format,
    Quiet,
};

// output may be -, but plot, mqtt-password-file and mqtt-cafile are File rows and refuse it. All
// four are completed with file names. Format is left out, so log takes no --format; log-format is
// an option of its own.
constexpr CliOption LogOptions[] = {
    {"interval", 0, "DURATION", "from the start of one poll to the next, default 1s"},
    {"duration", 0, "DURATION", "stop after this long, e.g. 72h or 3d; default until Ctrl+C"},
    {"output", 'o', "FILE",
     "the CSV file the rows are appended to (never truncated), - for standard output; with a "
     "%, a pattern in local time such as run-%Y-%m-%d.csv",
     CliValue::FileOrStream},
    {"plot", 0, "FILE", "redraw the run into this .png or .svg every minute", CliValue::File},
    {"mqtt", 0, "URL", "also publish each row to this broker: mqtt://HOST[:PORT], mqtts://..."},
    {"topic", 0, "TOPIC", "messages go to TOPIC/<station>/present and TOPIC/state; default vq742"},
    {"mqtt-user", 0, "USER", "the broker login"},
    {"mqtt-password-file", 0, "FILE",
     "the login's password: the first line of FILE; else $VQ742_MQTT_PASSWORD", CliValue::File},
    {"mqtt-cafile", 0, "FILE", "the CA certificate a TLS broker is checked against",
     CliValue::File},
    {"mqtt-queue", 0, "N", "messages kept while the broker is away, default 10000"},
    {"log-format", 0, "FORM",
     "standard error's lines: text, or journal (a syslog priority first, no times); journal "
     "when standard error is the journal"},
    Station,
    Port,
    Settings,
    Timeout,
    Retries,
    Trace,
    Quiet,
};

// station has its own row here, for one number instead of a list. It must take a value as the
// shared one does, because parse reads the option by the first row of that name, which is scan's.
constexpr CliOption PlotOptions[] = {
    {"output", 'o', "FILE", "the picture, .png or .svg; - for SVG on standard output",
     CliValue::FileOrStream},
    {"size", 0, "WxH", "its size in pixels, default 1200x600"},
    {"station", 0, "N", "the station drawn, default the first in the file"},
};

// An array of one, since a command's options are a span and a single CliOption does not convert to
// one.
constexpr CliOption PortsOptions[] = {Format};

// Rows are filled by position, so diff needs a nullptr for its first words to reach the file flag
// after them. First words serve completion and repeat the kinds in the details: a new kind of read
// has to be added to both, or it is not offered. Names must differ, as findCliCommand returns the
// first match.
constexpr CliCommand Commands[] = {
    {"ports", "ports", "list the serial ports and which device each COMn maps to",
     "Lists the serial ports the system knows, with description and serial number, and the\n"
     "device each of COM1 to COM16 stands for.",
     PortsOptions, runPorts},
    {"scan", "scan [--stations LIST] [--scan-timeout MS]",
     "list the stations that answer on the bus",
     "Sends WHO to each station and lists those that answer: station, identification text,\n"
     "firmware version. An absent station costs only the scan time-out.",
     ScanOptions, runScan},
    {"read", "read WHAT [N...]", "read registers, present values or the display",
     "WHAT and its numbers:\n"
     "  who                    identification and firmware version\n"
     "  rcv                    present values and state bits\n"
     "  rrp [REG]              run parameters\n"
     "  rup [REG]              user parameters\n"
     "  rpd PTN [REG]          registers of a pattern\n"
     "  rsd PTN SEG [REG]      registers of a segment\n"
     "  rtd [REG]              texts\n"
     "  rcs FILE.bmp           the display capture, saved as a bitmap; - to stdout\n"
     "Without REG, every register (the windows' \"All Read\").",
     ReadOptions, runRead, "who rcv rrp rup rpd rsd rtd rcs", true},
    {"write", "write WHAT N... VALUE", "write one register and read it back",
     "WHAT and its numbers:\n"
     "  wrp REG VALUE          run parameter\n"
     "  wup REG VALUE          user parameter\n"
     "  wpd PTN REG VALUE      pattern register\n"
     "  wsd PTN SEG REG VALUE  segment register\n"
     "  wtd REG TEXT           text (at most 29 bytes in the PC's code page)\n"
     "VALUE is the engineering value; one outside the register's range is refused before\n"
     "anything is sent. The register is then read back and shown.",
     WriteOptions, runWrite, "wrp wup wpd wsd wtd"},
    {"backup", "backup -o FILE [--what KINDS] [--patterns LIST]",
     "save a controller's whole configuration to a file",
     "Reads run parameters, user parameters, every pattern and every segment of every pattern\n"
     "up to the firmware's pattern limit and all texts into one CSV file. The file appears\n"
     "only when complete; a register without a good reply fails the backup.",
     BackupOptions, runBackup},
    {"diff", "diff A B | diff FILE --live", "compare two backups, or a backup and a controller",
     "Lists each register that differs with its name, both raw values and both engineering\n"
     "values. Exit status 0 when equal, 3 when not. A file named - is read from standard\n"
     "input.",
     DiffOptions, runDiff, nullptr, true},
    {"restore", "restore FILE [--apply]", "write a backup back to one or more controllers",
     "Compares the file with the controller and shows what would change; with --apply writes\n"
     "only the registers that differ, each read back and compared. Run parameters are never\n"
     "written. Run again after an interruption, it writes only what still differs.",
     RestoreOptions, runRestore, nullptr, true},
    {"log", "log -o FILE.csv [--interval 1s] [--duration 72h] [--plot FILE.png] [--mqtt URL]",
     "log the present values of each station to a CSV file",
     "Polls the present values (RCV) of each --station at the interval, on a fixed schedule\n"
     "(a poll that overruns skips the next slot, never crowds it), and appends one row per\n"
     "station and poll: UTC time of the reply, station, every row of the reply (scaled ones in\n"
     "engineering units, state words in hexadecimal) and a status: ok, sensor (a present\n"
     "value the sensor could not give, left empty), no reply, port lost. Each row is on disk\n"
     "as it completes; an existing file is appended to. While the port is away, port lost\n"
     "rows go on at the interval and the port is tried again every 3 s. Ctrl+C ends after\n"
     "the current row.\n"
     "With --mqtt each row is also published as JSON to TOPIC/<station>/present (retained,\n"
     "QoS 1), and the program's state, online or offline, to TOPIC/state (also its last\n"
     "will). While the broker is away, up to --mqtt-queue messages wait, oldest first.",
     LogOptions, runLog},
    {"plot", "plot FILE.csv -o FILE.png|FILE.svg [--station N] [--size 1200x600]",
     "draw a logged run",
     "Draws one station of a log (--station, default the first in the file): temperature\n"
     "present and set value in degrees C on the left axis, humidity present and set value in\n"
     "%RH on the right, UTC time along the bottom, with a gap wherever readings are missing.\n"
     "Needs no display: the picture is painted by vq742-plot, beside vq742-cli.",
     PlotOptions, runPlot, nullptr, true},
    {"help", "help [COMMAND]", "the program's help, or a command's", "", {}, runHelp},
    // Its output is installed as the bash completion of vq742-cli.
    {"completion",
     "completion bash",
     "the bash completion script",
     "",
     {},
     runCompletion,
     "bash",
     false,
     true},
};
} // namespace

// Hidden commands are included, so a caller that lists commands has to leave them out itself, as
// bashCompletion does.
std::span<const CliCommand> cliCommands()
{
    return Commands;
}

// These are not repeated in the commands' own arrays, so a caller that needs all the options of a
// command has to look in both places, as parse does.
std::span<const CliOption> everyCommandOptions()
{
    return EveryCommandOptions;
}

// The name must match whole and in case, so neither Read nor rea finds read. Hidden commands are
// found, which lets completion be run though it is not offered.
const CliCommand *findCliCommand(QStringView name)
{
    for (const CliCommand &command : Commands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    // parse reports this as an unknown command.
    return nullptr;
}
