# Builds the archive's slot, mark and id vectors and its link payloads straight from the byte
# layouts with hashlib and struct, independently of the C++ code. Prints one "name hex" line each.
import hashlib, struct

M = 2**64

def slot(i):
    return struct.pack(">QQ", (0x1000000000000001 * (i + 1)) % M, 0xA5A5A5A5A5A5A5A5 ^ i)

def derive(writer, topic, subject):
    return hashlib.sha256(b"rovan-slot" + writer + bytes([topic]) + subject).digest()[:16]

def mark(slot16, version):
    return hashlib.sha256(slot16 + struct.pack(">Q", version)).digest()[:8]

def entry(i, version):
    return slot(i) + struct.pack(">Q", version)

writer = bytes(range(32))
out = {}
out["slot_a"] = derive(writer, 7, b"race-42")
out["slot_empty_subject"] = derive(writer, 7, b"")
out["slot_other_topic"] = derive(writer, 8, b"race-42")
out["slot_other_writer"] = derive(bytes(range(1, 33)), 7, b"race-42")
out["slot_other_subject"] = derive(writer, 7, b"race-43")
out["mark_a"] = mark(out["slot_a"], 1_700_000_000_000)
out["mark_zero"] = mark(bytes(16), 0)
out["mark_max"] = mark(b"\xff" * 16, M - 1)

# A signed item packet (kind 3) whose signature bytes are filler: opening reads, it does not verify.
time = 1_700_000_123_456
item = bytes([7, 5, 3]) + b"race-42|winner=ada"
packet = b"\xd7\x4b\x02\x03" + writer + struct.pack(">Q", time) + item + b"\x55" * 64
out["packet"] = packet
out["packet_id"] = hashlib.sha256(packet).digest()[:8]
out["packet_slot"] = derive(writer, 7, b"race-42")

out["offer3"] = bytes([3]) + b"".join(entry(i, 1_700_000_000_000 + i) for i in range(3))
out["want2"] = bytes([2]) + slot(0) + slot(1)
out["records2"] = bytes([2]) + struct.pack(">H", 3) + b"abc" + struct.pack(">H", 1) + b"z"
out["ack2"] = bytes([2]) + struct.pack(">QQ", 0x0102030405060708, M - 1)
out["digests_ask"] = bytes([0, 2]) + struct.pack(">H", 255)
digests = [struct.pack(">IQ", i + 1, (0x1122334455667788 * (i + 1)) % M) for i in range(3)]
out["digests_answer"] = bytes([1, 1]) + struct.pack(">H", 3) + b"".join(digests) + bytes(12) * 13
out["entries_ask"] = bytes([0]) + struct.pack(">H", 4095) + slot(5)
out["entries_answer"] = bytes([1]) + struct.pack(">H", 17) + slot(1) + bytes([1, 2]) + entry(2, 9) + entry(3, 10)
out["busy"] = bytes([19]) + struct.pack(">H", 300)

for name, value in out.items():
    print(name, value.hex())
