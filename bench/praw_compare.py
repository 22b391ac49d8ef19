#!/usr/bin/python3
"""Times PRAW (Debian's python3-praw) on the work bench_reddit times, in one run.

Both sides get the same recorded answers:
  * the 0.56 MB comment page of TestCommentForest.test_replace__all_large,
  * the 100-post listing of TestSubredditStreams.test_submissions,
each parsed from memory (json.loads + PRAW's objector, PRAW's "parse and
build"), and fetched over loopback HTTP from `fake-reddit --cassette`.
With --memory it also loads the 10,000-comment thread of the generated fake
Reddit with PRAW (every "load more" expanded) and reports the memory it holds.

bench_reddit is run in the same invocation (unless --no-cpp), so the ratios
printed at the end come from one run on one machine.

usage: bench/praw_compare.py --build BUILD_DIR [--cassettes DIR] [--repeat N] [--memory]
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


def best_ms(fn, repeat):
    times = []
    for _ in range(repeat):
        gc.collect()
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000.0)
    return min(times), statistics.median(times)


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


def run_cpp(build, repeat):
    binary = os.path.join(build, "bench", "bench_reddit")
    out = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_repetitions=%d" % max(repeat // 4, 3),
         "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name", "median") == "median":
            name = b.get("run_name", b["name"])
            results[name.split("/")[0]] = b
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="build folder with bench/bench_reddit and tools/fake-reddit/fake-reddit")
    ap.add_argument("--cassettes", default=os.environ.get(
        "QUELMO_CASSETTES", os.path.join(here, "..", "..", "shared", "fixtures", "reddit-cassettes")))
    ap.add_argument("--repeat", type=int, default=20)
    ap.add_argument("--memory", action="store_true", help="also load the 10,000-comment thread with PRAW")
    ap.add_argument("--no-cpp", action="store_true", help="do not run bench_reddit")
    args = ap.parse_args()

    fake = os.path.join(args.build, "tools", "fake-reddit", "fake-reddit")
    page, listing = cassette_bodies(args.cassettes)
    print("PRAW %s; comment page %d bytes, listing %d bytes" % (praw.__version__, len(page), len(listing)))

    # Parse and build from memory, as the anchor figures were taken.
    reddit = reddit_for("http://127.0.0.1:9", "unused")
    objector = reddit._objector
    praw_page = best_ms(lambda: objector.objectify(json.loads(page)), args.repeat)
    praw_listing = best_ms(lambda: objector.objectify(json.loads(listing)), args.repeat)

    # The same answers over loopback HTTP.
    proc, url, _ = start_fake(fake, ["--cassette", os.path.join(args.cassettes, PAGE_CASSETTE),
                                     "--cassette", os.path.join(args.cassettes, LISTING_CASSETTE)])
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
        praw_page_http = best_ms(fetch_page, args.repeat)
        praw_listing_http = best_ms(fetch_listing, args.repeat)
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

    print()
    print("PRAW, best / median of %d:" % args.repeat)
    print("  comment page, parse and build   %7.2f / %7.2f ms" % praw_page)
    print("  100-post listing, parse+build   %7.2f / %7.2f ms" % praw_listing)
    print("  comment page over loopback      %7.2f / %7.2f ms" % praw_page_http)
    print("  100-post listing over loopback  %7.2f / %7.2f ms" % praw_listing_http)
    if praw_memory:
        print("  10,000-comment forest: %d comments, RSS grew by %.1f MB" % (praw_memory[0], praw_memory[1] / 1e6))

    if args.no_cpp:
        return
    cpp = run_cpp(args.build, args.repeat)

    def ms(name):
        b = cpp[name]
        factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        return b["real_time"] * factor

    print()
    print("bench_reddit (median), and PRAW's best over it:")
    rows = [("comment page, parse and build", "BM_ParseCommentPage", praw_page[0], 50),
            ("100-post listing, parse+build", "BM_ParseListing100", praw_listing[0], 30),
            ("comment page over loopback", "BM_CommentPageOverLoopback", praw_page_http[0], None),
            ("100-post listing over loopback", "BM_ListingOverLoopback", praw_listing_http[0], None)]
    for label, name, praw_ms, target in rows:
        ours = ms(name)
        ratio = praw_ms / ours if ours > 0 else float("inf")
        goal = "  (target >= %dx: %s)" % (target, "met" if ratio >= target else "NOT met") if target else ""
        print("  %-31s %7.3f ms   %6.1fx faster%s" % (label, ours, ratio, goal))
    forest = cpp.get("BM_ParseWholeForest")
    if forest:
        print("  whole forest (%d answers, %.2f MB) %7.3f ms" % (forest["answers"], forest["json_bytes"] / 1e6, ms("BM_ParseWholeForest")))
    mem = cpp.get("BM_ForestMemory10k")
    if mem:
        print("  10,000-comment forest holds %.1f MB for %.1f MB of JSON: %.2fx (target < 3x: %s)" % (
            mem["held_MB"], mem["json_MB"], mem["held_per_json"], "met" if mem["held_per_json"] < 3 else "NOT met"))
        if praw_memory:
            print("  PRAW's RSS for the same forest: %.1f MB (%.2fx the JSON)" % (
                praw_memory[1] / 1e6, praw_memory[1] / (mem["json_MB"] * 1e6)))


if __name__ == "__main__":
    sys.exit(main())
