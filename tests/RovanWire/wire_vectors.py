#!/usr/bin/python3
"""Independent forms of the game wire, built with python's struct and json.

  wire_vectors.py vectors   prints "name hex" lines: rider-state payloads packed with struct and
                            message bodies written with json.dumps (sorted keys, compact, UTF-8).
  wire_vectors.py check     reads "name hex" lines of JSON bodies and prints "name ok" when
                            json.loads of the body equals the values below, else "name bad".
"""
import json
import struct
import sys

LAYOUT = '>IBBQHbfffHBbBBf'
STAMPED = LAYOUT + 'I'


def state(seq=0, map=0, mode=0, ready=False, race=0, lap=0, line=-1, s=0.0, progress=0.0, speed=0.0,
          power=0, cadence=0, lane=0, flags=0, matches=255, raceTime=0.0, sentAt=None):
    fields = [seq, map, (mode & 0x7F) | (0x80 if ready else 0), race, lap, line, s, progress, speed,
              power, cadence, lane, flags, matches, raceTime]
    if sentAt is None:
        return struct.pack(LAYOUT, *fields)
    return struct.pack(STAMPED, *fields, sentAt)


def with_float_bits(payload, offset, bits):
    return payload[:offset] + struct.pack('>I', bits) + payload[offset + 4:]


FULL = dict(seq=0xDEADBEEF, map=200, mode=5, ready=True, race=2**64 - 1, lap=65535, line=-128, s=123.25,
            progress=-99999.5, speed=11.1, power=2000, cadence=95, lane=-20, flags=0xA5, matches=17,
            raceTime=3600.75, sentAt=0xFFFFFFFF)

STATES = {
    'state_default': state(),
    'state_full': state(**FULL),
    'state_unstamped': state(**dict(FULL, sentAt=None)),
    'state_long': state(**FULL) + bytes(range(17)),
    # s: a quiet NaN with a payload; speed: +infinity; raceTime: a negative quiet NaN.
    'state_nan': with_float_bits(with_float_bits(with_float_bits(state(seq=7), 17, 0x7FC00001), 25,
                                                 0x7F800000), 35, 0xFFC00000),
    'state_ninf_progress': with_float_bits(state(seq=8), 21, 0xFF800000),
}

NAME = 'Zoë \U0001F6B4 "quote" \\ slash'
MESSAGES = {
    'result_min': dict(race=2**64 - 1, map='alps-loop', mode='Scratch race', name=NAME, flag='\U0001F1F3\U0001F1F4',
                       category='A', laps=3, points=25, avgPower=250, best20=260, best5=300),
    'result_full': dict(race=9876543210987654321, map='m', mode='Points race', name='Ann', flag='NO', category='B',
                        time=3601.25, laps=2, place=1, points=0, avgPower=5000, best20=0, best5=1,
                        series='Tuesday\n\t\u0001\u001f\u007f\u2028 series', bot=False, ageBand='40-49', gender='F'),
    'crossing': dict(race=1, kind='kom', index=2, lap=1, time=95.5),
    'thumbs': dict(to='ab' * 32, race=12345678901234567890),
    'start': dict(race=42, at=1700000000.5),
    'report': dict(target='rider 9', nameHash='5f2c', reason='impersonation'),
    'lap': dict(map='hills', lapTime=95.125, at=1700000123.25, name='Bo', flag='SE', category='C', avgPower=280,
                best=True),
    # Numbers whose text forms differ between writers; compared by value.
    'lap_numbers': dict(map='x', lapTime=120.0, at=1e-05, name='', flag='', category='', avgPower=0),
    'start_tiny': dict(race=0, at=0.1),
}


def main():
    if sys.argv[1:] == ['vectors']:
        for name, payload in STATES.items():
            print(name, payload.hex())
        for name, values in MESSAGES.items():
            body = json.dumps(values, sort_keys=True, separators=(',', ':'), ensure_ascii=False)
            print(name, body.encode('utf-8').hex())
    elif sys.argv[1:] == ['check']:
        for line in sys.stdin:
            name, body = line.split()
            values = json.loads(bytes.fromhex(body).decode('utf-8'))
            same = values == MESSAGES[name] and all(type(values[k]) is type(MESSAGES[name][k]) or
                                                    isinstance(MESSAGES[name][k], float) for k in values)
            print(name, 'ok' if same else 'bad')
    else:
        sys.exit(__doc__)


main()
