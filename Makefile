# The two commands of the README:
#   make run    installs what is missing, builds the program and starts it
#   make test   installs what is missing, builds everything and runs every test
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
ASAN_GUI_BUILD ?= build-asan-gui
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
# The window-free sanitizer build and the fuzzers use clang: it compiles the
# unoptimised, instrumented code about twice as fast as gcc. addr2line turns
# its reports' addresses into names (the suppressions match names).
SAN_CC ?= clang-16
SAN_CXX ?= clang++-16
SAN_SYMBOLIZER ?= /usr/bin/addr2line
# The module folders, in build order (a folder without a CMakeLists.txt is skipped).
MODULES := platform;reddit;core;text;home;browse;post;actions;compose;inbox;people;settings;moderation;wiki;chat;tools
export CCACHE_BASEDIR := $(CURDIR)
# Lets ccache cache the objects built with precompiled wx and gtest headers.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: deps configure build run test test-gui test-asan test-asan-gui test-tsan bench fuzz clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DQUELMO_MODULES=$(MODULES)" \
	  -DQUELMO_WINDOW_FREE_TESTS=OFF >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quelmo
	@# Closing the window ends the program with status 1 by design.
	./$(BUILD)/core/quelmo || [ $$? -eq 1 ]

# Every test: the window-free modules under the sanitizers, the parsers
# under the fuzzer for a short while, then every unit and window test (the
# window ones on a private X server and session bus).
test: build
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory test-gui

# The Orca tests run last, one at a time, with nothing beside them: on two
# cores, window tests running beside them now and then left the start of the
# program unheard. Even alone on two cores, one of the 18 now and then misses
# a line that it hears in every other run (the screen reader's own timing), so
# a failed Orca test is run once more; its first failure stays in the log.
test-gui:
	dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE orca
	dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
	  ctest --test-dir $(BUILD) --output-on-failure -L orca --repeat until-pass:2

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELMO_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=$(SAN_CC) -DCMAKE_CXX_COMPILER=$(SAN_CXX) -DQUELMO_GUI=OFF -DQUELMO_BENCH=OFF "-DQUELMO_MODULES=$(MODULES)" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ASAN_SYMBOLIZER_PATH=$(SAN_SYMBOLIZER) \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE gui

# The window tests (and the program the AT-SPI tests drive) under
# AddressSanitizer and UndefinedBehaviorSanitizer, on a private X server and
# session bus; the Orca tests are left out. Memory a prebuilt library keeps
# until the process ends is not reported (tests/lsan.supp names those
# libraries); any other report fails the test. Not part of `make test`: it
# is a third full build (every window module with the sanitizers, 443 steps),
# and a cold `make test` on two cores already takes longer than its budget
# (see the README).
test-asan-gui: deps
	@cmake -S . -B $(ASAN_GUI_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELMO_SANITIZE=ON \
	  -DQUELMO_GUI=ON -DQUELMO_BENCH=OFF "-DQUELMO_MODULES=$(MODULES)" >/dev/null
	@cmake --build $(ASAN_GUI_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp print_suppressions=0" \
	  UBSAN_OPTIONS=print_stacktrace=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
	  ctest --test-dir $(ASAN_GUI_BUILD) --output-on-failure -j $(JOBS) -L gui -LE orca

# The same modules under ThreadSanitizer (a build of its own: it cannot share
# a program with AddressSanitizer). Races inside the prebuilt third-party
# libraries are suppressed in tests/tsan.supp; any other report fails the
# test. Left out: the fake Reddit program's own world tests (they check a
# test tool whose threads are the HTTP library's, take 20 to 45 s each under
# ThreadSanitizer, and one of them follows the wall clock), and the three
# tests that walk every recorded Reddit body on one thread (nothing for
# ThreadSanitizer to see; 4 to 9 minutes each under it). Not part of
# `make test`: measured on 17 Dec 2026 on the shared 8-core machine (load
# about 30), the build took 11.5 minutes and the run 16 minutes with 4 jobs,
# so on two cores it alone would spend most of the 45 minutes `make test`
# may take.
TSAN_SKIP := ^FakeRedditServer\.|^reddit_client\.Parse\.EveryRecordedBody|^text_model\.(CassetteBodies|Navigation\.CassetteBodies)
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELMO_TSAN=ON \
	  -DQUELMO_GUI=OFF -DQUELMO_BENCH=OFF "-DQUELMO_MODULES=$(MODULES)" >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -LE gui -E '$(TSAN_SKIP)'

# The markdown and HTML parsers and the account-file decoder under libFuzzer
# (needs clang), briefly.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=$(SAN_CC) -DCMAKE_CXX_COMPILER=$(SAN_CXX) -DQUELMO_FUZZ=ON -DQUELMO_GUI=OFF -DQUELMO_TESTS=OFF -DQUELMO_BENCH=OFF \
	  "-DQUELMO_MODULES=platform;reddit;core;text" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_markdown fuzz_webhandler fuzz_pickle
	@for f in text/fuzz_markdown text/fuzz_webhandler core/fuzz_pickle; do \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s"; \
	  ./$(FUZZ_BUILD)/$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 2>$(FUZZ_BUILD)/$${f#*/}.log \
	    || { tail -40 $(FUZZ_BUILD)/$${f#*/}.log; exit 1; }; \
	done

bench: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	@# Parsing against PRAW and simdjson's own parse, round by round.
	/usr/bin/python3 bench/praw_compare.py --build $(BUILD)
	@# The window benchmarks, on a private X server.
	@for b in $(BUILD)/tests/*/bench/bench_*; do [ -x "$$b" ] && xvfb-run -a "$$b"; done
	@# Cold start against a bare wx program, in a session bus as a desktop has.
	dbus-run-session -- xvfb-run -a $(BUILD)/bench/cold_start --program $(CURDIR)/$(BUILD)/core/quelmo \
	  --bare $(CURDIR)/$(BUILD)/bench/bare_wx --workdir $(CURDIR)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(ASAN_GUI_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
