"""Counts the instructions of one round of each single-threaded benchmark under callgrind.

Each side of benchmarks 1, 2 and 3 does its round in a function of its own ("...Round"); the
benchmark runs alone under callgrind with collection only inside that function, once with one
round and once with three, and the difference per round is the count of a round in the steady
state (the first round also fills the libraries' caches). The counts repeat to about 0.2% from
run to run, where the wall clock on a shared machine moves by tens of percent.
usage: callgrind_counts.py TAMBER_BENCH OUT_JSON [JOBS]
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

# (benchmark run name, the function that does one round of it)
RUNS = [("1_write_device_lists/plugin", "WritePluginRound"),
        ("1_write_device_lists/baseline", "WriteBaselineRound"),
        ("3_encrypt_logins/plugin", "EncryptPluginRound"),
        ("3_encrypt_logins/baseline", "EncryptBaselineRound")]
for states in (1, 100, 1000, 10000):
    RUNS.append((f"2_read_states/plugin/states:{states}", "ReadPluginRound"))
    RUNS.append((f"2_read_states/baseline/states:{states}", "ReadBaselineRound"))


def collect(bench, name, function, stem, repetitions):
    """Instructions inside the round function, and the rounds run."""
    command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={stem}.out",
               f"--toggle-collect=*{function}*", bench, f"--benchmark_filter=^{re.escape(name)}/",
               "--benchmark_min_time=0", f"--benchmark_repetitions={repetitions}",
               f"--benchmark_out={stem}.json", "--benchmark_out_format=json"]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(f"{stem}.json") as f:
        rounds = sum(b["iterations"] for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration")
    with open(f"{stem}.out") as f:
        instructions = next(int(line.split()[1]) for line in f if line.startswith(("summary:", "totals:")))
    return instructions, rounds


def count(bench, name, function, folder):
    stem = os.path.join(folder, re.sub(r"[^A-Za-z0-9]", "_", name))
    one, one_rounds = collect(bench, name, function, stem + "_1", 1)
    three, three_rounds = collect(bench, name, function, stem + "_3", 3)
    return name, (three - one) / max(three_rounds - one_rounds, 1)


def main():
    bench, out = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        counts = dict(pool.map(lambda run: count(bench, run[0], run[1], folder), RUNS))
    with open(out, "w") as f:
        json.dump(counts, f, indent=1)


if __name__ == "__main__":
    main()
