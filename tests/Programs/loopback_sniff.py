#!/usr/bin/env python3
"""Prints every frame seen on the loopback interface of this network namespace, one line each:
   udp4 SRC SPORT DST DPORT FIRSTBYTE LENGTH  (or udp6 ...), or  other ETHERTYPE PROTO
Prints "ready" once listening; ends on SIGTERM or SIGINT. Needs root (a packet socket)."""
import signal
import socket
import struct
import sys

ETH_P_ALL = 0x0003


def line(frame):
    if len(frame) < 14:
        return "other short -"
    ethertype = struct.unpack("!H", frame[12:14])[0]
    ip = frame[14:]
    if ethertype == 0x0800 and len(ip) >= 20:
        ihl = (ip[0] & 15) * 4
        proto = ip[9]
        src, dst = socket.inet_ntoa(ip[12:16]), socket.inet_ntoa(ip[16:20])
        if proto == 17 and len(ip) >= ihl + 8:
            sport, dport, length = struct.unpack("!HHH", ip[ihl:ihl + 6])
            payload = ip[ihl + 8:]
            first = "%02x" % payload[0] if payload else "-"
            return "udp4 %s %d %s %d %s %d" % (src, sport, dst, dport, first, length - 8)
        return "other 0800 %d" % proto
    if ethertype == 0x86DD and len(ip) >= 40:
        proto = ip[6]
        src = socket.inet_ntop(socket.AF_INET6, ip[8:24])
        dst = socket.inet_ntop(socket.AF_INET6, ip[24:40])
        if proto == 17 and len(ip) >= 48:
            sport, dport, length = struct.unpack("!HHH", ip[40:46])
            payload = ip[48:]
            first = "%02x" % payload[0] if payload else "-"
            return "udp6 %s %d %s %d %s %d" % (src, sport, dst, dport, first, length - 8)
        return "other 86dd %d" % proto
    return "other %04x -" % ethertype


def main():
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    sock.bind(("lo", 0))
    sock.settimeout(0.2)
    print("ready", flush=True)
    while not stop:
        try:
            frame, address = sock.recvfrom(65536)
        except (socket.timeout, InterruptedError):
            continue
        # Each frame shows once as it leaves and once as it arrives: keep the arrival only.
        if address[2] == socket.PACKET_OUTGOING:
            continue
        print(line(frame), flush=True)
    print("done", flush=True)


if __name__ == "__main__":
    sys.exit(main())
