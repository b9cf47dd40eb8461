# The two set-up commands: `make run` and `make test`. Both install what is
# missing (Debian packages), configure and build.
BUILD ?= build
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DTAGWISE_WERROR=ON
endif

.PHONY: all setup configure build run test check gui package clean

all: build

# The Debian set-up runs once per build tree, and again when its script
# changes; `make setup` forces it.
SETUP_STAMP := $(BUILD)/.setup-done
setup:
	@bash scripts/setup.sh
	@mkdir -p $(BUILD) && touch $(SETUP_STAMP)

$(SETUP_STAMP): scripts/setup.sh
	@bash scripts/setup.sh
	@mkdir -p $(BUILD) && touch $@

configure: $(SETUP_STAMP)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) --parallel

run: build
	@bash scripts/run-examples.sh $(BUILD)

# `make test`: every test through ctest, then the whole suite again under the
# sanitizers and every fuzz target for 30 seconds. `make check`: the first
# part alone, for a quick round while working.
test: check
	@FUZZ_SECONDS=30 bash scripts/ci-reliability.sh all

check: build
	@cd $(BUILD) && ctest --output-on-failure --parallel $$(nproc)

gui: build
	@$(BUILD)/shell/tagwise

# A Debian package of both programs, written into the build tree.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# Benchmarks: a Release build of its own with the benchmark targets, then
# the whole run (bench/run.sh), which prints one table and writes it to
# bench/results.md. BENCH_DATA: where the generated files go (about 2.5 GB).
BENCH_BUILD ?= build-bench
BENCH_DATA ?= $(BENCH_BUILD)/bench-data
.PHONY: bench
bench: setup
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAGWISE_BENCH=ON -DTAGWISE_BUILD_SHELL=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) --parallel
	@bash bench/run.sh $(BENCH_BUILD) $(BENCH_DATA)

# Reliability: `make sanitize` builds everything with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer and runs the whole test suite there;
# `make fuzz` runs every fuzz target for FUZZ_SECONDS each, all at once
# (for example `make fuzz FUZZ_SECONDS=3600`). Findings go to
# $(SANITIZE_BUILD)/fuzz-findings.
SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 600
.PHONY: sanitize fuzz
sanitize: setup
	@SANITIZE_BUILD=$(SANITIZE_BUILD) bash scripts/ci-reliability.sh sanitize
fuzz: setup
	@SANITIZE_BUILD=$(SANITIZE_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/ci-reliability.sh fuzz
