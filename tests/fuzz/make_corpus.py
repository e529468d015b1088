#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<unit>/.

Each seed is made here, by hand or from a fixed pseudo-random sequence, so
the corpus can be written anew (python3 tests/fuzz/make_corpus.py) and is
the same every time. The targets that take a choice from their input (a
width, a piece size, a game number) read it from the first byte.
"""
import os
import random
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def config(lord, sysop=b"SYSOP", gsz=b"C:\\GSZ.EXE", size=1033, reserved=b""):
    """A configuration record: LORD path, sysop name, Zmodem driver path."""
    rec = bytearray(size)
    for at, text in ((0, lord), (256, sysop), (777, gsz)):
        if at < size:
            rec[at] = len(text)
            rec[at + 1:at + 1 + len(text)] = text
    rec[512:512 + len(reserved)] = reserved
    return bytes(rec)


def player(name, text):
    """A player record of version 1.0 (325 bytes)."""
    rec = bytearray(325)
    rec[0] = len(name)
    rec[1:1 + len(name)] = name
    rec[51:69] = bytes(range(1, 19))
    rec[69] = len(text)
    rec[70:70 + len(text)] = text
    return bytes(rec)


# /proc/locks as the kernel writes it: holders of each class, a waiter.
proc_locks = (b"1: FLOCK  ADVISORY  READ 27687 fe:00:10954545 0 EOF\n"
              b"2: FLOCK  ADVISORY  WRITE 27686 fe:00:10954518 0 EOF\n"
              b"2: -> FLOCK  ADVISORY  WRITE 27718 fe:00:10954518 0 EOF\n"
              b"3: OFDLCK ADVISORY  WRITE -1 00:1f:407052 100 EOF\n"
              b"4: POSIX  ADVISORY  READ 27719 fe:00:10954545 5 14\n")
rng = random.Random(1033)
noise = bytes(rng.randrange(256) for _ in range(1033))  # as the first 1033 bytes of some other file
# A LORD path of control bytes and bytes that are no text: a damaged file.
damaged_lord = b"C:\\\x01\xe9\x1b[2J\xff\xc3\x07LORD\x80\\"
damaged = config(damaged_lord)
crlf = lambda *lines: b"".join(line + b"\r\n" for line in lines)
own = b"Call C:\\DOORS\\KORV\\Go-HOTK.BAT /N* /E 1"
title = b"`8The H`7ollo`%w of t`7he Ko`8rvane"
old = b"C:\\DOORS\\KORV\\Korvane /N* /E 1"
proc_stat = (b"cpu  10 0 20 300 4 0 1 0 0 0\ncpu0 10 0 20 300 4 0 1 0 0 0\n"
             b"intr 12345 " + b"0 " * 6000 + b"7\nctxt 999\nbtime 1766580000\nprocesses 42\n")

SEEDS = {
    "cp437": {
        "ascii": b"C:\\DOORS\\KORV\\Korv1\\Korvane.Cfg",
        "utf8": "K\u00f6rv \u0398 \u263a \u2302 \u00a0".encode(),
        "latin1": b"/srv/bbs\xe9/LORD",
        "malformed": b"\xc3(\xe2\x82\xed\xa0\x80\xc0\xaf\xf4\x90\x80\x80\xff\x80",
        "all_bytes": bytes(range(256)),
    },
    "printed_lines": {
        "sentence": b"\x50setup: the program's directory C:\\" + b"x" * 70 + b"\\ is 74 characters long as DOS names it.",
        "narrow": b"\x05\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 ab cd efghijk",
        "malformed": b"\x03\xe9\xe9\xe9 \x80\x80 \xe2\x82 c",
        "no_width": b"\x00a  b",
        "damaged_note": b"\x50\"\x01\xe9\x1b[2J\xff\xc3\x07LORD\x80\" is no DOS name: LORD under DOS will not find it.",
        # Wide characters, combining marks, tag and other format characters,
        # private use and a code point that nothing is assigned to.
        "wide_and_format": b"\x07" + ("/srv/\U0001f7f0\U00016ff0\U00018d00\U0001aff0 e\u0301\u65e5\u0301 "
                                       "\U000e0001\U000e0041\U0001d173\U00013430\U0001bca0\ue000\u0378").encode(),
    },
    "key_decoder": {
        "plain": b"\x00a1G\r\x7f\x08",
        "cursor_keys": b"\x00\x1b[A\x1bOB\x1b[5~\x1b[[A\x1b[1;5C\x1b[24~",
        "strings": b"\x00\x1b]0;title\x07\x1b]52;c;abc\x1b\\\x1bP+q\x1b\\\x1b[?1;2c",
        "lone_esc": b"\x01\x1b[\x1bO\x1b",
        "utf8": b"\x00\xc3\xa9\xe2\x98\xba\xc3(\xf0\x9f\x98\x80",
        # Every byte that picks a sequence of the target's table, once.
        "every_sequence": b"\x00" + bytes(range(0x20)) + bytes(range(0x7f, 0x100)),
    },
    "boot_time": {
        "proc_stat": proc_stat,
        "short": b"cpu 1\nbtime 1766580000\n",
        "none": b"cpu 1 2 3\nprocesses 5\n",
        "huge": b"btime 99999999999999999999\n",
    },
    "lock_holder": {
        "kit": b"\x14C:\\LORD\\3RDPARTY.DAX" + b"HOTK lock: setup, process 4711 on bbs\r\n",
        "other_program": b"\x0cC:\\LORD\\TEMP" + b"LORDCFG.EXE node 3",
        "empty": b"\x00",
        "long_holder": b"\x08LOCK.DAX" + b"HOTK lock: " + b"upgrade, process 1 on " + b"h" * 220 + b"\n\r\n",
        "control": b"\x05A:\\X\x01" + b"HOTK lock: \x1b]0;t\x07 on \xe9\r",
    },
    # The first byte picks the file asked for; then four bytes an entry: its
    # class, whether it waits, its access (a), its process number and file
    # (b), the spaces between its fields and its damage (c), its range (d).
    "proc_locks": {
        "this_machine": b"\x00" + proc_locks,
        "holders": b"\x00" + b"\x00\x00\x00\x00" + b"\x90\x03\x01\x05" + b"\xa0\x00\x00\x02" + b"\x10\x08\x00\x00",
        "waiters": b"\x00" + b"\x80\x03\x00\x00" + b"\x83\x04\x00\x00" + b"\x87\x05\x00\x00" + b"\x00\x06\x00\x00",
        "damaged": b"\x00" + b"\x00\x00\x14\x03" + b"\x00\x00\x18\x04" + b"\x00\x00\x1c\x08" + b"x: FLOCK\n" + b"\x00\x00\x00\x00",
        "alike_files": b"\x04" + b"".join(bytes([0x80, i << 3, 0, 0]) for i in range(11)),
    },
    "text_file": {
        "crlf": b"\x00" + crlf(b"first", b"", b"third line"),
        "lf_whole": b"\x01first\nsecond\r\nthird\x1a after the end",
        "odd_ends": b"\x05a\r\r\nb\n\rc\r",
        "long_line": b"\x10" + b"x" * 300 + b"\r\n" + b"y" * 700 + b"\r\n",
        "pieces": b"\x41" + crlf(b"line one", b"line two") + b"\r",
    },
    "record_file": {
        "config": b"\x08" + config(b"C:\\LORD\\"),
        "players": b"\x15" + player(b"Seth", b"hello") * 2,
        "partial": b"\x07" + config(b"C:\\LORD\\", size=800),
        "empty": b"\x00",
        "pieces": b"\x32" + bytes(range(200)),
    },
    "records": {
        "config": config(b"C:\\LORD\\"),
        "damaged": damaged,
        "noise": noise,
        "old_config": config(b"C:\\LORD", size=777),
        "player": player(b"Seth Able", b"The bard"),
    },
    # The game's number, then what is typed for the Zmodem driver's path
    # (nothing, a directory without or with its backslash, a file, the
    # placeholder), then the file.
    "config": {
        "good": b"\x01\x00" + config(b"C:\\LORD\\", reserved=b"\x01\x02\x03"),
        "damaged": b"\x01\x01" + damaged,
        "noise": b"\xc8\x00" + noise,
        "old_layout": b"\x03\x02" + config(b"C:\\LORD", size=777),
        "old_layout_game_1": b"\x01\x00" + config(b"C:\\LORD", size=777),
        "long_names": b"\x01\x03" + config(b"c:\\bbs\\lord game\\" + b"d" * 230, sysop=b"s" * 255),
        "driver_directory": b"\x0c\x00" + config(b"C:\\LORD\\", gsz=b"C:\\GSZ"),
        "empty_game_0": b"\x00\x04",
    },
    "entry": {
        "others": b"\x01" + crlf(b"Call C:\\DOORS\\OTHER\\go.bat", b"Other door"),
        "installed": b"\x01" + crlf(own, title, b"Call C:\\DOORS\\OTHER\\go.bat", b"Other door"),
        "game_10": b"\x0a" + crlf(own + b"0", title, own, title, title),
        "old_line": b"\x01" + crlf(b"Other", old, b"Other title", old),
        "odd_ends": b"\x01" + own + b"\n" + title + b"\rmore\x1aafter",
        "hand_edited": b"\x01" + crlf(own, b"Other door", own + b"2", title, title),
    },
    "dosbox_conf": {
        "plain": b"\xff[sdl]\nfullscreen=false\n[autoexec]\nmount c ~/dosbox/c\nc:\ncd lord\n",
        "crlf_quotes": b"\xff[AUTOEXEC]\r\n@MOUNT D \"/srv/my games\" -t dir\r\n",
        "told": b"\x0f[autoexec]\nimgmount e /srv/cd.iso -t iso\nmount f rel/dir\nmount g /no -label x\n"
                b"mount -u c\nmount z /z\nrem mount h /h\necho mount i /i\n",
        "two_sections": b"\x01[autoexec]\nmount c /a\n[dos]\nxms=true\n[autoexec]\nmount c /b\nmount d /b\n",
        "noise": bytes(random.Random(22).randrange(256) for _ in range(300)),
    },
    "dos_path": {
        "absolute": b"\x00C:\\LORD\\",
        "relative": b"\x03..\\..\\x\\.\\y\\",
        "other_drive": b"\x05d:/a//b/",
        "wildcard": b"\x00C:\\a*b",
        "cp437": b"\x01C:\\K\x94rv\\\xe9\\",
    },
}


def main():
    corpus = os.path.join(HERE, "corpus")
    shutil.rmtree(corpus, ignore_errors=True)
    for unit, seeds in SEEDS.items():
        os.makedirs(os.path.join(corpus, unit))
        for name, data in seeds.items():
            with open(os.path.join(corpus, unit, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
