#!/usr/bin/env python3
"""Download benchmark: the launcher's engine against curl and aria2c.

Generates (once, deterministically) a data set shaped like a vanilla install
plus a 1 GiB file, serves it from nginx on 127.0.0.1 and downloads it with
  (a) DownloadQueue at 32 threads, SHA-1 checked          (dlbench batch)
  (b) curl --parallel --parallel-max 32 (no checks), aria2c -j 32 --check-integrity=true
  (c) the 1 GiB file: net::download on 16 connections with its SHA-1, curl on
      one connection, aria2c -x 16 -s 16
  (d) the whole program: "VarnLauncher --install bench-4k", a game version whose
      libraries, client and asset objects are the data set of (a), served the
      way the real hosts and the download mirror lay them out, against curl
      --parallel --parallel-max 32 fetching the same files (no checks)
and prints the medians of wall time, CPU time and peak memory over several runs.

Needs nginx, curl and aria2c ("scripts/setup --bench") and a build (scripts/build).
Usage: bench/download_bench.py [--runs N] [--warmup N] [--data DIR] [--port P] [--only batch|big|install]
                               [--against REV [--jobs N]]
--against REV builds the launcher of commit REV in a scratch worktree and runs
its install in turn with this build's, so that a slower install shows at once.
"""
import json
import argparse
import hashlib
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


def start_nginx(servers, workdir):
    """servers: (port, root folder) pairs; the first one must serve versions/client.jar."""
    blocks = "".join(f"""
    server {{
        listen 127.0.0.1:{port};
        root {root};
    }}""" for port, root in servers)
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
    default_type application/octet-stream;{blocks}
}}
""")
    proc = subprocess.Popen(["nginx", "-p", workdir, "-c", conf], stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            subprocess.run(["curl", "-sf", "-o", "/dev/null", f"http://127.0.0.1:{servers[0][0]}/versions/client.jar",
                            "-r", "0-0"], check=True)
            return proc
        except subprocess.CalledProcessError:
            time.sleep(0.1)
    proc.terminate()
    sys.exit("nginx did not start; see " + workdir + "/error.log")


def measure(cmd, env=None):
    """Runs cmd; returns (wall s, cpu s, peak RSS MiB, exit code)."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, env=env)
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


INSTALL_ID = "bench-4k"


def install_layout(data, batch, ports):
    """Lays the data set out under files/game as game version INSTALL_ID, the way
    the game's hosts and the download mirror serve a version (symlinks into the
    data set, so no byte is stored twice). Returns the paths, relative to files/,
    of every file the install fetches."""
    files = os.path.join(data, "files")
    game = os.path.join(files, "game")
    shutil.rmtree(game, ignore_errors=True)
    fetched = []

    def place(rel, fetch=True):
        path = os.path.join(game, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if fetch:
            fetched.append("game/" + rel)
        return path

    def link(target, rel):
        os.symlink(os.path.join(files, target), place(rel))

    def write(rel, body, fetch=True):
        with open(place(rel, fetch), "wb") as f:
            f.write(body)

    origin = f"http://127.0.0.1:{ports['data']}/game"
    libraries, objects, client = [], {}, None
    for rel, size, sha1 in batch:
        if rel.startswith("objects/"):
            link(rel, f"assets/{sha1[:2]}/{sha1}")
            objects["bench/" + os.path.basename(rel)] = {"hash": sha1, "size": size}
        elif rel.startswith("libraries/"):
            name = os.path.splitext(os.path.basename(rel))[0]
            path = f"bench/{name}/1.0/{name}-1.0.jar"
            link(rel, "maven/" + path)
            libraries.append({"name": f"bench:{name}:1.0", "downloads": {"artifact": {
                "path": path, "sha1": sha1, "size": size, "url": f"http://127.0.0.1:{ports['libraries']}/{path}"}}})
        else:
            link(rel, f"v1/objects/{sha1}/client.jar")
            client = {"sha1": sha1, "size": size, "url": f"{origin}/v1/objects/{sha1}/client.jar"}
    index = json.dumps({"objects": objects}).encode()
    index_rel = f"v1/packages/{hashlib.sha1(index).hexdigest()}/{INSTALL_ID}.json"
    write(index_rel, index)
    version = {
        "id": INSTALL_ID, "type": "release", "mainClass": "net.minecraft.client.main.Main",
        "releaseTime": "2026-01-01T00:00:00+00:00", "assets": INSTALL_ID,
        "assetIndex": {"id": INSTALL_ID, "sha1": hashlib.sha1(index).hexdigest(), "size": len(index),
                       "totalSize": sum(o["size"] for o in objects.values()), "url": f"{origin}/{index_rel}"},
        "downloads": {"client": client}, "libraries": libraries, "javaVersion": {"majorVersion": 17},
    }
    version_body = json.dumps(version).encode()
    version_sha1 = hashlib.sha1(version_body).hexdigest()
    write(f"version/{INSTALL_ID}/json", version_body)
    write(f"v1/packages/{version_sha1}/{INSTALL_ID}.json", version_body, fetch=False)  # the mirror's copy is used
    # A fresh game directory reads the catalogue first (from the mirror, ranked
    # against the data host, which serves the same file); sized like the real
    # one, about 800 versions.
    listed = [{"id": INSTALL_ID, "type": "release", "url": f"{origin}/v1/packages/{version_sha1}/{INSTALL_ID}.json",
               "time": version["releaseTime"], "releaseTime": version["releaseTime"], "sha1": version_sha1,
               "complianceLevel": 1}]
    listed += [{"id": f"old-{n}", "type": "old_alpha", "url": f"{origin}/v1/packages/{n:040x}/old-{n}.json",
                "time": "2010-01-01T00:00:00+00:00", "releaseTime": "2010-01-01T00:00:00+00:00",
                "sha1": f"{n:040x}", "complianceLevel": 0} for n in range(800)]
    write("mc/game/version_manifest_v2.json",
          json.dumps({"latest": {"release": INSTALL_ID, "snapshot": INSTALL_ID}, "versions": listed}).encode())
    return fetched


def launcher_binary(build):
    """The launcher in a build folder (src/program since the subsystems got their own folders, src/app before)."""
    for sub in ("program", "app"):
        path = os.path.join(build, "src", sub, "VarnLauncher")
        if os.access(path, os.X_OK):
            return path
    return None


def build_against(rev, jobs):
    """Builds the launcher of commit rev in a scratch worktree beside the data
    (kept for the next run: with the shared compiler cache a rebuild is quick);
    returns (short hash, launcher path)."""
    def git(*argv):
        return subprocess.run(["git", "-C", ROOT] + list(argv), check=True, capture_output=True,
                              text=True).stdout.strip()
    sha = git("rev-parse", "--verify", rev + "^{commit}")
    tree = os.path.join(tempfile.gettempdir(), "varn-against-" + sha[:12])
    if not os.path.isdir(tree):
        git("worktree", "add", "--detach", tree, sha)
    build = os.path.join(tree, "build")
    if not os.path.exists(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                       check=True, stdout=subprocess.DEVNULL)
    print(f"building {rev} ({sha[:12]}) in {tree}", file=sys.stderr)
    subprocess.run(["cmake", "--build", build, "--target", "VarnLauncher", "-j", str(jobs)], check=True,
                   stdout=subprocess.DEVNULL)
    launcher = launcher_binary(build)
    if launcher is None:
        sys.exit(f"no VarnLauncher in {build}")
    return sha[:12], launcher


def launcher_env(work, ports, game_dir):
    """A private home for the launcher: its own settings (game folder) and an
    endpoints file that sends every game host to the local nginx."""
    home = os.path.join(work, "home")
    config_dir = os.path.join(home, ".config", "VarnLauncher", "VarnLauncher")
    os.makedirs(config_dir, exist_ok=True)
    os.chmod(home, 0o700)
    with open(os.path.join(config_dir, "config.json"), "w") as f:
        json.dump({"gameDir": game_dir}, f)
    endpoints = os.path.join(work, "endpoints.json")
    with open(endpoints, "w") as f:
        json.dump({
            "gameMeta": f"http://127.0.0.1:{ports['data']}/game",
            "gameData": f"http://127.0.0.1:{ports['data']}/game",
            "gameAssets": f"http://127.0.0.1:{ports['assets']}",
            "gameLibraries": f"http://127.0.0.1:{ports['libraries']}",
            "bmclapi": f"http://127.0.0.1:{ports['mirror']}",
        }, f)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=home,
               QT_QPA_PLATFORM="offscreen", DOSK_ENDPOINTS=endpoints)
    for name in ("VOKLAUNCHER_DEBUG", "DOSK_SHOW_DEBUG"):
        env.pop(name, None)
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--data", default="/tmp/varn-bench")
    parser.add_argument("--port", type=int, default=18931)
    parser.add_argument("--only", choices=["batch", "big", "install"])
    parser.add_argument("--against", metavar="REV",
                        help="also install with the launcher of commit REV (built in a scratch worktree), "
                             "alternating with this build's")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="build jobs for --against")
    args = parser.parse_args()

    build = os.environ.get("VARN_BUILD_DIR", os.path.join(ROOT, "build"))
    dlbench = os.path.join(build, "bench", "dlbench")
    launcher = launcher_binary(build)
    if not os.path.exists(dlbench) or launcher is None:
        sys.exit("build first: scripts/build")
    against = build_against(args.against, args.jobs) if args.against else None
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
    files = os.path.join(args.data, "files")
    ports = {"data": args.port, "assets": args.port + 1, "libraries": args.port + 2, "mirror": args.port + 3}
    install_files = install_layout(args.data, batch, ports)
    game = os.path.join(files, "game")
    nginx = start_nginx([(ports["data"], files), (ports["assets"], os.path.join(game, "assets")),
                         (ports["libraries"], os.path.join(game, "maven")), (ports["mirror"], game)], work)
    curl_cfg = os.path.join(work, "curl.cfg")
    aria_in = os.path.join(work, "aria2.in")
    install_cfg = os.path.join(work, "install.cfg")
    curl_config(batch, base, dest, curl_cfg)
    aria2_input(batch, base, dest, aria_in)
    curl_config([(rel, 0, "") for rel in install_files], base, dest, install_cfg)
    game_dir = os.path.join(dest, "minecraft")
    marker = os.path.join(game_dir, "versions", INSTALL_ID, "vok_installed.json")
    env = launcher_env(work, ports, game_dir)
    big_dest = os.path.join(dest, "big", "1g.bin")
    quiet_aria = ["-q", "--allow-overwrite=true", "--auto-file-renaming=false"]

    curl_parallel = ["curl", "--parallel", "--parallel-max", "32", "--no-progress-meter", "-sSf", "--create-dirs"]
    cases = []
    if args.only in (None, "batch"):
        cases += [
            ("batch", "launcher", [dlbench, "batch", os.path.join(args.data, "batch.manifest"), base, dest, "32"]),
            ("batch", "curl", curl_parallel + ["-K", curl_cfg]),
            ("batch", "aria2c", ["aria2c", "-j", "32", "--check-integrity=true", "-i", aria_in] + quiet_aria),
        ]
    if args.only in (None, "big"):
        cases += [
            ("big", "launcher", [dlbench, "single", f"{base}/{big_rel}", big_dest, big_sha1, str(big_size)]),
            ("big", "curl", ["curl", "-sSf", "--create-dirs", "-o", big_dest, f"{base}/{big_rel}"]),
            ("big", "aria2c", ["aria2c", "-x", "16", "-s", "16", "-d", os.path.dirname(big_dest), "-o", "1g.bin",
                               f"{base}/{big_rel}"] + quiet_aria),
        ]
    if args.only in (None, "install"):
        print(f"install: {len(install_files)} files ({INSTALL_ID}: catalogue, version JSON, asset index, client, "
              f"libraries, asset objects)")
        cases += [("install", "launcher", [launcher, "--install", INSTALL_ID])]
        if against:
            cases += [("install", "launcher@" + args.against, [against[1], "--install", INSTALL_ID])]
        cases += [("install", "curl", curl_parallel + ["-K", install_cfg])]

    def run_once(group, tool, cmd, label):
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(os.path.dirname(big_dest), exist_ok=True)
        subprocess.run(["sync"])
        is_install = group == "install" and tool.startswith("launcher")
        wall, cpu, rss, code = measure(cmd, env if is_install else None)
        print(f"  {label:<8}{group + '/' + tool:<28}{wall:7.2f} s wall {cpu:7.2f} s cpu", file=sys.stderr)
        # A run that failed measured nothing worth a figure.
        if code != 0 or (is_install and not os.path.exists(marker)):
            sys.exit(f"{group}/{tool} failed (exit {code})")
        return wall, cpu, rss

    # Every tool has one unmeasured warm-up of its own: on this kind of virtual
    # machine a large write right after another program's large file was
    # deleted runs several times slower (a plain dd shows it too), and the order
    # of the tools must not decide the result. Batch and big-file tools then run
    # back to back; the install's tools take turns, run after run, so that two
    # launchers compared with each other see the same moments of the machine.
    # aria2c's batch takes minutes per run, so it is measured once without warm-up.
    results = {}
    try:
        for group, tool, cmd in cases:
            if group == "install":
                continue
            slow = group == "batch" and tool == "aria2c"
            warmups = 0 if slow else args.warmup
            for run in range(warmups + (1 if slow else args.runs)):
                label = "warm-up" if run < warmups else f"run {run - warmups + 1}"
                sample = run_once(group, tool, cmd, label)
                if run >= warmups:
                    results.setdefault((group, tool), []).append(sample)
        turns = [case for case in cases if case[0] == "install"]
        for _ in range(args.warmup):
            for group, tool, cmd in turns:
                run_once(group, tool, cmd, "warm-up")
        for run in range(args.runs if turns else 0):
            for group, tool, cmd in turns:
                results.setdefault((group, tool), []).append(run_once(group, tool, cmd, f"run {run + 1}"))
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(work, ignore_errors=True)

    width = max(len(group + "/" + tool) for group, tool in results) + 2
    print(f"{'case':<{width}}{'wall s':>9}{'cpu s':>9}{'peak MiB':>10}")
    med = {}
    for (group, tool), samples in results.items():
        med[(group, tool)] = tuple(statistics.median(s[i] for s in samples) for i in range(3))
        wall, cpu, rss = med[(group, tool)]
        print(f"{group + '/' + tool:<{width}}{wall:>9.2f}{cpu:>9.2f}{rss:>10.0f}")
    for (group, tool), (wall, _, _) in med.items():
        if not tool.startswith("launcher"):
            continue
        for other in ("curl", "aria2c"):
            if (group, other) in med:
                print(f"{group}: {tool}/{other} wall = {wall / med[(group, other)][0]:.2f}")
    if against and ("install", "launcher@" + args.against) in med:
        then = med[("install", "launcher@" + args.against)][0]
        print(f"install: launcher/launcher@{args.against} wall = {med[('install', 'launcher')][0] / then:.2f}"
              f" (below 1: this build is faster)")

if __name__ == "__main__":
    main()
