#!/usr/bin/env python3
"""Writes the input files of the hostile_ and disk_ end-to-end cases from
the four-reference fixture of pm_mixed. The expected/ files are written by
running the program once (--expected) and then read over by hand; rerun
only when a fixture has to change."""
import os
import random
import subprocess
import sys

E2E = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "e2e")
BASE = open(os.path.join(E2E, "pm_mixed", "PM004.TXT"), "rb").read()
LF = BASE.replace(b"\r\n", b"\n")


def utf16(text):
    return b"\xff\xfe" + text.decode("latin-1").encode("utf-16-le")


def mixed(text):
    # CR LF, then LF, then CR only, reference by reference.
    refs = text.split(b"\r\n\r\n")
    ends = [b"\r\n", b"\n", b"\r", b"\r\n"]
    out = []
    for i, ref in enumerate(refs):
        end = ends[i % len(ends)]
        out.append(ref.replace(b"\r\n", end))
    return (ends[0] * 2).join(out[:1]) + b"".join(
        ends[i % len(ends)] * 2 + r for i, r in enumerate(out[1:], 1))


def binary():
    rng = random.Random(5)
    return bytes(rng.randrange(256) for _ in range(4096))


def zeros(text):
    return text.replace(b"TI  - Complete", b"TI  - Comp\0lete").replace(
        b"AU  - Brown K", b"AU  - Brown\0K", 1).replace(b"PMID- 3\r\n", b"PMID- 3\0\r\n")


# name: (input file name, bytes or None, arguments, setup lines)
CASES = {
    "hostile_empty": ("PM000.TXT", b"", "-o out.txt PM000.TXT", ""),
    "hostile_15_bytes": ("PM015.TXT", b"PMID- 1\r\nTI  - ", "-o out.txt PM015.TXT", ""),
    "hostile_16_bytes": ("PM016.TXT", b"PMID- 1\r\nTI  - x", "-o out.txt PM016.TXT", ""),
    "hostile_binary": ("PMBIN.TXT", binary(), "-o out.txt PMBIN.TXT", ""),
    "hostile_zero_bytes": ("PM004.TXT", zeros(BASE), "-o out.txt PM004.TXT", ""),
    "hostile_cr_only": ("PM004.TXT", BASE.replace(b"\r\n", b"\r"), "-o out.txt PM004.TXT", ""),
    "hostile_lf_only": ("PM004.TXT", LF, "-o out.txt PM004.TXT", ""),
    "hostile_lf_cr": ("PM004.TXT", BASE.replace(b"\r\n", b"\n\r"), "-o out.txt PM004.TXT", ""),
    "hostile_mixed_line_ends": ("PM004.TXT", mixed(BASE), "-o out.txt PM004.TXT", ""),
    "hostile_utf8_bom": ("PM004.TXT", b"\xef\xbb\xbf" + BASE, "-o out.txt PM004.TXT", ""),
    "hostile_utf16": ("PM004.TXT", utf16(BASE), "-o out.txt PM004.TXT", ""),
    "hostile_directory": (None, None, "-o out.txt PMDIR", "link PMDIR .\n"),
    "hostile_missing_directory": (None, None, "-o out.txt no/such/PM001.TXT", ""),
    "disk_log_full": ("PM004.TXT", BASE, "-o out.txt PM004.TXT", "link out.LOG /dev/full\n"),
    "disk_no_output_directory": ("PM004.TXT", BASE, "-o no/such/out.txt PM004.TXT", ""),
    "disk_output_is_directory": ("PM004.TXT", BASE, "-o outdir PM004.TXT", "link outdir .\n"),
    "disk_output_links_to_input": ("PM004.TXT", BASE, "-o out.txt PM004.TXT",
                                   "link out.txt PM004.TXT\n"),
}


def main():
    for name, (file_name, data, args, setup) in CASES.items():
        case = os.path.join(E2E, name)
        os.makedirs(os.path.join(case, "expected"), exist_ok=True)
        if file_name is not None:
            open(os.path.join(case, file_name), "wb").write(data)
        open(os.path.join(case, "cmd"), "w").write(args + "\n")
        if setup:
            open(os.path.join(case, "setup"), "w").write(setup)
    if "--expected" in sys.argv:
        program = sys.argv[sys.argv.index("--expected") + 1]
        for name, (file_name, _, args, setup) in CASES.items():
            write_expected(program, os.path.join(E2E, name), file_name, args, setup)


def write_expected(program, case, file_name, args, setup):
    import shutil
    import tempfile
    work = tempfile.mkdtemp()
    if file_name is not None:
        shutil.copy(os.path.join(case, file_name), work)
    for line in setup.splitlines():
        _, link, target = line.split()
        os.symlink(target, os.path.join(work, link))
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"))
    run = subprocess.run([program] + args.split(), cwd=work, env=env, capture_output=True)
    expected = os.path.join(case, "expected")
    open(os.path.join(expected, "stdout"), "wb").write(run.stdout)
    open(os.path.join(expected, "stderr"), "wb").write(run.stderr)
    open(os.path.join(expected, "exit"), "w").write("%d\n" % run.returncode)
    # What the run wrote, and the input where a link could have written to it.
    for produced in ("out.txt", "out.LOG", "outdir.LOG", "PM004.LOG") + (
            (file_name,) if "link out.txt" in setup else ()):
        path = os.path.join(work, produced)
        if os.path.isfile(path) and not os.path.islink(path):
            shutil.copy(path, expected)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
