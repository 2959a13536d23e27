#!/usr/bin/python3
"""Proof-of-work nonces for a fixed rater key, mined independently of the program.

Prints "name hex-or-decimal" lines: the Ed25519 seed and its public key (python3-nacl), and for
each bit count b below, the first nonce from 0 whose SHA-256 over key + big-endian u64 nonce
starts with exactly b zero bits (so it meets b bits and not b + 1).
"""
import hashlib
import sys

from nacl.signing import SigningKey

SEED = bytes(range(32))
WANTED = [7, 8, 19, 20]


def leading_zero_bits(digest):
    n = int.from_bytes(digest, 'big')
    return 256 - n.bit_length()


def main():
    key = bytes(SigningKey(SEED).verify_key)
    print('seed', SEED.hex())
    print('key', key.hex())
    found = {}
    nonce = 0
    while len(found) < len(WANTED):
        bits = leading_zero_bits(hashlib.sha256(key + nonce.to_bytes(8, 'big')).digest())
        if bits in WANTED and bits not in found:
            found[bits] = nonce
        nonce += 1
    for bits in WANTED:
        print('nonce%d' % bits, found[bits])


if __name__ == '__main__':
    sys.exit(main())
