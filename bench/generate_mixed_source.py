#!/usr/bin/env python3
"""Writes a large mixed VFG source for the extraction benchmarks.

The source has a title block, one numbered heading and then declaration
regions of 5 to 10 lines each (modules, functions, types, requirements and
relationships), with a short narrative paragraph every few regions, until the
requested size is reached.

    generate_mixed_source.py OUTPUT [--size-mb 20] [--seed 1]
"""

import argparse
import random


def module(i, rnd):
    return [
        "  module:",
        f"    id: mod_{i}",
        f"    name: Module {i}",
        f"    language: {rnd.choice(['rust', 'c', 'python'])}",
        f"    owner: team-{i % 17}",
        f"    description: Handles the {rnd.choice(['orders', 'payments', 'stock', 'users'])} of shard {i}.",
    ]


def function(i, rnd):
    lines = [
        "  function:",
        f"    id: fn_{i}",
        "    parameters:",
        "      - name: request",
        f"        type: type_{max(i - 1, 0)}",
        f"    return_type: {rnd.choice(['u64', 'string', 'bool'])}",
        f"    invocation: {rnd.choice(['sync', 'async'])}",
    ]
    if rnd.random() < 0.5:
        lines.append(f"    errors: [type_{i}]")
    return lines


def type_(i, rnd):
    lines = [
        "  type:",
        f"    id: type_{i}",
        "    kind: record",
        "    fields:",
        "      - name: id",
        "        type: u64",
    ]
    for f in range(rnd.randint(0, 2)):
        lines += [f"      - name: field_{f}", f"        type: {rnd.choice(['string', 'i32', 'f64'])}"]
    return lines


def requirement(i, rnd):
    return [
        "  requirement:",
        f"    id: REQ-{i:07d}",
        f"    statement: The system shall answer request {i} within {rnd.randint(10, 500)} ms.",
        f"    priority: {rnd.choice(['high', 'medium', 'low'])}",
        "    verification: [test, analysis]",
        f"    rationale: \"Derived from the service level of tier {i % 5}.\"",
    ]


def relationship(i, rnd):
    return [
        "  relationship:",
        f"    id: rel_{i}",
        f"    predicate: {rnd.choice(['depends-on', 'uses', 'references'])}",
        f"    subject: mod_{rnd.randint(0, max(i, 1))}",
        f"    object: mod_{rnd.randint(0, max(i, 1))}",
    ]


MAKERS = [module, function, type_, requirement, relationship]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--size-mb", type=float, default=20.0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rnd = random.Random(args.seed)
    limit = int(args.size_mb * 1024 * 1024)
    parts = [
        "Benchmark Source\n\nA generated source for measuring the semantic extraction.\n\n"
        "  Author: Benchmark\n  Version: v2026.01.01\n\n1 Declarations\n\nGenerated regions follow.\n\n"
    ]
    size = len(parts[0])
    i = 0
    while size < limit:
        lines = MAKERS[i % len(MAKERS)](i // len(MAKERS), rnd)
        if i % 7 == 6:
            lines = lines + ["", f"Paragraph {i} describes the regions above in a sentence.", ""]
        text = "\n".join(lines) + "\n"
        parts.append(text)
        size += len(text)
        i += 1
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write("".join(parts))
    print(f"wrote {args.output}: {size} bytes, {i} regions")


if __name__ == "__main__":
    main()
