/*
 * Turns the command line into SimOptions in one pass from left to right, checking values as they
 * come. The first bad argument ends the pass with an error text; the helpers report failure as
 * nullopt and parseOptions words the message. A repeated option replaces its earlier value, except
 * that faults add up. Whether exactly one kind of port was chosen can be judged only after the
 * pass, since options may come in any order.
 */
#include "SimOptions.h"

#include <charconv>

namespace vq742sim {

// The defaults named here are plain text, so a changed default or option has to be edited here as
// well.
const char *const UsageText =
    "usage: vq742-sim (--pty --link PATH | --device PATH) [options]\n"
    "  --pty --link PATH    create a pseudo-terminal and a link to it at PATH\n"
    "  --device PATH        use a real serial port\n"
    "  --firmware X.YY      firmware version to model (default 2.20)\n"
    "  --station LIST       station numbers answered, e.g. 1,2,485 (default 1)\n"
    "  --pace line|off|BAUD pacing of requests and replies: the line's speed (default),\n"
    "                       none, or BAUD\n"
    "  --baud BAUD          the controller's speed; on a pty, requests are ignored while\n"
    "                       the line is set to another (on a device: the port's speed)\n"
    "  --control FILE       fault control file, read before every reply\n"
    "  --fault LINE         a standing fault, same syntax as a control-file line\n"
    "  --seed N             seed for random chunk sizes (default 742)\n"
    "  -v, --verbose        log every request and reply in hex on stderr\n"
    "  --timing             log the time from each request to its reply's last byte\n"
    "  --echo               send each request back before the reply, as a 2-wire\n"
    "                       RS-485 adapter's receiver hears what the PC sends\n"
    "  --version            print the version and exit\n";

namespace {

// The whole text must be one number above zero: "9600" passes, while "9600x", "+5", "0", an empty
// text and a value too big for int are refused. The end pointer check is what catches trailing
// characters.
std::optional<int> positive(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// "1,2,485" is cut at each comma into 1, 2 and 485. An empty item between commas fails in
// positive, and an empty list is refused. Order and duplicates are kept.
std::optional<std::vector<int>> stationList(std::string_view text)
{
    std::vector<int> out;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto n = positive(text.substr(0, comma));
        // A station number has three digits on the wire, so 999 is the highest.
        if (!n || *n > 999)
            return std::nullopt;
        out.push_back(*n);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string_view> &args)
{
    ParsedOptions result;
    SimOptions &o = result.options;
    // Returns a copy of result with the options read so far still in it, so callers have to look
    // at error first.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // An option that reads v must be listed here, or v stays empty and its value is taken for
        // the next option.
        const bool takesValue = a == "--link" || a == "--device" || a == "--firmware" ||
                                a == "--station" || a == "--pace" || a == "--baud" ||
                                a == "--control" || a == "--fault" || a == "--seed";
        if (takesValue && i + 1 >= args.size())
            return fail(std::string(a) + " needs a value");
        // Steps i past the value, whatever it looks like: in "--link --pty" the path is "--pty".
        const std::string_view v = takesValue ? args[++i] : std::string_view{};
        if (a == "--pty") {
            o.pty = true;
        } else if (a == "--link") {
            o.linkPath = v;
        } else if (a == "--device") {
            o.devicePath = v;
        } else if (a == "--firmware") {
            const auto fw = parseFirmware(v);
            if (!fw)
                return fail("bad firmware version: " + std::string(v));
            o.firmware = *fw;
        } else if (a == "--station") {
            const auto list = stationList(v);
            if (!list)
                return fail("bad station list: " + std::string(v));
            o.stations = *list;
        } else if (a == "--pace") {
            // The two words are tried before the number; paceBaud is set only along with
            // Pacing::Fixed.
            if (v == "line") {
                o.pacing = Pacing::Line;
            } else if (v == "off") {
                o.pacing = Pacing::Off;
            } else if (const auto baud = positive(v)) {
                o.pacing = Pacing::Fixed;
                o.paceBaud = *baud;
            } else {
                return fail("bad pace: " + std::string(v));
            }
        } else if (a == "--baud") {
            const auto baud = positive(v);
            if (!baud)
                return fail("bad baud rate: " + std::string(v));
            o.requiredBaud = *baud;
        } else if (a == "--control") {
            o.controlPath = v;
        } else if (a == "--fault") {
            FaultLine line = parseFaultLine(v);
            // A blank line counts as an error here, since it holds no fault to add.
            if (!line.error.empty() || line.blank)
                return fail("bad fault: " + std::string(v));
            o.faults.push_back(line.fault);
        } else if (a == "--seed") {
            const auto seed = positive(v);
            if (!seed)
                return fail("bad seed: " + std::string(v));
            o.seed = static_cast<unsigned>(*seed);
        } else if (a == "-v" || a == "--verbose") {
            o.verbose = true;
        } else if (a == "--timing") {
            o.timing = true;
        } else if (a == "--echo") {
            o.echo = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            return fail("unknown option: " + std::string(a));
        }
    }
    // Help and version need no port, so they skip the checks below. A bad argument anywhere on the
    // line has already failed by now.
    if (o.help || o.version)
        return result;
    // Equal sides mean both ports were given (true == true) or neither (false == false). An empty
    // device path counts as not given.
    if (o.pty == !o.devicePath.empty())
        return fail("give either --pty --link PATH or --device PATH");
    if (o.pty && o.linkPath.empty())
        return fail("--pty needs --link PATH");
    return result;
}

} // namespace vq742sim
