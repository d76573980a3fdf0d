#!/usr/bin/env python3
"""Checks the speed budgets in bench/budgets.json against the JSON results
that scripts/run-benchmarks.sh leaves (one file per benchmark program) and
prints one line per budget: met, MISSED or not run."""
import json
import re
import statistics
import sys
from pathlib import Path

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load_runs(results, binary):
    path = results / f"{binary}.json"
    if not path.exists():
        return None
    try:
        return json.loads(path.read_text()).get("benchmarks", [])
    except (OSError, ValueError):
        return None


def value_of(runs, measure):
    """The measured value a budget names, or None when no run matches."""
    pattern = re.compile(measure["bench"])
    values = []
    for run in runs:
        if run.get("error_occurred") or not pattern.search(run.get("run_name", run.get("name", ""))):
            continue
        # Repetitions: the median aggregate stands for them all.
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        if "counter" in measure:
            if measure["counter"] not in run:
                continue
            value = float(run[measure["counter"]])
        else:
            value = float(run["real_time"]) * UNIT_MS.get(run.get("time_unit", "ns"), 1e-6)
        values.append((run.get("run_name", run["name"]), run.get("run_type"), value))
    if any(kind == "aggregate" for _, kind, _ in values):
        values = [v for v in values if v[1] == "aggregate"]
    if not values:
        return None
    if measure.get("worst"):
        # Per case first (median of its repetitions), then the worst case.
        by_case = {}
        for name, _, value in values:
            by_case.setdefault(name, []).append(value)
        return max(statistics.median(v) for v in by_case.values())
    return statistics.median(v for _, _, v in values)


def check(budget, results):
    runs = load_runs(results, budget["binary"])
    if runs is None:
        return None, f"{budget['binary']} not run"
    value = value_of(runs, budget["value"])
    if value is None:
        return None, f"no result for {budget['value']['bench']}"
    if "per" in budget:
        reference = value_of(runs, budget["per"])
        if not reference:
            return None, f"no result for {budget['per']['bench']}"
        value /= reference
    return value, ""


def main(argv):
    if len(argv) != 3:
        print(f"usage: {argv[0]} BUDGETS.json RESULTS-FOLDER", file=sys.stderr)
        return 2
    budgets = json.loads(Path(argv[1]).read_text())["budgets"]
    results = Path(argv[2])
    counts = {"met": 0, "MISSED": 0, "not run": 0}
    print("\nBudgets (wall-clock medians; ratios against a reference from the same run):")
    for budget in budgets:
        value, why = check(budget, results)
        limit = float(budget["limit"])
        if value is None:
            verdict, shown = "not run", why
        else:
            met = value < limit if budget.get("strict") else value <= limit
            verdict = "met" if met else "MISSED"
            shown = f"{value:9.3f} {'<' if budget.get('strict') else '<='} {limit:g}"
        counts[verdict] += 1
        print(f"  {verdict:7}  {shown:28}  {budget['name']}")
    print(f"{counts['met']} met, {counts['MISSED']} missed, {counts['not run']} not run")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
