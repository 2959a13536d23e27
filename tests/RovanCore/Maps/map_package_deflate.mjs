// Map package entries through Node's zlib, independently of the C++ code.
//   node map_package_deflate.mjs read    a package on stdin: one line per entry, "name sha256", every
//                                        deflated entry unpacked with zlib.inflateRawSync
//   node map_package_deflate.mjs write   the bytes on stdin as map.json, deflated with
//                                        zlib.deflateRawSync at level 9, and again as the lump
//                                        copy.bin at level 1: a package on stdout
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import zlib from "node:zlib";

const input = readFileSync(0);
const sha256 = (data) => createHash("sha256").update(data).digest("hex");

function entry(name, raw, level) {
  const body = zlib.deflateRawSync(raw, { level });
  const head = Buffer.alloc(2 + name.length + 9);
  head.writeUInt16BE(name.length, 0);
  head.write(name, 2, "ascii");
  head.writeUInt8(1, 2 + name.length);
  head.writeUInt32BE(body.length, 3 + name.length);
  head.writeUInt32BE(raw.length, 7 + name.length);
  return Buffer.concat([head, body]);
}

if (process.argv[2] === "read") {
  if (input.subarray(0, 8).toString("latin1") !== "ROVANMAP") throw new Error("no magic");
  const count = input.readUInt32BE(12);
  let at = 16;
  for (let i = 0; i < count; i++) {
    const length = input.readUInt16BE(at);
    const name = input.subarray(at + 2, at + 2 + length).toString("ascii");
    at += 2 + length;
    const encoding = input.readUInt8(at);
    const stored = input.readUInt32BE(at + 1);
    const unpacked = input.readUInt32BE(at + 5);
    at += 9;
    const body = input.subarray(at, at + stored);
    at += stored;
    const raw = encoding === 1 ? zlib.inflateRawSync(body) : body;
    if (raw.length !== unpacked) throw new Error(`${name}: ${raw.length} bytes, not ${unpacked}`);
    console.log(`${name} ${encoding} ${sha256(raw)}`);
  }
  if (at !== input.length) throw new Error("bytes after the last entry");
} else if (process.argv[2] === "write") {
  const head = Buffer.alloc(16);
  head.write("ROVANMAP", 0, "latin1");
  head.writeUInt32BE(1, 8);
  head.writeUInt32BE(2, 12);
  process.stdout.write(Buffer.concat([head, entry("map.json", input, 9), entry("copy.bin", input, 1)]));
} else {
  throw new Error("usage: read | write");
}
