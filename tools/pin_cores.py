#!/usr/bin/env python3
"""Start an engine on a set of CPUs of its own, taken from a pool of disjoint sets.

Usage: tools/pin_cores.py --sets 0-3/5-8/10-13 [--lock-dir DIR] -- ENGINE [ARGS...]

--sets lists the CPU sets of the pool, separated by "/", each in the form "0-3" or "0,2,4-6".
The first set that no other engine started by this tool holds is locked (flock on a file in
--lock-dir, default /tmp/orvanti-pin-cores, one file per set), the process binds itself to it and
then becomes the engine (exec): the lock goes with the engine's process and is released when it
ends, so the set is free again for the next engine. Nothing stays running in between, and the
engine's threads, all started after the exec, inherit the binding.

Meant for matches of multi-threaded engines, where a match runner would otherwise let the engines
of concurrent games share cores (fastchess 1.8's -use-affinity is no help there: as soon as an
engine has Threads above 1 it binds each game, both engines and all their threads, to a single
CPU), e.g. 4 threads against 1 at concurrency 2 on 15 CPUs:
  tools/fastchess_match.py --concurrency 2 \\
      --new "tools/pin_cores.py --sets 0-3/5-8/10-13 -- build/orvanti" --new-option Threads=4 \\
      --old "tools/pin_cores.py --sets 4/9/14 -- build/orvanti" ...
Give each pool one set more than the number of its engines alive at once (the runner may start a
new engine before an old one has quite ended).

Exit status: 2 for a usage error, 3 when every set of the pool is taken; otherwise the engine's.
"""

import argparse
import fcntl
import os
import sys


def parse_set(text):
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        print("pin_cores: give the engine after --", file=sys.stderr)
        return 2
    cut = argv.index("--")
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sets", required=True, help="CPU sets separated by /, e.g. 0-3/5-8")
    parser.add_argument("--lock-dir", default="/tmp/orvanti-pin-cores")
    args = parser.parse_args(argv[:cut])
    engine = argv[cut + 1:]
    if not engine:
        parser.error("no engine after --")
    try:
        pool = [(text, parse_set(text)) for text in args.sets.split("/")]
    except ValueError:
        parser.error("--sets %r: CPU sets are numbers and ranges like 0-3 or 0,2,4-6" % args.sets)
    os.makedirs(args.lock_dir, exist_ok=True)
    for text, cpus in pool:
        fd = os.open(os.path.join(args.lock_dir, "cpus-" + text.replace(",", "_")), os.O_RDWR | os.O_CREAT, 0o666)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(fd)
            continue
        os.set_inheritable(fd, True)        # the lock lives as long as the engine's process
        os.sched_setaffinity(0, cpus)
        try:
            os.execvp(engine[0], engine)
        except OSError as error:
            print("pin_cores: cannot start %s: %s" % (engine[0], error), file=sys.stderr)
            return 2
    print("pin_cores: every CPU set of %s is taken" % args.sets, file=sys.stderr)
    return 3


if __name__ == "__main__":
    sys.exit(main())
