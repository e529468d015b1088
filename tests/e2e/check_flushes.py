#!/usr/bin/env python3
"""Reads a trace of a program's system calls and checks that every file it
put in a target's place was on the disk first, and its directory after.

The trace is strace's, made with -f -y (each descriptor printed with the
path behind it) of at least fsync, fdatasync, openat, write, rename,
renameat, renameat2, link, linkat, unlink and unlinkat. For every new file
renamed (or linked) to a target's name, there must be, in this order:

  - an fsync or fdatasync of the new file, after its last write;
  - the rename;
  - an fsync or fdatasync of the target's directory, before any later new
    file is flushed: each commit is on the disk before the next begins.

For every removal named with --removed, an fsync of its directory must
follow it. Each --replaced TARGET must be put in place at least as often as
it is named. Every other rename to a name that is not a new file's own
(".$$$") is checked as well: a rewrite the caller did not name is not
passed over. Prints each fault, and exits 1 when there is one.

    check_flushes.py TRACE --replaced /tree/LORD/3rdparty.dat \\
        --replaced /tree/LORD/3rdparty.dat --removed /tree/Korv1/Players.Krv
"""

import argparse
import codecs
import collections
import os
import re
import sys

# The mark in the name of a file being made beside its target.
SIBLING = ".$$$"

LINE = re.compile(r"^(?:\[pid\s+)?(\d+)\]?\s+(.*)$")
CALL = re.compile(r"^(\w+)\((.*)\)\s+=\s+(-?\d+)(?:<((?:[^>\\]|\\.)*)>)?")
# An argument that is a descriptor with its path, or a string.
FD_ARG = re.compile(r"^(?:-?\d+|AT_FDCWD)<((?:[^>\\]|\\.)*)>$")
STR_ARG = re.compile(r'^"((?:[^"\\]|\\.)*)"(?:\.\.\.)?$')

SYNCS = {"fsync", "fdatasync"}
WRITES = {"write", "pwrite64", "writev", "pwritev", "pwritev2"}
RENAMES = {"rename", "renameat", "renameat2"}
LINKS = {"link", "linkat"}
UNLINKS = {"unlink", "unlinkat"}


def unescape(text):
    """strace's C escapes (\\", \\\\, \\n, \\x41, \\101) as the bytes they stand for."""
    return codecs.escape_decode(text.encode("utf-8"))[0].decode("utf-8", "surrogateescape")


def split_args(args):
    """The top-level arguments: commas inside quotes or <...> do not split."""
    out, cur, quote, angle, i = [], [], False, 0, 0
    while i < len(args):
        c = args[i]
        if c == "\\" and (quote or angle):
            cur.append(args[i : i + 2])
            i += 2
            continue
        if c == '"' and not angle:
            quote = not quote
        elif c == "<" and not quote:
            angle += 1
        elif c == ">" and not quote and angle:
            angle -= 1
        elif c == "," and not quote and not angle:
            out.append("".join(cur).strip())
            cur = []
            i += 1
            continue
        cur.append(c)
        i += 1
    if cur:
        out.append("".join(cur).strip())
    return out


def fd_path(arg):
    m = FD_ARG.match(arg)
    return unescape(m.group(1)) if m else None


def str_arg(arg):
    m = STR_ARG.match(arg)
    return unescape(m.group(1)) if m else None


def at_path(dir_arg, name_arg):
    """The path a *at call names: its directory's path and the name in it."""
    name = str_arg(name_arg)
    if name is None:
        return None, None
    if name.startswith("/"):
        return name, os.path.dirname(name)
    base = fd_path(dir_arg)
    if base is None:
        return None, None
    return os.path.join(base, name), base


def plain_path(name_arg):
    """The path of a call without a directory: only an absolute one can be told."""
    name = str_arg(name_arg)
    if name is None or not name.startswith("/"):
        return None, None
    return name, os.path.dirname(name)


def calls(lines):
    """(index, name, args, result, path of the result) of each finished call,
    a call that another thread's interrupted being joined to its resumption."""
    waiting = {}
    index = 0
    for raw in lines:
        raw = raw.rstrip("\n")
        m = LINE.match(raw)
        pid, text = (m.group(1), m.group(2)) if m else ("", raw)
        if text.startswith(("+++", "---")):
            continue
        if text.endswith("<unfinished ...>"):
            waiting[pid] = text[: -len("<unfinished ...>")].rstrip()
            continue
        r = re.match(r"^<\.\.\. \w+ resumed>\s*(.*)$", text)
        if r:
            text = waiting.pop(pid, "") + r.group(1)
        c = CALL.match(text)
        if not c:
            continue
        index += 1
        ret_path = unescape(c.group(4)) if c.group(4) is not None else None
        yield index, c.group(1), split_args(c.group(2)), int(c.group(3)), ret_path


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("trace")
    ap.add_argument("--replaced", action="append", default=[], metavar="TARGET")
    ap.add_argument("--removed", action="append", default=[], metavar="PATH")
    opts = ap.parse_args()

    syncs = []  # (index, path)
    writes = collections.defaultdict(list)  # path -> [index]
    made = collections.defaultdict(list)  # path -> [index of its create]
    placed = []  # (index, call, new file, target, target's directory)
    removed = []  # (index, path, directory)
    unreadable = []
    with open(opts.trace, encoding="utf-8", errors="surrogateescape") as f:
        for index, name, args, ret, ret_path in calls(f):
            if name in SYNCS and ret == 0 and args:
                path = fd_path(args[0])
                if path is not None:
                    syncs.append((index, path))
            elif name in WRITES and args:
                path = fd_path(args[0])
                if path is not None:
                    writes[path].append(index)
            elif name in ("openat", "open") and ret >= 0 and "O_CREAT" in "".join(args):
                if ret_path is not None:
                    made[ret_path].append(index)
            elif (name in RENAMES or name in LINKS) and ret == 0:
                if name in ("rename", "link"):
                    (src, _), (dst, dst_dir) = plain_path(args[0]), plain_path(args[1])
                else:
                    (src, _), (dst, dst_dir) = at_path(args[0], args[1]), at_path(args[2], args[3])
                if src is None or dst is None:
                    unreadable.append("%s(%s)" % (name, ", ".join(args)))
                    continue
                placed.append((index, name, src, dst, dst_dir))
            elif name in UNLINKS and ret == 0:
                path, directory = plain_path(args[0]) if name == "unlink" else at_path(args[0], args[1])
                if path is not None:
                    removed.append((index, path, directory))

    faults = []
    wanted = collections.Counter(opts.replaced)
    # The new files put in place: renames to a name that is no new file's
    # own (a name moved aside to be removed is one), and second names that
    # a target was given (the others are lock files').
    news = [p for p in placed if SIBLING not in os.path.basename(p[3]) and (p[1] in RENAMES or p[3] in wanted)]
    new_files = {src for _, _, src, _, _ in news}
    seen = collections.Counter()
    for index, name, src, dst, dst_dir in news:
        seen[dst] += 1
        begin = max([i for i in made.get(src, []) if i < index], default=0)
        last_write = max([i for i in writes.get(src, []) if begin < i < index], default=begin)
        if not any(last_write < i < index and p == src for i, p in syncs):
            faults.append("%s: the new file %s was not flushed (fsync) after its last write and before its %s"
                          % (dst, src, name))
        # The next commit starts with the flush of a later new file.
        until = min([i for i, p in syncs if i > index and p in new_files], default=float("inf"))
        if not any(index < i < until and p == dst_dir for i, p in syncs):
            faults.append("%s: its directory %s was not flushed (fsync) after the %s and before the next new file was"
                          % (dst, dst_dir, name))
    for target, count in sorted(wanted.items()):
        if seen[target] < count:
            faults.append("%s: put in place %d times, expected at least %d" % (target, seen[target], count))

    gone = collections.Counter()
    for index, path, directory in removed:
        if path not in opts.removed:
            continue
        gone[path] += 1
        if not any(i > index and p == directory for i, p in syncs):
            faults.append("%s: its directory %s was not flushed (fsync) after its removal" % (path, directory))
    for path in sorted(set(opts.removed)):
        if gone[path] == 0:
            faults.append("%s: never removed" % path)
    for call in unreadable:
        faults.append("cannot tell the paths of: " + call)

    if faults:
        for fault in faults:
            print("FAIL: " + fault, file=sys.stderr)
        sys.exit(1)
    print("flushes: %d new files put in place and %d removals, each flushed in order" % (len(news), sum(gone.values())))


if __name__ == "__main__":
    main()
