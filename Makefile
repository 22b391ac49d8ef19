# The two commands of the README:
#   make run    installs what is missing, builds the program and starts it
#   make test   installs what is missing, builds everything and runs every test
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps configure build run test test-unit test-asan bench fuzz clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quelmo
	@# Closing the window ends the program with status 1 by design.
	./$(BUILD)/core/quelmo || [ $$? -eq 1 ]

# Every test: the unit and GUI tests (GUI ones on a private X server and
# session bus), then the window-free modules again under the sanitizers.
test: build
	dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELMO_SANITIZE=ON \
	  -DQUELMO_GUI=OFF -DQUELMO_BENCH=OFF "-DQUELMO_MODULES=platform;reddit;core;text;home;browse;post;tools" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE gui

bench: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
