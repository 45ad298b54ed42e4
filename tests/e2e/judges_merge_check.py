#!/usr/bin/env python3
"""Holds a protocol's laps of the judged boats against the merge of the stations' reports in the
race's journal, computed here on its own: reports of different stations within half the shortest
lap (3 s at most) of a crossing's first report are that crossing, at the earliest moment; a
station's repeated number counts once; any report counts ("любой"); a crossing sooner than the
shortest lap after the last lap is none; after the finish the first crossing closes the boat.
Usage: judges_merge_check.py JOURNAL PROTOCOL BOAT..."""
import re
import sys

DAY = 86_400_000


def journal_race(path):
    reports, start, finish, min_lap = {}, None, None, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").rsplit(" *", 1)[0].split(" ")
            kind = fields[0]
            if kind == "arm":
                min_lap = int(fields[5])
            elif kind == "start":
                start, reports, finish = int(fields[4]), {}, None
            elif kind in ("finish", "stop"):
                finish = int(fields[4])
            elif kind == "report":
                station, boat, moment, _, seq = (int(x) for x in fields[4:9])
                reports.setdefault(boat, []).append((moment, station, seq))
    return reports, start, finish, min_lap


def merged_laps(reports, start, finish, min_lap):
    window = min(min_lap // 2, 3000)
    rel = sorted(((m - start) % DAY, s, q) for m, s, q in reports)
    seen, kept = set(), []
    for r in rel:
        if (r[1], r[2]) not in seen:
            seen.add((r[1], r[2]))
            kept.append(r)
    crossings = []
    for moment, _, _ in kept:
        if not crossings or moment - crossings[-1][0] > window:
            crossings.append([moment])
    laps, last = [], 0
    end = (finish - start) % DAY if finish is not None else None
    for (moment,) in crossings:
        if moment - last < min_lap:
            continue
        laps.append(moment - last)
        last = moment
        if end is not None and moment >= end:
            break  # the closing crossing
    return laps


def protocol_laps(path, boat):
    text = open(path, encoding="cp1251").read().replace("\r", "")
    section = text.split(f"Номер гонщика: {boat}\n", 1)[1].split("Номер гонщика:", 1)[0]
    cells = [c.strip() for line in section.splitlines() if line.startswith("|")
             for c in line.split("|") if c.strip()]
    return cells


def lap_text(ms):
    # As the protocol writes a lap: hundredths cut, ">99" from 99,999 s on.
    return ">99" if ms >= 99_999 else f"{ms // 1000:02d},{ms % 1000 // 10:02d}"


def main():
    journal, protocol, boats = sys.argv[1], sys.argv[2], [int(b) for b in sys.argv[3:]]
    reports, start, finish, min_lap = journal_race(journal)
    ok = True
    for boat in boats:
        expected = [lap_text(lap) for lap in merged_laps(reports.get(boat, []), start, finish, min_lap)]
        got = protocol_laps(protocol, boat)
        print(f"boat {boat}: merged {expected}, protocol {got}")
        ok = ok and expected == got and len(expected) > 0
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
