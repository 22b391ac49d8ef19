#!/usr/bin/python3
"""Times PRAW (Debian's python3-praw) on the work bench_reddit times, in one run.

Both sides get the same recorded answers:
  * the 0.56 MB comment page of TestCommentForest.test_replace__all_large,
  * the 100-post listing of TestSubredditStreams.test_submissions,
each parsed from memory (json.loads + PRAW's objector, PRAW's "parse and
build"), and fetched over loopback HTTP from `fake-reddit --cassette`.
With --memory it also loads the 10,000-comment thread of the generated fake
Reddit with PRAW (every "load more" expanded) and reports the memory it holds.

The two sides are interleaved round by round (PRAW's work, then one short
bench_reddit run), so both meet the same load; the ratios compare median
with median and best with best over the same rounds, and simdjson's own DOM
parse of the same bytes is printed beside them as the floor (unless
--no-cpp, which times PRAW alone).

usage: bench/praw_compare.py --build BUILD_DIR [--cassettes DIR] [--rounds N] [--memory]
"""

import argparse
import gc
import json
import os
import re
import statistics
import subprocess
import sys
import time

import praw

PAGE_CASSETTE = "TestCommentForest.test_replace__all_large.json"
LISTING_CASSETTE = "TestSubredditStreams.test_submissions.json"
PAGE_ID = "n49rw"


def cassette_bodies(directory):
    with open(os.path.join(directory, PAGE_CASSETTE), encoding="utf-8") as f:
        forest = json.load(f)["interactions"]
    page = max((i["response"]["body"]["string"] for i in forest), key=len)
    with open(os.path.join(directory, LISTING_CASSETTE), encoding="utf-8") as f:
        stream = json.load(f)["interactions"]
    listing = max((i["response"]["body"]["string"] for i in stream if i["request"]["method"] == "GET"), key=len)
    return page, listing


def start_fake(binary, args):
    proc = subprocess.Popen([binary, "--port", "0", *args], stdout=subprocess.PIPE, text=True)
    lines = []
    while True:
        line = proc.stdout.readline()
        if not line:
            raise SystemExit("fake-reddit did not start: " + "".join(lines))
        lines.append(line)
        m = re.search(r"(http://127\.0\.0\.1:\d+)", line)
        if m:
            # Read the rest of the banner so the pipe never fills.
            if "--cassette" not in args:
                for _ in range(7):
                    lines.append(proc.stdout.readline())
            return proc, m.group(1), "".join(lines)


def reddit_for(url, refresh_token):
    return praw.Reddit(
        client_id="praw_compare",
        client_secret=None,
        refresh_token=refresh_token,
        user_agent="praw_compare/1 (benchmark)",
        oauth_url=url,
        reddit_url=url,
        check_for_updates=False,
        check_for_async=False,
    )


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


ROUND_BENCHMARKS = ["BM_ParseCommentPage", "BM_ParseListing100", "BM_CommentPageOverLoopback",
                    "BM_ListingOverLoopback", "BM_SimdjsonDomPage", "BM_SimdjsonDomListing"]


def run_cpp(build, names, min_time):
    """One bench_reddit run of the named benchmarks: name -> its JSON result."""
    binary = os.path.join(build, "bench", "bench_reddit")
    out = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_filter=^(%s)$" % "|".join(names),
         "--benchmark_min_time=%g" % min_time],
        check=True, capture_output=True, text=True).stdout
    return {b.get("run_name", b["name"]).split("/")[0]: b for b in json.loads(out)["benchmarks"]}


def ms_of(b):
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * factor


def round_ms(fn, runs=3):
    """PRAW's figure for one round: the median of a few runs, as a round of
    bench_reddit reports the mean of its iterations."""
    times = []
    for _ in range(runs):
        gc.collect()
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="build folder with bench/bench_reddit and tools/fake-reddit/fake-reddit")
    ap.add_argument("--cassettes", default=os.environ.get(
        "QUELMO_CASSETTES", os.path.join(here, "..", "..", "shared", "fixtures", "reddit-cassettes")))
    ap.add_argument("--rounds", type=int, default=15, help="rounds; each times both sides once")
    ap.add_argument("--memory", action="store_true", help="also load the 10,000-comment thread with PRAW")
    ap.add_argument("--no-cpp", action="store_true", help="do not run bench_reddit")
    args = ap.parse_args()

    fake = os.path.join(args.build, "tools", "fake-reddit", "fake-reddit")
    page, listing = cassette_bodies(args.cassettes)
    print("PRAW %s; comment page %d bytes, listing %d bytes; %d interleaved rounds" % (
        praw.__version__, len(page), len(listing), args.rounds))

    objector = reddit_for("http://127.0.0.1:9", "unused")._objector
    proc, url, _ = start_fake(fake, ["--cassette", os.path.join(args.cassettes, PAGE_CASSETTE),
                                     "--cassette", os.path.join(args.cassettes, LISTING_CASSETTE)])
    praw_side = {"page": [], "listing": [], "page_http": [], "listing_http": []}
    ours = {name: [] for name in ROUND_BENCHMARKS}
    try:
        reddit = reddit_for(url, "cassette-refresh")

        def fetch_page():
            s = reddit.submission(PAGE_ID)
            s.comment_sort = "confidence"
            s.comment_limit = 2048
            return len(s.comments)

        def fetch_listing():
            return len(list(reddit.subreddit("all").new(limit=100)))

        fetch_page()  # the first request also fetches the token
        # Round by round, one side then the other, so both meet the same
        # load on this shared machine.
        for _ in range(args.rounds):
            praw_side["page"].append(round_ms(lambda: objector.objectify(json.loads(page))))
            praw_side["listing"].append(round_ms(lambda: objector.objectify(json.loads(listing))))
            praw_side["page_http"].append(round_ms(fetch_page))
            praw_side["listing_http"].append(round_ms(fetch_listing))
            if not args.no_cpp:
                for name, b in run_cpp(args.build, ROUND_BENCHMARKS, 0.1).items():
                    if name in ours and not b.get("error_occurred"):
                        ours[name].append(ms_of(b))
    finally:
        proc.terminate()
        proc.wait()

    praw_memory = None
    if args.memory:
        proc, url, banner = start_fake(fake, [])
        try:
            refresh = re.search(r"refresh token (\S+)\)", banner).group(1)
            big = re.search(r"/comments/(\w+) ", banner).group(1)
            reddit = reddit_for(url, refresh)
            gc.collect()
            before = rss_bytes()
            s = reddit.submission(big)
            s.comment_limit = 2048
            s.comments.replace_more(limit=None)
            count = len(s.comments.list())
            gc.collect()
            praw_memory = (count, rss_bytes() - before)
        finally:
            proc.terminate()
            proc.wait()

    def med(v):
        return statistics.median(v) if v else float("nan")

    print()
    if args.no_cpp:
        print("PRAW, median / best of %d rounds:" % args.rounds)
        for label, key in [("comment page, parse and build", "page"), ("100-post listing, parse+build", "listing"),
                           ("comment page over loopback", "page_http"), ("100-post listing over loopback", "listing_http")]:
            print("  %-31s %7.2f / %7.2f ms" % (label, med(praw_side[key]), min(praw_side[key])))
        return

    print("Median against median and best against best, over the same rounds (ms):")
    print("  %-31s %9s %9s %8s   %9s %9s %8s   %s" % ("work", "PRAW med", "ours med", "ratio", "PRAW min", "ours min",
                                                    "ratio", "goal"))
    rows = [("comment page, parse and build", "page", "BM_ParseCommentPage", 50),
            ("100-post listing, parse+build", "listing", "BM_ParseListing100", 30),
            ("comment page over loopback", "page_http", "BM_CommentPageOverLoopback", None),
            ("100-post listing over loopback", "listing_http", "BM_ListingOverLoopback", None)]
    for label, key, name, target in rows:
        p, o = praw_side[key], ours[name]
        if not o:
            print("  %-31s (no figure from bench_reddit)" % label)
            continue
        r_med, r_min = med(p) / med(o), min(p) / min(o)
        goal = ">= %dx: %s" % (target, "met" if r_med >= target else "NOT met") if target else ""
        print("  %-31s %9.3f %9.3f %7.1fx   %9.3f %9.3f %7.1fx   %s" % (label, med(p), med(o), r_med, min(p), min(o),
                                                                       r_min, goal))
    print()
    print("The floor: simdjson's own DOM parse of the same bytes (median), and ours over it:")
    for label, ours_name, floor_name in [("comment page", "BM_ParseCommentPage", "BM_SimdjsonDomPage"),
                                         ("100-post listing", "BM_ParseListing100", "BM_SimdjsonDomListing")]:
        if ours[floor_name] and ours[ours_name]:
            ratio = med(ours[ours_name]) / med(ours[floor_name])
            print("  %-31s %7.3f ms   ours %.2fx of it (goal <= 1.5x: %s)" % (
                label, med(ours[floor_name]), ratio, "met" if ratio <= 1.5 else "NOT met"))

    rest = run_cpp(args.build, ["BM_ParseWholeForest", "BM_ForestMemory10k"], 0.5)
    forest = rest.get("BM_ParseWholeForest")
    if forest and not forest.get("error_occurred"):
        print("  whole forest (%d answers, %.2f MB) %7.3f ms" % (forest["answers"], forest["json_bytes"] / 1e6,
                                                              ms_of(forest)))
    mem = rest.get("BM_ForestMemory10k")
    if mem and not mem.get("error_occurred"):
        print("  10,000-comment forest holds %.1f MB for %.1f MB of JSON: %.2fx (target < 3x: %s)" % (
            mem["held_MB"], mem["json_MB"], mem["held_per_json"], "met" if mem["held_per_json"] < 3 else "NOT met"))
        if praw_memory:
            print("  PRAW's RSS for the same forest: %.1f MB (%.2fx the JSON)" % (
                praw_memory[1] / 1e6, praw_memory[1] / (mem["json_MB"] * 1e6)))


if __name__ == "__main__":
    sys.exit(main())
