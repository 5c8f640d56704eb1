#!/usr/bin/env python3
"""Download benchmark: the launcher's engine against curl and aria2c.

Generates (once, deterministically) a data set shaped like a vanilla install
plus a 1 GiB file, serves it from nginx on 127.0.0.1 and downloads it with
  (a) DownloadQueue at 32 threads, SHA-1 checked          (dlbench batch)
  (b) curl --parallel --parallel-max 32 (no checks), aria2c -j 32 --check-integrity=true
  (c) the 1 GiB file: net::download on 16 connections with its SHA-1, curl on
      one connection, aria2c -x 16 -s 16
and prints the medians of wall time, CPU time and peak memory over several runs.

Needs nginx, curl and aria2c ("scripts/setup --bench") and a build (scripts/build).
Usage: bench/download_bench.py [--runs N] [--warmup N] [--data DIR] [--port P] [--only batch|big]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_manifest(path):
    entries = []
    with open(path) as f:
        for line in f:
            rel, size, sha1 = line.split()
            entries.append((rel, int(size), sha1))
    return entries


def start_nginx(files, port, workdir):
    conf = os.path.join(workdir, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""
worker_processes auto;
daemon off;
pid {workdir}/nginx.pid;
error_log {workdir}/error.log;
events {{ worker_connections 4096; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000;
    client_body_temp_path {workdir}/body;
    proxy_temp_path {workdir}/proxy;
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{port};
        root {files};
    }}
}}
""")
    proc = subprocess.Popen(["nginx", "-p", workdir, "-c", conf], stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            subprocess.run(["curl", "-sf", "-o", "/dev/null", f"http://127.0.0.1:{port}/versions/client.jar",
                            "-r", "0-0"], check=True)
            return proc
        except subprocess.CalledProcessError:
            time.sleep(0.1)
    proc.terminate()
    sys.exit("nginx did not start; see " + workdir + "/error.log")


def measure(cmd):
    """Runs cmd; returns (wall s, cpu s, peak RSS MiB, exit code)."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, code


def curl_config(entries, base, dest, path):
    with open(path, "w") as f:
        for rel, _, _ in entries:
            f.write(f'url = "{base}/{rel}"\noutput = "{dest}/{rel}"\n')


def aria2_input(entries, base, dest, path):
    with open(path, "w") as f:
        for rel, _, sha1 in entries:
            d, name = os.path.split(f"{dest}/{rel}")
            f.write(f"{base}/{rel}\n  dir={d}\n  out={name}\n  checksum=sha-1={sha1}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--data", default="/tmp/varn-bench")
    parser.add_argument("--port", type=int, default=18931)
    parser.add_argument("--only", choices=["batch", "big"])
    args = parser.parse_args()

    build = os.environ.get("VARN_BUILD_DIR", os.path.join(ROOT, "build"))
    dlbench = os.path.join(build, "bench", "dlbench")
    if not os.path.exists(dlbench):
        sys.exit("build first: scripts/build")
    for tool in ("nginx", "curl", "aria2c"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing: scripts/setup --bench")

    subprocess.run([dlbench, "gen", args.data], check=True)
    batch = read_manifest(os.path.join(args.data, "batch.manifest"))
    big_rel, big_size, big_sha1 = read_manifest(os.path.join(args.data, "big.manifest"))[0]
    total = sum(size for _, size, _ in batch)
    print(f"data set: {len(batch)} files, {total / 1e6:.0f} MB; big file {big_size / 2**30:.0f} GiB; "
          f"{args.runs} runs each after {args.warmup} warm-up, medians")

    work = tempfile.mkdtemp(prefix="varn-bench-")
    dest = os.path.join(work, "dest")
    base = f"http://127.0.0.1:{args.port}"
    nginx = start_nginx(os.path.join(args.data, "files"), args.port, work)
    curl_cfg = os.path.join(work, "curl.cfg")
    aria_in = os.path.join(work, "aria2.in")
    curl_config(batch, base, dest, curl_cfg)
    aria2_input(batch, base, dest, aria_in)
    big_dest = os.path.join(dest, "big", "1g.bin")
    quiet_aria = ["-q", "--allow-overwrite=true", "--auto-file-renaming=false"]

    cases = []
    if args.only in (None, "batch"):
        cases += [
            ("batch", "launcher", [dlbench, "batch", os.path.join(args.data, "batch.manifest"), base, dest, "32"]),
            ("batch", "curl", ["curl", "--parallel", "--parallel-max", "32", "--no-progress-meter", "-sSf", "--create-dirs", "-K", curl_cfg]),
            ("batch", "aria2c", ["aria2c", "-j", "32", "--check-integrity=true", "-i", aria_in] + quiet_aria),
        ]
    if args.only in (None, "big"):
        cases += [
            ("big", "launcher", [dlbench, "single", f"{base}/{big_rel}", big_dest, big_sha1, str(big_size)]),
            ("big", "curl", ["curl", "-sSf", "--create-dirs", "-o", big_dest, f"{base}/{big_rel}"]),
            ("big", "aria2c", ["aria2c", "-x", "16", "-s", "16", "-d", os.path.dirname(big_dest), "-o", "1g.bin",
                               f"{base}/{big_rel}"] + quiet_aria),
        ]

    # Each tool runs its measured runs back to back after one unmeasured warm-up
    # of its own: on this kind of virtual machine a large write right after
    # another program's large file was deleted runs several times slower (a
    # plain dd shows it too), and the order of the tools must not decide the result.
    # aria2c's batch takes minutes per run, so it is measured once without warm-up.
    results = {}
    try:
        for group, tool, cmd in cases:
            slow = group == "batch" and tool == "aria2c"
            warmups = 0 if slow else args.warmup
            runs = 1 if slow else args.runs
            for run in range(warmups + runs):
                shutil.rmtree(dest, ignore_errors=True)
                os.makedirs(os.path.dirname(big_dest), exist_ok=True)
                subprocess.run(["sync"])
                wall, cpu, rss, code = measure(cmd)
                label = "warm-up" if run < warmups else f"run {run - warmups + 1}"
                print(f"  {label:<8}{group + '/' + tool:<16}{wall:7.2f} s wall {cpu:7.2f} s cpu"
                      + (f"  exit {code}" if code != 0 else ""), file=sys.stderr)
                if run >= warmups:
                    results.setdefault((group, tool), []).append((wall, cpu, rss))
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(work, ignore_errors=True)

    print(f"{'case':<16}{'wall s':>9}{'cpu s':>9}{'peak MiB':>10}")
    med = {}
    for (group, tool), samples in results.items():
        med[(group, tool)] = tuple(statistics.median(s[i] for s in samples) for i in range(3))
        wall, cpu, rss = med[(group, tool)]
        print(f"{group + '/' + tool:<16}{wall:>9.2f}{cpu:>9.2f}{rss:>10.0f}")
    for group in ("batch", "big"):
        if (group, "launcher") not in med:
            continue
        mine = med[(group, "launcher")][0]
        for other in ("curl", "aria2c"):
            print(f"{group}: launcher/{other} wall = {mine / med[(group, other)][0]:.2f}")


if __name__ == "__main__":
    main()
