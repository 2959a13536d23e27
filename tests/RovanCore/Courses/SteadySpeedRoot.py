"""The steady speed on a grade by an independent root-finder (Brent's method) on the power
balance ((0.196 v^2 + F) v = 0.97 P, with F the grade and rolling force), clamped to 0.5 ... 28 m/s.

Reads lines "POWER GRADE MASS" and prints the speed of each with 17 significant digits.
"""
import math
import sys


def brent(f, a, b, tol=1e-15, iterations=200):
    fa, fb = f(a), f(b)
    assert fa * fb <= 0
    if abs(fa) < abs(fb):
        a, b, fa, fb = b, a, fb, fa
    c, fc, bisected, d = a, fa, True, 0.0
    for _ in range(iterations):
        if fb == 0 or abs(b - a) < tol:
            return b
        if fa != fc and fb != fc:
            s = (a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc))
                 + c * fa * fb / ((fc - fa) * (fc - fb)))
        else:
            s = b - fb * (b - a) / (fb - fa)
        if (not ((3 * a + b) / 4 < s < b or b < s < (3 * a + b) / 4)
                or (bisected and abs(s - b) >= abs(b - c) / 2)
                or (not bisected and abs(s - b) >= abs(c - d) / 2)):
            s, bisected = (a + b) / 2, True
        else:
            bisected = False
        fs = f(s)
        d, c, fc = c, b, fb
        if fa * fs < 0:
            b, fb = s, fs
        else:
            a, fa = s, fs
        if abs(fa) < abs(fb):
            a, b, fa, fb = b, a, fb, fa
    return b


for line in sys.stdin:
    power, grade, mass = map(float, line.split())
    theta = math.atan(grade / 100)
    force = (math.cos(theta) * 0.004 + math.sin(theta)) * (mass * 9.81)
    pedal = power * 0.97
    balance = lambda v: (0.196 * v * v + force) * v - pedal
    if balance(0.05) >= 0:
        speed = 0.5
    elif balance(28) < 0:
        speed = 28.0
    else:
        speed = brent(balance, 0.05, 28.0)
    print(f"{speed:.17g}")
