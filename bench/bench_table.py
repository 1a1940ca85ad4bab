"""Prints the benchmark table from the JSON reports of tamber_bench and tamber_bench_memory.

Each benchmark runs as "<name>/plugin" and "<name>/baseline" (with an argument part for the
state counts of the reading benchmark); a row holds the median of the repetitions of both and
their ratio. usage: bench_table.py MEMORY_JSON TIME_JSON...
"""
import json
import os
import statistics
import sys

TIME_GOAL = 1.3
MEMORY_GOAL = 3.0
TITLES = {
    "1_write_device_lists": "1 write NOTIFY_DEVICE_ADD, 10,000 devices / 20 documents",
    "2_read_states": "2 read NOTIFY_DEVICE_UPDATE_STATUS",
    "3_encrypt_logins": "3 encrypt 10,000 logins (20,001 AES + base64)",
    "4_send_device_lists": "4 AddDevices to last of 20 frames received",
    "5_notify_hops": "5 transport event to host observer (two hops)",
}


def runs(path):
    with open(path) as f:
        report = json.load(f)
    by_name = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        by_name.setdefault(b["run_name"], []).append(b)
    return report.get("context", {}), by_name


def split(run_name):
    # "2_read_states/plugin/states:100/real_time" -> ("2_read_states", "plugin", "states:100")
    parts = [p for p in run_name.split("/") if p not in ("real_time",) and not p.startswith("iterations:")]
    return parts[0], parts[1], "/".join(parts[2:])


FACTOR = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def median_ms(entries):
    return statistics.median(e["real_time"] * FACTOR[e["time_unit"]] for e in entries)


def min_ms(entries):
    return min(e["real_time"] * FACTOR[e["time_unit"]] for e in entries)


def fmt_ms(ms):
    return f"{ms * 1000:.1f} us" if ms < 1 else f"{ms:.2f} ms"


def main():
    _, memory_runs = runs(sys.argv[1])
    context, time_runs = {}, {}
    for path in sys.argv[2:]:
        report_context, report_runs = runs(path)
        context = context or report_context
        time_runs.update(report_runs)
    pairs = {}
    for name, entries in time_runs.items():
        bench, side, arg = split(name)
        pairs.setdefault((bench, arg), {})[side] = entries

    cores = os.cpu_count()
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    reps = max((len(e) for e in time_runs.values()), default=0)
    print(f"machine: {cores} cores, {model}; load average at start "
          f"{', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}; times are medians of {reps} runs, "
          f"'of mins' the ratio of the fastest runs")
    print()
    header = f"{'benchmark':<58} {'plug-in':>12} {'baseline':>12} {'ratio':>7} {'of mins':>8}  goal"
    print(header)
    print("-" * len(header))
    per_state = []
    failed = False
    for (bench, arg) in sorted(pairs, key=lambda k: (k[0], int(k[1].split(":")[1]) if ":" in k[1] else 0)):
        sides = pairs[(bench, arg)]
        if "plugin" not in sides or "baseline" not in sides:
            print(f"{bench} {arg}: missing a side")
            failed = True
            continue
        ours, base = median_ms(sides["plugin"]), median_ms(sides["baseline"])
        ratio = ours / base
        ratio_of_mins = min_ms(sides["plugin"]) / min_ms(sides["baseline"])
        count = arg.split(":")[1] if arg else ""
        title = TITLES.get(bench, bench) + (f", {count} state{'' if count == '1' else 's'}" if arg else "")
        ok = ratio <= TIME_GOAL
        print(f"{title:<58} {fmt_ms(ours):>12} {fmt_ms(base):>12} {ratio:>7.2f} {ratio_of_mins:>8.2f}  "
              f"<= {TIME_GOAL} {'met' if ok else 'NOT met'}")
        if arg:
            n = int(arg.split(":")[1])
            per_state.append((n, ours / n, base / n))
    for name, entries in memory_runs.items():
        peak = statistics.median(e["peak_growth_bytes"] for e in entries)
        text = statistics.median(e["text_bytes"] for e in entries)
        ratio = peak / text if text else float("inf")
        title = "6 peak heap growth sending 10,000 devices / texts"
        ok = ratio <= MEMORY_GOAL
        print(f"{title:<58} {peak / 1e6:>9.2f} MB {text / 1e6:>9.2f} MB {ratio:>7.2f} {'':>8}  "
              f"<= {MEMORY_GOAL} {'met' if ok else 'NOT met'}")
    for (bench, arg), sides in sorted(pairs.items()):
        counter = "process_cpu_ms"
        if all(counter in e for side in ("plugin", "baseline") for e in sides.get(side, [{}])):
            ours = statistics.median(e[counter] for e in sides["plugin"])
            base = statistics.median(e[counter] for e in sides["baseline"])
            print(f"  {bench}: CPU time of all threads per run {ours:.2f} ms / {base:.2f} ms (ratio {ours / base:.2f})")
        if all("callback_us" in e for e in sides.get("plugin", [{}])):
            callback = statistics.median(e["callback_us"] for e in sides["plugin"])
            print(f"  {bench}: the transport's thread spends {callback:.1f} us in the client's callback per event")
    if per_state:
        print()
        print("reading cost per state, medians (plug-in / baseline):")
        for n, ours, base in per_state:
            print(f"  {n:>6} state{'' if n == 1 else 's'}: {ours * 1000:8.2f} us / {base * 1000:8.2f} us  (ratio {ours / base:.2f})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
