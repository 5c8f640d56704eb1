#!/usr/bin/env python3
"""Extraction benchmark: the launcher's ZIP and tar.gz readers against unzip and tar.

Generates (once, deterministically) three archives into /tmp/varn-extract-bench:
  jdk.zip, jdk.tar.gz  a runtime-shaped tree of about 500 files (bin, lib, legal,
                       conf; 1 KB to 12 MB each, about 130 MB unpacked)
  many.zip             65,535 small files (100 B to 2 KB) in 256 folders
and extracts each into an empty folder with
  build/bench/extractbench zip|targz   (extractZip / extractTarGz, every safety check on)
  unzip -q -o / tar -xzf               (the reference)
printing every run, the medians of wall time and the ratio launcher/reference.

Needs unzip and tar (scripts/setup) and a build (scripts/build).
Usage: bench/extract_bench.py [--runs N] [--data DIR] [--only jdk-zip|jdk-targz|many-zip]
"""
import argparse
import io
import os
import random
import shutil
import statistics
import subprocess
import sys
import tarfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def runtime_tree():
    """(path, bytes) of a JDK-like tree: a few large libraries, many small files."""
    rng = random.Random(20261217)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(400)]

    def content(size):
        # Half noise, half text: deflates to about a third, as class archives and libraries do.
        out = io.BytesIO()
        while out.tell() < size:
            if rng.random() < 0.5:
                out.write(rng.randbytes(min(4096, size - out.tell())))
            else:
                out.write(b" ".join(rng.choice(words) for _ in range(600)))
        return out.getvalue()[:size]

    files = [("jdk-17/lib/modules", 24 << 20), ("jdk-17/lib/server/libjvm.so", 12 << 20)]
    for i in range(40):
        files.append((f"jdk-17/lib/lib{i:02d}.so", rng.randint(50_000, 2_000_000)))
    for i in range(30):
        files.append((f"jdk-17/bin/tool{i:02d}", rng.randint(10_000, 200_000)))
    for i in range(330):
        files.append((f"jdk-17/legal/module{i // 10:02d}/NOTICE{i % 10}", rng.randint(1_000, 20_000)))
    for i in range(100):
        files.append((f"jdk-17/conf/sec{i // 20}/file{i:03d}.properties", rng.randint(1_000, 600_000)))
    return [(path, content(size)) for path, size in files]


def generate(data):
    os.makedirs(data, exist_ok=True)
    done = os.path.join(data, "done")
    if os.path.exists(done):
        return
    print("generating archives in", data, flush=True)
    tree = runtime_tree()
    with zipfile.ZipFile(os.path.join(data, "jdk.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for path, body in tree:
            info = zipfile.ZipInfo(path, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o755 if "/bin/" in path else 0o644) << 16
            z.writestr(info, body)
    with tarfile.open(os.path.join(data, "jdk.tar.gz"), "w:gz") as t:
        for path, body in tree:
            info = tarfile.TarInfo(path)
            info.size = len(body)
            info.mtime = 1767225600
            info.mode = 0o755 if "/bin/" in path else 0o644
            t.addfile(info, io.BytesIO(body))
    rng = random.Random(65535)
    with zipfile.ZipFile(os.path.join(data, "many.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(65535):
            info = zipfile.ZipInfo(f"objects/{i % 256:02x}/{i:05d}.json", date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, b'{"n": %d, "pad": "%s"}' % (i, b"x" * rng.randint(100, 2000)))
    open(done, "w").close()


def timed(command, dest):
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed: {result.stdout.decode()} {result.stderr.decode()}")
    return wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--data", default="/tmp/varn-extract-bench")
    parser.add_argument("--only")
    args = parser.parse_args()
    tool = os.path.join(ROOT, "build", "bench", "extractbench")
    if not os.path.exists(tool):
        sys.exit("build first: scripts/build")
    generate(args.data)
    dest = os.path.join(args.data, "out")
    cases = {
        "jdk-zip": ([tool, "zip", f"{args.data}/jdk.zip", dest], ["unzip", "-q", "-o", f"{args.data}/jdk.zip", "-d", dest]),
        "jdk-targz": ([tool, "targz", f"{args.data}/jdk.tar.gz", dest], ["tar", "-xzf", f"{args.data}/jdk.tar.gz", "-C", dest]),
        "many-zip": ([tool, "zip", f"{args.data}/many.zip", dest], ["unzip", "-q", "-o", f"{args.data}/many.zip", "-d", dest]),
    }
    print(f"{'case':<10} {'launcher s':>11} {'reference s':>12} {'ratio':>6}")
    for name, (launcher, reference) in cases.items():
        if args.only and args.only != name:
            continue
        timed(launcher, dest)  # warm-up: the archive in the page cache
        timed(reference, dest)
        ours = [timed(launcher, dest) for _ in range(args.runs)]
        theirs = [timed(reference, dest) for _ in range(args.runs)]
        a, b = statistics.median(ours), statistics.median(theirs)
        print(f"{name:<10} {a:>11.2f} {b:>12.2f} {a / b:>6.2f}   runs: {' '.join(f'{x:.2f}' for x in ours)} | "
              f"{' '.join(f'{x:.2f}' for x in theirs)}", flush=True)
    shutil.rmtree(dest, ignore_errors=True)


if __name__ == "__main__":
    main()
