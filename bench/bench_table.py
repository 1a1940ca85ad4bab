"""Prints the benchmark table from the JSON reports of the benchmark programs.

Each timed benchmark runs as "<name>/plugin" and "<name>/baseline" (with an argument part for
the state counts of the reading benchmark); a row holds the median of the repetitions of both,
their ratio, the ratio of the fastest runs and, for the benchmarks whose work one thread does,
the ratio of callgrind's instruction counts of one round. Each row is judged by one of them
against its goal: instructions where one thread does the work (they repeat to 0.2%, where the
wall clock of a shared machine moves by tens of percent), medians of the same run where
several threads do.
usage: bench_table.py --memory JSON --startup JSON [--callgrind JSON] TIME_JSON...
"""
import argparse
import json
import os
import statistics
import sys

TITLES = {
    "1_write_device_lists": "1 write NOTIFY_DEVICE_ADD, 10,000 devices / 20 documents",
    "2_read_states": "2 read NOTIFY_DEVICE_UPDATE_STATUS",
    "3_encrypt_logins": "3 encrypt 10,000 logins (20,001 AES + base64)",
    "4_send_device_lists": "4 AddDevices to last of 20 frames received",
    "5_notify_hops": "5 transport event to host observer (two hops + log line)",
    "7_transport_send": "7 transport sends 20 messages of 270 KB",
}
# What each row is judged by, and its goal.
GOALS = {
    "1_write_device_lists": ("instructions", 1.3),
    "2_read_states": ("instructions", 1.1),
    "3_encrypt_logins": ("instructions", 1.2),
    "4_send_device_lists": ("median", 1.2),
    "5_notify_hops": ("median", 1.3),
    "7_transport_send": ("median", 1.5),
}
MEMORY_PER_LARGEST_GOAL = 3.0
MEMORY_GROWTH_GOAL = 1.5  # peak for 100,000 devices against that for 10,000
STARTUP_MEDIAN_GOAL_MS = 400.0
STARTUP_WORST_GOAL_MS = 1500.0
GROUP_SPEED_UP_GOAL = 0.25  # median on every core against that on one thread

FACTOR = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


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
    parts = [p for p in run_name.split("/")
             if p not in ("real_time", "manual_time") and not p.startswith("iterations:")]
    return parts[0], parts[1], "/".join(parts[2:])


def times_ms(entries):
    return [e["real_time"] * FACTOR[e["time_unit"]] for e in entries]


def fmt_ms(ms):
    return f"{ms * 1000:.1f} us" if ms < 1 else f"{ms:.2f} ms"


def verdict(value, goal, unit=""):
    return f"<= {goal:g}{unit} {'met' if value <= goal else 'NOT met'}"


def time_rows(pairs, counts):
    print(f"{'benchmark':<60} {'plug-in':>11} {'baseline':>11} {'ratio':>6} {'of mins':>8} {'instr':>6}  goal")
    print("-" * 118)
    failed = False
    per_state = []
    for (bench, arg) in sorted(pairs, key=lambda k: (k[0], int(k[1].split(":")[1]) if ":" in k[1] else 0)):
        sides = pairs[(bench, arg)]
        if "plugin" not in sides or "baseline" not in sides:
            print(f"{bench} {arg}: missing a side")
            failed = True
            continue
        ours, base = times_ms(sides["plugin"]), times_ms(sides["baseline"])
        ratio = statistics.median(ours) / statistics.median(base)
        ratio_of_mins = min(ours) / min(base)
        suffix = "/" + arg if arg else ""
        ours_ir, base_ir = counts.get(f"{bench}/plugin{suffix}"), counts.get(f"{bench}/baseline{suffix}")
        ir_ratio = ours_ir / base_ir if ours_ir and base_ir else None
        count = arg.split(":")[1] if arg else ""
        title = TITLES.get(bench, bench) + (f", {count} state{'' if count == '1' else 's'}" if arg else "")
        measure, goal = GOALS.get(bench, ("median", 1.3))
        judged = ir_ratio if measure == "instructions" else ratio
        judgement = (f"{verdict(judged, goal)} ({measure})" if judged is not None
                     else f"<= {goal:g} by {measure}: no count (callgrind not run)")
        ir_text = f"{ir_ratio:6.2f}" if ir_ratio is not None else f"{'-':>6}"
        print(f"{title:<60} {fmt_ms(statistics.median(ours)):>11} {fmt_ms(statistics.median(base)):>11} "
              f"{ratio:>6.2f} {ratio_of_mins:>8.2f} {ir_text}  {judgement}")
        if arg:
            per_state.append((int(count), ours_ir, base_ir))
    for (bench, arg), sides in sorted(pairs.items()):
        if all("process_cpu_ms" in e for side in ("plugin", "baseline") for e in sides.get(side, [{}])):
            ours = statistics.median(e["process_cpu_ms"] for e in sides["plugin"])
            base = statistics.median(e["process_cpu_ms"] for e in sides["baseline"])
            print(f"  {bench}: CPU time of all threads per run {ours:.2f} ms / {base:.2f} ms (ratio {ours / base:.2f})")
        if all("callback_us" in e for e in sides.get("plugin", [{}])):
            callback = statistics.median(e["callback_us"] for e in sides["plugin"])
            print(f"  {bench}: the transport's thread spends {callback:.1f} us in the client's callback per event")
    if any(ours for _, ours, _ in per_state):
        print()
        print("reading, instructions per state (plug-in / baseline):")
        for n, ours, base in per_state:
            if ours and base:
                print(f"  {n:>6} state{'' if n == 1 else 's'}: {ours / n:10.0f} / {base / n:10.0f}  (ratio {ours / base:.2f})")
    return failed


def memory_rows(memory_runs):
    """Both the whole peak growth and the growth beyond the task's copy of the host's list
    (which the task must hold while it sends) are judged against both goals."""
    print()
    print(f"{'6 peak heap growth sending a device list, highest of 3 rounds':<60} {'peak':>10} {'texts':>10} "
          f"{'largest':>10} {'/largest':>8}  goal")
    entries = sorted((e[0] for e in memory_runs.values()), key=lambda e: e["devices"])
    measures = [("whole peak growth, judged against both goals", "peak_growth_bytes"),
                ("growth beyond the task's copy of the host's list (which the task must hold), "
                 "judged against both goals", "peak_beyond_list_copy_bytes")]
    for title, key in measures:
        peaks = {}
        print(f"  {title}:")
        for e in entries:
            if key not in e:
                continue
            devices = int(e["devices"])
            peak, text, largest = e[key], e["text_bytes"], e["largest_text_bytes"]
            peaks[devices] = peak
            per_largest = peak / largest if largest else float("inf")
            print(f"    {devices:>7,} devices{'':<41} {peak / 1e6:>7.2f} MB {text / 1e6:>7.2f} MB "
                  f"{largest / 1e6:>7.3f} MB {per_largest:>8.1f}  "
                  f"{verdict(per_largest, MEMORY_PER_LARGEST_GOAL)} (peak / largest request)")
        if 10000 in peaks and 100000 in peaks and peaks[10000] > 0:
            growth = peaks[100000] / peaks[10000]
            print(f"    peak for 100,000 devices / peak for 10,000: {growth:.2f}{'':<25} "
                  f"{verdict(growth, MEMORY_GROWTH_GOAL)}")
    for e in entries:
        if "list_copy_bytes" in e:
            print(f"  one copy of the host's list of {int(e['devices']):,} devices (the sending task holds one): "
                  f"{e['list_copy_bytes'] / 1e6:.2f} MB")


def startup_rows(startup_runs):
    by_side = {split(name)[1]: times_ms(entries) for name, entries in startup_runs.items()}
    print()
    count = max((len(v) for v in by_side.values()), default=0)
    print(f"8 start-up, {count} rounds interleaved{'':<31} {'median':>10} {'worst':>10}  goal")
    titles = [("host_to_key", "host program start to key agreed (reference server)"),
              ("group_one_thread", "1024-bit group generation, one thread"),
              ("group_all_threads", "1024-bit group generation, every core (at most 8)")]
    for side, title in titles:
        values = by_side.get(side)
        if not values:
            print(f"  {title}: no runs")
            continue
        median, worst = statistics.median(values), max(values)
        goal = ""
        if side == "host_to_key":
            goal = (f"median {verdict(median, STARTUP_MEDIAN_GOAL_MS, ' ms')}, "
                    f"worst {verdict(worst, STARTUP_WORST_GOAL_MS, ' ms')}")
        print(f"  {title:<58} {fmt_ms(median):>10} {fmt_ms(worst):>10}  {goal}")
    one, every = by_side.get("group_one_thread"), by_side.get("group_all_threads")
    if one and every:
        speed_up = statistics.median(every) / statistics.median(one)
        print(f"  group median, every core / one thread: {speed_up:.2f}  {verdict(speed_up, GROUP_SPEED_UP_GOAL)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--memory", required=True)
    parser.add_argument("--startup", required=True)
    parser.add_argument("--callgrind")
    parser.add_argument("times", nargs="+")
    arguments = parser.parse_args()

    context, time_runs = {}, {}
    for path in arguments.times:
        report_context, report_runs = runs(path)
        context = context or report_context
        time_runs.update(report_runs)
    pairs = {}
    for name, entries in time_runs.items():
        bench, side, arg = split(name)
        pairs.setdefault((bench, arg), {})[side] = entries
    counts = {}
    if arguments.callgrind:
        with open(arguments.callgrind) as f:
            counts = json.load(f)

    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    reps = max((len(e) for e in time_runs.values()), default=0)
    print(f"machine: {os.cpu_count()} cores, {model}; load average at start "
          f"{', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}; times are medians of {reps} runs, "
          f"'of mins' the ratio of the fastest runs, 'instr' that of callgrind's instructions per round")
    print()
    failed = time_rows(pairs, counts)
    memory_rows(runs(arguments.memory)[1])
    startup_rows(runs(arguments.startup)[1])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
