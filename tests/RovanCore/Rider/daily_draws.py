"""The daily challenge's two draws for every day from one year to another, on the independent model
of the seeded generator (SeededDrawModel.py): the seed is 7919 times year * 10000 + month * 100 +
day, the first draw picks one of RIDERS computer riders and the second one of ten candidates.

Usage: daily_draws.py FIRST_YEAR LAST_YEAR RIDERS. Prints one line a day: YEAR MONTH DAY RIVAL
CANDIDATE."""
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "Support"))
from SeededDrawModel import Generator  # noqa: E402

M64 = (1 << 64) - 1


def main():
    first, last, riders = (int(x) for x in sys.argv[1:4])
    day = datetime.date(first, 1, 1)
    while day.year <= last:
        g = Generator(((day.year * 10000 + day.month * 100 + day.day) * 7919) & M64)
        rival = g.below(riders)
        candidate = g.below(10)
        print(day.year, day.month, day.day, rival, candidate)
        day += datetime.timedelta(days=1)


if __name__ == "__main__":
    main()
