#!/usr/bin/env python3
"""Rebuilds the fuzzers' seed corpus in tests/fuzz/corpus/ from the simulator's replies.

Runs build/vq742-sim (build the default preset first) on a pseudo-terminal for a few
firmware versions, sends each request the program sends, and writes every reply, behind the
control bytes its harness expects (see the comment at the top of each harness), as one seed.
"""
import os
import pathlib
import select
import subprocess
import sys
import tempfile
import termios
import time
import tty

ROOT = pathlib.Path(__file__).resolve().parent.parent
SIM = ROOT / "build" / "vq742-sim"
CORPUS = ROOT / "tests" / "fuzz" / "corpus"


def request(letters, *fields):
    body = b"".join(b"," + f for f in fields)
    return b"\x02001" + letters.encode() + body + b"\x03\r\n"


def number(value):
    return b"%04d" % value


def read_reply(fd, expected=None, quiet=0.3):
    data = b""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            if data:
                break
            continue
        data += os.read(fd, 65536)
        if expected is not None and len(data) >= expected:
            break
    return data


def simulator_replies(firmware):
    """Every kind of reply the program reads, from one simulator run."""
    with tempfile.TemporaryDirectory() as folder:
        link = pathlib.Path(folder) / "COM1"
        sim = subprocess.Popen([str(SIM), "--pty", "--link", str(link), "--pace", "off",
                                "--firmware", firmware], stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if link.exists():
                    break
                time.sleep(0.05)
            fd = os.open(link, os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            replies = {}

            def ask(name, frame, expected=None):
                os.write(fd, frame)
                replies[name] = read_reply(fd, expected)

            ask("who", request("WHO"))
            ask("rcv", request("RCV"))
            ask("rrp-one", request("RRP", number(10)))
            ask("rrp-all", request("RRP", number(0)))
            ask("wrp-ack", request("WRP", number(12), b"\x30\xd4"))
            ask("rrp-refused", request("RRP", number(99)))
            ask("rup-one", request("RUP", number(5)))
            ask("rpd-one", request("RPD", number(1), number(3)))
            ask("rpd-all", request("RPD", number(1), number(0)))
            ask("rsd-one", request("RSD", number(1), number(2), number(4)))
            ask("rtd-one", request("RTD", number(12)))
            ask("rup-all", request("RUP", number(0)), 2 * 512 + 19)
            ask("wup-ack", request("WUP", number(5), b"\x00\x07"))
            ask("wpd-ack", request("WPD", number(1), number(3), b"\x00\x07"))
            ask("rsd-all", request("RSD", number(1), number(2), number(0)), 87)
            ask("wsd-ack", request("WSD", number(1), number(2), number(4), b"\x00\x07"))
            ask("rtd-all", request("RTD", number(0)))
            ask("wtd-ack", request("WTD", number(12), b"Fuzz".ljust(29, b"\0")))
            ask("rcs", request("RCS"), 76814)
            os.close(fd)
            return replies
        finally:
            sim.terminate()
            sim.wait()


def write_seeds(harness, seeds):
    folder = CORPUS / harness
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def le16(v):
    return bytes([v & 0xFF, (v >> 8) & 0xFF])


def le32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, "little")


def main():
    if not SIM.exists():
        sys.exit(f"{SIM} is missing: build the default preset first")
    runs = {fw: simulator_replies(fw) for fw in ("1.60", "2.20")}
    replies = {}
    for fw, by_name in runs.items():
        for name, data in by_name.items():
            if name != "rcs" and (fw == "2.20" or name in ("who", "rcv", "rrp-all")):
                replies[f"{name}-{fw}"] = data
    capture = runs["2.20"]["rcs"]
    assert len(capture) == 76814, len(capture)

    # ReplyAssembler: flags, total offset, total, cut count, four cuts, spare.
    seeds = {}
    for name, data in replies.items():
        seeds[f"plain-{name}"] = bytes(16) + data
        counted = bytes([0b111, 0]) + le32(0) + bytes([2]) + le16(5) + le16(35) + bytes(5)
        seeds[f"counted-total-{name}"] = counted + data
    seeds["counted-capture-head"] = bytes([0b111, 0]) + bytes(14) + capture[:600]
    write_seeds("fuzz_replyassembler", seeds)

    write_seeds("fuzz_frame", {name: bytes(40) + data for name, data in replies.items()})

    shapes = {"rrp": 0, "wrp": 0, "rup": 0, "rpd": 1, "rsd": 2, "rtd": 0}
    write_seeds("fuzz_registercommand", {
        name: bytes([shapes[name[:3]], 0, 0]) + le32(16) + bytes(9) + data
        for name, data in replies.items() if name[:3] in shapes})

    write_seeds("fuzz_runparamframes", {
        name: bytes(8) + data for name, data in replies.items() if name[:3] in ("rrp", "wrp")})

    write_seeds("fuzz_currentvalues", {
        name: bytes(24) + data for name, data in replies.items() if name.startswith("rcv")})

    write_seeds("fuzz_displaycapture", {
        "capture-head": bytes(8) + capture[:600],
        "capture-repeated": bytes([1]) + bytes(7) + capture[:600],
        "capture-tail": bytes(8) + capture[-300:],
    })

    write_seeds("fuzz_firmwareversion", {
        name: bytes([1]) + data for name, data in replies.items() if name.startswith("who")})

    # Number fields as replies carry them, and entries as the operator types them.
    entries = [b"0010", b"25.00", b"-100.00", b"12abc", b" 1 2", b"abc", b"555.35", b"+.5",
               b"1.2.3", b"99999999999"]
    write_seeds("fuzz_numbertext", {
        f"entry-{i}": bytes([0, 2]) + bytes(10) + e for i, e in enumerate(entries)})

    # Texts from RTD replies in code pages 1252 and 949 (indexes 7 and 3 of the harness).
    text = runs["2.20"]["rtd-one"][16:-3]
    write_seeds("fuzz_ansitext", {
        "rtd-1252": bytes([7, 0]) + bytes(4) + text,
        "rtd-949": bytes([3, 0]) + bytes(4) + text,
        "rtd-encode": bytes([7, 1]) + bytes(4) + text.decode("latin-1").encode("utf-16-le"),
    })

    write_seeds("fuzz_commsettings", {
        f"settings-{i}": bytes([0]) + s for i, s in enumerate(
            [b"115200,N,8,1", b"9600,E,7,2", b"19200,O,8,1.5", b"38400,M,5,1", b"57600,s,6,2"])})

    # A scale of the tables (choice), divisor, shift, decimals, raw word, spare, then an entry.
    write_seeds("fuzz_registerconversion", {
        f"scale-{choice}-{entry.decode()}": bytes([choice]) + bytes(17) + le16(raw) + bytes(4)
        + entry
        for choice, raw, entry in [(1, 12500, b"25.00"), (3, 500, b"50.0"), (0, 65535, b"65535"),
                                   (2, 0, b"-1"), (5, 100, b"0")]})

    family_replies(replies)


def family_replies(replies):
    """Seeds of the user-parameter, program-data, text and window harnesses."""
    def pick(*prefixes):
        return {n: d for n, d in replies.items() if n.startswith(prefixes)}

    # Firmware choice (2.2), register (4), station (4), raw word (2), spare.
    write_seeds("fuzz_userparamframes", {
        n: bytes([4]) + le32(5) + le32(1) + le16(7) + bytes(1) + d
        for n, d in pick("rup", "wup").items()})

    names = (ROOT / "data" / "UP220.TXT").read_bytes()
    write_seeds("fuzz_userparamcatalog", {
        "up220-head": le16(12) + names[:2000],
        "up220-full": le16(512) + names,
        "up220-short": le16(11) + b"\n".join(names.split(b"\n")[:5]),
    })

    # Segment choice, pattern (4), segment (4), register (4), raw word (2), spare.
    write_seeds("fuzz_programdataframes", {
        n: bytes([1 if n.startswith(("rsd", "wsd")) else 0]) + le32(1) + le32(2) + le32(3)
        + le16(7) + bytes(1) + d for n, d in pick("rpd", "wpd", "rsd", "wsd").items()})

    # Page choice (1252), cut count, ten cut points; the all-text reply cut into chunks.
    write_seeds("fuzz_textdata", {
        **{n: bytes([0, 0]) + bytes(10) + d for n, d in pick("rtd", "wtd").items()},
        "rtd-all-cut": bytes([0, 4, 3, 9, 40, 90]) + bytes(6) + replies["rtd-all-2.20"],
    })

    # Window (index in the harness' list), firmware (2.2), button, chunk size, four box
    # numbers; then the reply as the line delivers it.
    windows = {"who": 0, "rrp": 1, "wrp": 2, "rcv": 3, "rpd": 5, "wpd": 6, "rsd": 7,
               "wsd": 8, "rup": 9, "wup": 10, "rtd": 11, "wtd": 12}
    seeds = {}
    for n, d in replies.items():
        if not n.endswith("2.20") or n[:3] not in windows:
            continue
        for button in range(3):
            for chunk in (0, 7):
                seeds[f"{n}-b{button}-c{chunk}"] = (
                    bytes([windows[n[:3]], 3, button, chunk]) + le16(1) + le16(3) + le16(1)
                    + le16(2) + d)
    write_seeds("fuzz_windows", seeds)


if __name__ == "__main__":
    main()
