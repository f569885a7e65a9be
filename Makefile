# QuillOrbit: `make test` builds with sanitizers and runs every test; `make run` starts the app.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
TEST_TIMEOUT ?= 300

.PHONY: deps test run build-asan build-release unity-check bench clean format

# One quick look at the installed packages; the package manager runs only when one is missing.
deps:
	@bash scripts/install-deps.sh

# A build folder is configured when it has no build files yet or the presets changed; after
# that `cmake --build` configures again by itself whenever a CMake file changes. CMAKE_FLAGS
# reaches that first configuration (CI passes -DQUILLORBIT_WERROR=ON).
CMAKE_FLAGS ?=
build/%/build.ninja: CMakePresets.json | deps
	cmake --preset $* $(CMAKE_FLAGS)

build-asan: build/asan/build.ninja
	cmake --build build/asan -j $(JOBS)

build-release: build/release/build.ninja
	cmake --build build/release -j $(JOBS)

# Each target's sources as one unity batch, checked without compiling code (README, "Commands").
unity-check: build/unity-check/build.ninja
	cmake --build build/unity-check -j $(JOBS)

# A test that fails gets a second try. The run ends with its five slowest suites' processes,
# each with its deadline, then the tests that passed only when run again (there, or alone after
# failing in their suite's process). The run's status is ctest's.
test: build-asan
	cd build/asan && since=$$(date +%s%3N) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tests/support/ubsan.supp \
	  QT_QPA_PLATFORM=offscreen \
	  ctest -j $(JOBS) --output-on-failure --timeout $(TEST_TIMEOUT) --repeat until-pass:2; \
	  status=$$?; \
	  tests/support/qo_test_case --slowest-suites 5 Testing/Tries $$since; \
	  tests/support/qo_test_case --passed-when-run-again Testing/Tries $$since; \
	  exit $$status

# Only the application is built, not the tests and benchmarks.
run: build/release/build.ninja
	@cmake --build build/release -j $(JOBS) --target quillorbit
	@if [ -z "$$DISPLAY" ]; then \
	  echo "QuillOrbit needs an X11 session: DISPLAY is not set (see README, \"Running\")."; \
	  exit 1; \
	fi
	exec build/release/src/app/quillorbit

bench: build-release
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

format:
	find src tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
