"""C's own strtod, called through ctypes in the C locale, on texts given as a JSON list on stdin.

Prints a JSON list with, for each text, [characters read, the double's bit pattern]. Python's
float() is no judge here: it reads no hexadecimal floats and skips white space."""
import ctypes
import json
import locale
import struct
import sys

locale.setlocale(locale.LC_ALL, "C")
libc = ctypes.CDLL(None)
libc.strtod.restype = ctypes.c_double
libc.strtod.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]

out = []
for text in json.load(sys.stdin):
    buffer = ctypes.create_string_buffer(text.encode("utf-8"))
    start = ctypes.addressof(buffer)
    end = ctypes.c_void_p()
    value = libc.strtod(start, ctypes.byref(end))
    out.append([end.value - start, struct.unpack("<Q", struct.pack("<d", value))[0]])
print(json.dumps(out))
