# Builds the mesh wire's golden packets straight from the byte tables, with struct, hmac, hashlib
# and PyNaCl, independently of the C++ code. Prints one "name hex" line per packet.
import hashlib, hmac, struct, sys
from nacl.signing import SigningKey

seed = bytes(range(32))
sk = SigningKey(seed)
pub = bytes(sk.verify_key)

def signed(kind, time, payload):
    head = b"\xd7\x4b" + bytes([2, kind]) + pub + struct.pack(">Q", time) + payload
    return head + sk.sign(head).signature

def tagged4(a, b, c, d, port):
    return bytes([4, a, b, c, d]) + struct.pack(">H", port)

def tagged6(addr16, port):
    return bytes([6]) + addr16 + struct.pack(">H", port)

def shortstr(s):
    b = s.encode()
    return bytes([len(b)]) + b

def handshake(role, pow_, network, app, exchange, salt, channel, flags, position, addrs, echo, seen, profile, cookie):
    out = bytes([role]) + struct.pack(">Q", pow_) + shortstr(network) + shortstr(app) + exchange
    out += struct.pack(">IBBf", salt, channel, flags, position) + bytes([len(addrs)]) + b"".join(addrs)
    out += struct.pack(">Q", echo) + (seen or b"") + struct.pack(">H", len(profile)) + profile + (cookie or b"")
    return out

lines = {}
lines["signed_empty"] = signed(3, 1_700_000_000_123, b"")
item = bytes([9, 4 | 1, 3]) + b"hello body"
lines["signed_item"] = signed(3, 1_700_000_000_456, item)
lines["item_to"] = bytes([9, 4 | 2, 3]) + bytes([0xAB]) * 32 + b"x"

link_key = bytes([0x11]) * 32
covered = b"\xd7\x4c" + bytes([11]) + struct.pack(">II", 0xDEADBEEF, 7) + b"payload"
lines["link_covered"] = covered
lines["link_code_dir1"] = hmac.new(link_key, b"\x01" + covered, hashlib.sha256).digest()[:12]
lines["cookie"] = b"\xd7\x43\x02" + bytes(range(16)) + struct.pack(">Q", 0x0102030405060708)

hs = handshake(2, 12345, "main", "Rovan", bytes([7]) * 32, 0x01020304, 5,
               1 | 2 | 4 | 8 | 32, 1.5,
               [tagged4(1, 2, 3, 4, 6881), tagged6(bytes.fromhex("20010db8000000000000000000000001"), 46881)],
               99, tagged4(127, 0, 0, 1, 9), b"card", bytes([0xCC]) * 16)
lines["handshake_full"] = hs
lines["handshake_min"] = handshake(0, 0, "", "", bytes(32), 0, 0, 0, 0.0, [], 0, None, b"", None)

entry = bytes([0x42]) * 32 + bytes([0x80 | 2, 4]) + struct.pack(">f", -2.25) + bytes([2])
entry += tagged4(10, 0, 0, 7, 80) + tagged6(bytes.fromhex("fd000000000000000000000000000001"), 443)
lines["peer_list"] = bytes([1]) + entry

salt = 0x0A0B0C0D
a = bytes([1]) * 32
b = bytes([2]) * 32
lines["link_id"] = hashlib.sha256(struct.pack(">I", salt) + a + b).digest()[:4]

for name, value in lines.items():
    print(name, value.hex())
