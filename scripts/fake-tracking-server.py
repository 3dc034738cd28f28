#!/usr/bin/env python3
"""A stand-in truck-tracking server for watching the head-office client.

Listens on 127.0.0.1 (UDP, port from the command line, default 2061), accepts the client's
link request, acknowledges every data message and prints its items, one line a message.

Frames as the link builds them: kind letter, ":", comma items, ",CRC=" and four hex digits,
CR. The client sends one byte a character and reads UTF-16, low byte first.

    scripts/fake-tracking-server.py [port] [--quiet]   # --quiet leaves keep-alives out
"""

import sys
import socket
import time

CR = "\r"


def crc16(text):
    """CRC-16, polynomial 0x8005, initial 0, over the low byte of each character, LSB first."""
    reg = 0
    for ch in text:
        byte = ord(ch) & 0xFF
        for bit in range(8):
            if (byte >> bit) & 1:
                reg ^= 0x8000
            if reg & 0x8000:
                reg = ((reg ^ 0x4002) << 1) + 1
            else:
                reg <<= 1
            reg &= 0xFFFF
    return reg


def frame(kind, body):
    return f"{kind}:{body},CRC={crc16(body):04X}{CR}"


def to_wire(text):
    out = bytearray()
    for ch in text:
        code = ord(ch)
        out += bytes((code & 0xFF, (code >> 8) & 0xFF))
    return bytes(out)


def split_items(text):
    """Comma items; a quoted item may hold commas and blanks, "" inside it is one quote."""
    items, p, n = [], 0, len(text)
    while p < n and " " >= text[p] > "\0":
        p += 1
    while p < n:
        if text[p] == '"':
            p += 1
            item = ""
            while p < n:
                if text[p] == '"':
                    if p + 1 < n and text[p + 1] == '"':
                        item += '"'
                        p += 2
                        continue
                    p += 1
                    break
                item += text[p]
                p += 1
        else:
            start = p
            while p < n and text[p] > " " and text[p] != ",":
                p += 1
            item = text[start:p]
        items.append(item)
        while p < n and " " >= text[p] > "\0":
            p += 1
        if p < n and text[p] == ",":
            if p + 1 >= n:
                items.append("")
            p += 1
            while p < n and " " >= text[p] > "\0":
                p += 1
    return items


def item_value(items, name):
    for item in items:
        key, sep, value = item.partition("=")
        if sep and key.upper() == name:
            return value
    return None


def checked_body(body):
    """The items without the CRC item when the checksum is right, else None."""
    at = body.rfind(",CRC=")
    if at < 0:
        return None
    try:
        crc = int(body[at + 5:], 16)
    except ValueError:
        return None
    text = body[:at]
    return split_items(text) if crc16(text) == crc else None


def stamp():
    return time.strftime("%H:%M:%S")


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    quiet = "--quiet" in argv[1:]
    port = int(args[0]) if args else 2061
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    print(f"{stamp()} fake tracking server on 127.0.0.1:{port}", flush=True)
    last_number = {}  # per client address: number of the last data message taken

    def send(kind, body, peer):
        sock.sendto(to_wire(frame(kind, body)), peer)

    while True:
        data, peer = sock.recvfrom(4096)
        text = data.decode("latin-1")
        for raw in text.split(CR):
            if len(raw) < 2 or raw[1] != ":":
                continue
            kind, body = raw[0], raw[2:]
            items = checked_body(body)
            who = f"{peer[0]}:{peer[1]}"
            if items is None:
                print(f"{stamp()} {who} bad frame: {raw}", flush=True)
                number = item_value(split_items(body), "MSGID")
                if kind == "M" and number:
                    send("N", f"MSGID={number},ERROR_CODE=3", peer)
                continue
            cmd = item_value(items, "CMD")
            if kind == "C":
                if cmd == "11":
                    print(f"{stamp()} {who} link request SYS={item_value(items, 'SYS')}", flush=True)
                    send("C", "MSGID=0,CMD=12", peer)
                    last_number.pop(peer, None)
                continue
            if kind != "M":
                continue
            try:
                number = int(item_value(items, "MSGID") or "0")
            except ValueError:
                continue
            if number < 1:
                continue
            send("A", f"MSGID={number}", peer)
            if last_number.get(peer) == number:
                continue  # a resend: the acknowledgement was lost
            last_number[peer] = number
            if quiet and cmd == "10":
                continue
            shown = [i for i in items if not i.upper().startswith("MSGID=")]
            print(f"{stamp()} {who} #{number} " + " | ".join(shown), flush=True)


if __name__ == "__main__":
    if crc16("123456789") != 0xBCDD:
        sys.exit("checksum self-check failed")
    try:
        main(sys.argv)
    except KeyboardInterrupt:
        pass
