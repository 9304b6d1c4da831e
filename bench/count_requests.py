#!/usr/bin/env python3
"""Counts the wineserver's requests between the benchmark's markers.

Reads the server's trace (wineserver -d1) on stdin. glassbench --requests
looks up a global atom named "glassbench|begin|FIGURE|SIDE" before doing an
operation N times and "glassbench|end|N" after; the requests of the thread
that looked them up are counted in between. Prints, for each figure, the
requests per operation with the library (glass) and without it (plain).
With --detail it also prints, for each figure, the request kinds that glass
makes more of than plain.
"""
import collections
import re
import sys

REQUEST = re.compile(r'^([0-9a-f]{4,8}): (\w+)\( ')
MARKER = re.compile(r'name=L"glassbench\|(begin|end)\|([^"]*)"')


def main():
    detail = '--detail' in sys.argv[1:]
    open_marks = {}      # thread -> (figure, side, Counter)
    results = collections.OrderedDict()   # figure -> {side: (per op, Counter)}
    for line in sys.stdin:
        match = REQUEST.match(line)
        if not match:
            continue
        thread, name = match.groups()
        mark = MARKER.search(line) if name == 'find_atom' else None
        if mark:
            kind, what = mark.groups()
            if kind == 'begin':
                figure, _, side = what.rpartition('|')
                open_marks[thread] = (figure, side, collections.Counter())
            elif thread in open_marks:
                figure, side, counts = open_marks.pop(thread)
                repeats = max(1, int(what))
                results.setdefault(figure, {})[side] = (sum(counts.values()) / repeats, counts, repeats)
            continue
        if thread in open_marks:
            open_marks[thread][2][name] += 1
    print('%-46s %-12s %-12s %s' % ('server requests per operation', 'glass', 'plain', 'glass/plain'))
    for figure, sides in results.items():
        glass = sides.get('glass')
        plain = sides.get('plain')
        if not glass:
            continue
        if not plain:
            print('%-46s %-12.1f %-12s %s' % (figure, glass[0], '-', '-'))
            plain = (0, collections.Counter(), 1)
        else:
            ratio = '%.2fx' % (glass[0] / plain[0]) if plain[0] else '-'
            print('%-46s %-12.1f %-12.1f %s' % (figure, glass[0], plain[0], ratio))
        if detail:
            extra = []
            for name in set(glass[1]) | set(plain[1]):
                more = glass[1][name] / glass[2] - plain[1][name] / plain[2]
                if abs(more) >= 0.5:
                    extra.append((more, name))
            for more, name in sorted(extra, reverse=True):
                print('    %+8.1f %s' % (more, name))
    if not results:
        print('no markers found in the server trace')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
